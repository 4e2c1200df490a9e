// Review sheets: every picture or every piece of interface art on one page,
// drawn the way the game composes them, for a person to look over.
#pragma once

#include "fonts.h"

#include <nlohmann/json.hpp>
#include <string>

namespace art {

// The play screen's measures, in its units (720 across): the picture's card and the picture.
inline constexpr int kScreenUnits = 720;
inline constexpr int kCardUnits = 456;
inline constexpr int kPictureUnits = 420;

struct ContactSheetOptions {
    bool answers = true;    // each level's answer and place under it; otherwise only its grid number
    int phoneWidth = 360;   // points across the phone the sheet stands for: one pixel per point
    int columns = 8;
    int first = 0;          // the grid index (from 0) of the first level on the sheet
    int count = 64;         // how many levels from there
};

// Level pictures on their cards in a grid, each at the size the phone shows it, labelled by
// answer or, for a reader who must not see the answers, by grid number alone.
void contactSheet(Fonts& fonts, const nlohmann::json& style, const nlohmann::json& catalogue,
                  const std::string& spritesDir, const std::string& outPng,
                  const ContactSheetOptions& options = {});

// Keys on their key shape, tinted slots, sliced shapes and every icon.
void artSheet(Fonts& fonts, const nlohmann::json& style, const std::string& spritesDir, const std::string& outPng);

}  // namespace art
