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
    // When set, every `flushEvery` sprites are written to `flushDir` and let go as they come: a
    // large density's pictures do not all wait in memory at once.
    std::string flushDir;
    size_t flushEvery = 0, written = 0;
    void add(std::string name, Image img);
    // Writes <dir>/<name>.png for each, several at a time.
    void save(const std::string& dir) const;
    size_t count() const { return written + items.size(); }
};

// The pixel densities that the build draws every sprite at: `style.json`'s "densities" (1 when it
// names none), or the list given. Throws unless each is from 1 to 4 and 1 is among them.
std::vector<float> densitiesOf(const nlohmann::json& style, const std::string& given = "");
// A sprite's name at a density: "keys/A" at 1, "keys/A@1.5x", "keys/A@2x". The game reads the same.
std::string variantName(const std::string& name, float density);
// The densities that the level pictures are drawn at: of `densities`, those the style's
// "pictures" "densities" name (the emoji font's bitmaps are no sharper than the design's size
// needs), else all of them; with `smallerCopies`, also the style's below 1 (smaller copies for
// the level grid's cards). Throws for a picture density below 0.25.
std::vector<float> pictureDensitiesOf(const nlohmann::json& style, const std::vector<float>& densities, bool smallerCopies = true);
// Writes <dir>/densities.json, the list the game chooses from (and, under "folders", the folders
// drawn at fewer: {"pictures": [1]}), and removes the variants of densities no longer drawn.
void saveDensities(const std::string& dir, const std::vector<float>& densities,
                   const std::vector<std::pair<std::string, std::vector<float>>>& folders = {});

// Each draws its sprites at `density` pixels to the design's one: sizes, radii, rims and
// positions multiplied, every edge anti-aliased at the new size, under the variant's name.
void drawLetters(Fonts& fonts, const nlohmann::json& style, SpriteSet& out, float density = 1);
void drawShapes(const nlohmann::json& style, SpriteSet& out, float density = 1);
void drawIcons(Fonts& fonts, const nlohmann::json& style, const nlohmann::json& recipes, SpriteSet& out, float density = 1);
// The application's icons: each recipe of `recipes` at each of its "sizes", as <name>-<size>.
void drawAppIcons(Fonts& fonts, const nlohmann::json& style, const nlohmann::json& recipes, SpriteSet& out);

// One picture per level; throws naming the level and the emoji when the
// font cannot draw one of its pieces.
void drawPictures(Fonts& fonts, const nlohmann::json& style, const nlohmann::json& catalogue, SpriteSet& out, float density = 1);

// Renders one icon recipe, at `density` times its size; exposed for the review sheets.
Image drawRecipe(Fonts& fonts, const Palette& palette, const nlohmann::json& recipe, float density = 1);

// The list of packs: the catalogue itself when it is an array, else its "packs".
const nlohmann::json& packsOf(const nlohmann::json& catalogue);

// The name of a level's picture: its "picture" field, or p<pack>_<level>.
std::string pictureName(const nlohmann::json& level, size_t pack, size_t index);

// Reads a JSON file, naming it in any error.
nlohmann::json readJson(const std::string& path);

}  // namespace art
