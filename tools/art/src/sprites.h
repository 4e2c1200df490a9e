// Everything the game shows that is drawn rather than loaded: letters, the
// shapes its panels are sliced from, icons and the level pictures.
#pragma once

#include "fonts.h"
#include "image.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace art {

// Colours named in style.json, looked up by name or written as hex.
class Palette {
public:
    explicit Palette(const nlohmann::json& style);
    Colour operator()(const nlohmann::json& v) const;
    Colour operator()(const std::string& nameOrHex) const;
    Colour operator()(const char* nameOrHex) const { return (*this)(std::string(nameOrHex)); }

private:
    nlohmann::json palette_;
};

// Sprites waiting to be written, by name ("keys/A") without ".png".
struct SpriteSet {
    std::vector<std::pair<std::string, Image>> items;
    void add(std::string name, Image img) { items.emplace_back(std::move(name), std::move(img)); }
    // Writes <dir>/<name>.png for each, several at a time.
    void save(const std::string& dir) const;
};

void drawLetters(Fonts& fonts, const nlohmann::json& style, SpriteSet& out);
void drawShapes(const nlohmann::json& style, SpriteSet& out);
void drawIcons(Fonts& fonts, const nlohmann::json& style, const nlohmann::json& recipes, SpriteSet& out);
// The application's icons: each recipe of `recipes` at each of its "sizes", as <name>-<size>.
void drawAppIcons(Fonts& fonts, const nlohmann::json& style, const nlohmann::json& recipes, SpriteSet& out);

// One picture per level; throws naming the level and the emoji when the
// font cannot draw one of its pieces.
void drawPictures(Fonts& fonts, const nlohmann::json& style, const nlohmann::json& catalogue, SpriteSet& out);

// Renders one icon recipe; exposed for the review sheets.
Image drawRecipe(Fonts& fonts, const Palette& palette, const nlohmann::json& recipe);

// The list of packs: the catalogue itself when it is an array, else its "packs".
const nlohmann::json& packsOf(const nlohmann::json& catalogue);

// The name of a level's picture: its "picture" field, or p<pack>_<level>.
std::string pictureName(const nlohmann::json& level, size_t pack, size_t index);

// Reads a JSON file, naming it in any error.
nlohmann::json readJson(const std::string& path);

}  // namespace art
