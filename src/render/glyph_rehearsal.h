// The glyphs that a scene's texts use, gathered by font (size and weight) and drawn once at rest
// into SDL_ttf's own glyph caches: a panel's first frame then makes its labels out of glyphs
// already rasterised, without keeping a picture of any text ahead of time.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

typedef struct _TTF_Font TTF_Font;

class GlyphRehearsal {
public:
    using FontKey = std::pair<int, bool>;   // pixel size, bold

    // Notes the characters of the UTF-8 text `utf8` (spaces and line breaks left out) for that font.
    void Add(int px, bool bold, std::string_view utf8);
    // Each font's characters, every one once, in the order first seen: the line Rasterise draws.
    const std::map<FontKey, std::string>& Lines() const { return lines_; }
    // Draws `line` with `font` to a picture that is let go at once; the font keeps its glyphs.
    // True if it drew.
    static bool Rasterise(TTF_Font* font, const std::string& line);

private:
    std::map<FontKey, std::string> lines_;
    std::map<FontKey, std::set<std::string, std::less<>>> seen_;   // a font's characters, each as its UTF-8 bytes
};
