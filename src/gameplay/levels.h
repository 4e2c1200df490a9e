// One puzzle and one pack of puzzles, as the catalogue file and the save game carry them.
// Key i of a level's keyboard is char i of KeyboardUP followed by KeyboardDOWN, so both
// delete-mark strings line up with their rows key for key.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/sprite.h"

struct Levels {
    Sprite picture;                       // "pictures/p<pack>_<level>"
    bool eyes = true;                     // draw the cartoon eyes over the centre of the picture
    float X = 0;                          // local x of the picture when centred
    std::string KeyboardUP;               // upper row, one char per key
    std::string KeyboardDOWN;             // lower row
    std::string trueAnswer;               // what the player must spell; spaces split the slots
    std::string hintDeleteButtonsUP;      // "0": the delete-keys hint removes this upper key
    std::string hintDeleteButtonsDOWN;    // the same for the lower row
    std::string hintShowWords;            // one mark per answer slot: "." hides, a letter shows
    bool hintShowWordsLevel = false;      // the player has used the show-letters hint here
    bool hintDeleteButtonsLevel = false;  // ... the delete-keys hint
    bool hintShowAnswerLevel = false;     // ... the show-answer hint
    std::string afterAnswer;              // the fact shown once the level is solved
    bool levelComplete = false;

    bool operator==(const Levels&) const = default;
};

struct Pack {
    std::vector<Levels> levels;
    int completeCount = 0;

    bool operator==(const Pack&) const = default;
};

namespace levels_json {

// The reader is strict about types: a float where a flag belongs, or an answer typed as a
// number, is a designer's slip that would otherwise surface as a silent default in the game.
// Errors stay nlohmann exceptions so that any caller that already catches those keeps working.
template <class T> struct Kind;
template <> struct Kind<std::string> {
    static bool Is(const nlohmann::json& j) { return j.is_string(); }
    static const char* Name() { return "a string"; }
};
template <> struct Kind<Sprite> {
    static bool Is(const nlohmann::json& j) { return j.is_string(); }
    static const char* Name() { return "a string (sprite name)"; }
};
template <> struct Kind<bool> {
    static bool Is(const nlohmann::json& j) { return j.is_boolean(); }
    static const char* Name() { return "true or false"; }
};
template <> struct Kind<float> {
    static bool Is(const nlohmann::json& j) { return j.is_number(); }
    static const char* Name() { return "a number"; }
};
template <> struct Kind<int> {
    static bool Is(const nlohmann::json& j) { return j.is_number_integer(); }
    static const char* Name() { return "a whole number"; }
};
template <class T> struct Kind<std::vector<T>> {
    static bool Is(const nlohmann::json& j) { return j.is_array(); }
    static const char* Name() { return "an array"; }
};

template <class T>
void Read(const nlohmann::json& j, const char* key, T& out, bool required) {
    if (!j.is_object())
        throw nlohmann::json::type_error::create(
            302, std::string("expected an object, found ") + j.type_name(), &j);
    auto it = j.find(key);
    if (it == j.end()) {
        if (required)
            throw nlohmann::json::out_of_range::create(
                403, std::string("field '") + key + "' is missing", &j);
        return;
    }
    if (!Kind<T>::Is(*it))
        throw nlohmann::json::type_error::create(
            302, std::string("field '") + key + "' must be " + Kind<T>::Name() + ", found " +
                     it->type_name(),
            &j);
    out = it->template get<T>();
}

}  // namespace levels_json

inline void from_json(const nlohmann::json& j, Levels& l) {
    using levels_json::Read;
    Levels r;
    Read(j, "picture", r.picture, true);
    Read(j, "eyes", r.eyes, false);
    Read(j, "X", r.X, false);
    Read(j, "KeyboardUP", r.KeyboardUP, true);
    Read(j, "KeyboardDOWN", r.KeyboardDOWN, true);
    Read(j, "trueAnswer", r.trueAnswer, true);
    Read(j, "hintDeleteButtonsUP", r.hintDeleteButtonsUP, true);
    Read(j, "hintDeleteButtonsDOWN", r.hintDeleteButtonsDOWN, true);
    Read(j, "hintShowWords", r.hintShowWords, true);
    Read(j, "hintShowWordsLevel", r.hintShowWordsLevel, false);
    Read(j, "hintDeleteButtonsLevel", r.hintDeleteButtonsLevel, false);
    Read(j, "hintShowAnswerLevel", r.hintShowAnswerLevel, false);
    // A level without a text about its answer shows an empty one once solved.
    Read(j, "afterAnswer", r.afterAnswer, false);
    Read(j, "levelComplete", r.levelComplete, false);
    l = std::move(r);
}

inline void to_json(nlohmann::json& j, const Levels& l) {
    j = nlohmann::json{
        {"picture", l.picture},
        {"eyes", l.eyes},
        {"X", l.X},
        {"KeyboardUP", l.KeyboardUP},
        {"KeyboardDOWN", l.KeyboardDOWN},
        {"trueAnswer", l.trueAnswer},
        {"hintDeleteButtonsUP", l.hintDeleteButtonsUP},
        {"hintDeleteButtonsDOWN", l.hintDeleteButtonsDOWN},
        {"hintShowWords", l.hintShowWords},
        {"hintShowWordsLevel", l.hintShowWordsLevel},
        {"hintDeleteButtonsLevel", l.hintDeleteButtonsLevel},
        {"hintShowAnswerLevel", l.hintShowAnswerLevel},
        {"afterAnswer", l.afterAnswer},
        {"levelComplete", l.levelComplete},
    };
}

inline void from_json(const nlohmann::json& j, Pack& p) {
    using levels_json::Read;
    Pack r;
    Read(j, "levels", r.levels, true);
    Read(j, "completeCount", r.completeCount, false);
    p = std::move(r);
}

inline void to_json(nlohmann::json& j, const Pack& p) {
    j = nlohmann::json{{"levels", p.levels}, {"completeCount", p.completeCount}};
}
