// A sprite as the scene names it: a picture file under the assets' "sprites" folder,
// without its ".png". The renderer loads each name once and shares it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

struct Sprite {
    std::string name;   // "keys/A" is assets/sprites/keys/A.png; empty draws a plain rectangle

    bool empty() const { return name.empty(); }
    bool operator==(const Sprite&) const = default;
};

// A sprite reads and writes as its name.
inline void to_json(nlohmann::json& j, const Sprite& s) { j = s.name; }
inline void from_json(const nlohmann::json& j, Sprite& s) { s.name = j.get<std::string>(); }
