// Review sheets: every picture or every piece of interface art on one page,
// drawn the way the game composes them, for a person to look over.
#pragma once

#include "fonts.h"

#include <nlohmann/json.hpp>
#include <string>

namespace art {

// All level pictures in a grid with each level's answer under it.
void contactSheet(Fonts& fonts, const nlohmann::json& style, const nlohmann::json& catalogue,
                  const std::string& spritesDir, const std::string& outPng);

// Keys on their key shape, tinted slots, sliced shapes and every icon.
void artSheet(Fonts& fonts, const nlohmann::json& style, const std::string& spritesDir, const std::string& outPng);

}  // namespace art
