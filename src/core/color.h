// Colours as the scene and the controllers give them: red, green, blue, alpha, floats 0 to 1.
#pragma once

#include <nlohmann/json.hpp>

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    bool operator==(const Color&) const = default;
};

// A colour reads and writes as [r, g, b, a], each the short decimal it was given as.
void to_json(nlohmann::json& j, const Color& c);
void from_json(const nlohmann::json& j, Color& c);
