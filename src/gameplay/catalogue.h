// The level catalogue: every pack and puzzle of the game, read from assets/catalogue/levels.json.
//
// Two kinds of checks live here. CheckCatalogue holds what the scene itself cannot survive (a
// key without a button, a slot past the last one, a delete mark that no key matches): the game
// refuses to start when it reports anything. CheckCatalogueContent and CheckPictureRecipes hold
// what makes a puzzle fair and pleasant; breaking them leaves the game running, so they are run
// by the catalogue test rather than on every launch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/levels.h"

// The characters an answer and a key may hold: the scene has a key sprite for each of them.
inline constexpr std::string_view kAnswerAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ27";

// The shape of the game: packs on the map and levels in each.
inline constexpr int kCataloguePacks = 16;
inline constexpr int kLevelsPerPack = 4;

// Past this many letters (spaces not counted) nearly every key is needed, so the delete-keys
// hint would have too little to remove to be worth its price; such levels do not offer it.
inline constexpr int kDeleteHintMaxLetters = 15;

struct CatalogueLimits {
    int keysUp = 10;        // letter keys in the upper row of the scene
    int keysDown = 10;      // ... in the lower row
    int answerSlots = 20;   // answer slots, spaces included

    int Keys() const { return keysUp + keysDown; }
};

// One broken rule. pack and level are indices into the catalogue; -1 means the problem belongs
// to the whole pack (level -1) or the whole catalogue (both -1).
struct CatalogueProblem {
    int pack = -1;
    int level = -1;
    std::string rule;       // a short stable name, e.g. "answer-alphabet"
    std::string detail;     // what exactly is wrong, for the designer

    std::string Describe() const;   // "pack 3 level 1: answer-alphabet: ..."
};

struct CatalogueLoad {
    std::vector<Pack> packs;
    std::string error;      // empty when the file loaded; otherwise names the file and the fault

    bool ok() const { return error.empty(); }
};

// Reads the catalogue file. On failure packs is empty and error says which file and what is
// wrong: the file cannot be read, the JSON is broken (with its line and column), or a field is
// missing, mistyped or unknown (with the pack and level it belongs to).
CatalogueLoad LoadCatalogue(const std::string& path);

// The same from text already in memory; source names it in messages.
CatalogueLoad ParseCatalogue(const std::string& text, const std::string& source);

// The rules the game cannot run without.
std::vector<CatalogueProblem> CheckCatalogue(const std::vector<Pack>& packs,
                                             const CatalogueLimits& limits = {});

// The rules of a well-made puzzle: full rows, every answer letter on the keys, keys shuffled,
// fair hints, unique answers, digits only where the words would not fit the slots, 16 packs of
// 4, fresh progress, a short fact after each answer.
std::vector<CatalogueProblem> CheckCatalogueContent(const std::vector<Pack>& packs,
                                                    const CatalogueLimits& limits = {});

// The smallest emoji, as a fraction of the picture's width, that a phone shows clearly. On the
// narrowest common phone (360 points across) the picture is 210 points wide, so 0.18 is about
// 38 points, some 6 mm: a face or an object still reads; anything smaller is a speck.
inline constexpr double kMinEmojiSize = 0.18;

// A part of the picture frame that the scene draws something else over (the fourth pack's
// bubble), in fractions of the frame as the recipes place emoji: x rightwards, y downwards.
struct FrameCover {
    std::string what;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The picture recipes ("composition") and eyes of the raw catalogue document, which the game's
// loader does not keep: 1 to 4 emoji, none smaller than kMinEmojiSize, none reaching past the
// frame onto the card's edge (turned ones by their turned extent) or under a cover; a digit of
// the answer shown as a digit in the picture; eyes written out on every level, the eyes' object
// large at the centre and left uncovered, and about a quarter of levels with eyes.
std::vector<CatalogueProblem> CheckPictureRecipes(const nlohmann::json& catalogue,
                                                  const std::vector<FrameCover>& covers = {});

// The answer without its spaces: what the keys have to spell.
std::string AnswerLetters(const std::string& answer);
