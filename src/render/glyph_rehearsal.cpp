// Gathers a scene's characters by font and rasterises them into SDL_ttf's glyph caches.
#include "render/glyph_rehearsal.h"

#include <SDL_ttf.h>

#include <algorithm>

namespace {

// The length in bytes of the UTF-8 character that starts with `lead`; a stray continuation byte
// or a broken lead counts as one, so that bad text still moves on.
std::size_t CharacterLength(unsigned char lead) {
    if (lead >= 0xf0 && lead < 0xf8) return 4;
    if (lead >= 0xe0) return lead < 0xf0 ? 3 : 1;
    if (lead >= 0xc0) return 2;
    return 1;
}

}  // namespace

void GlyphRehearsal::Add(int px, bool bold, std::string_view utf8) {
    const FontKey key{px, bold};
    auto& seen = seen_[key];
    std::string& line = lines_[key];
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = std::min(CharacterLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const std::string_view c = utf8.substr(i, n);
        i += n;
        if (c == " " || c == "\n" || c == "\r" || c == "\t") continue;   // nothing to rasterise
        if (seen.find(c) != seen.end()) continue;
        seen.emplace(c);
        line.append(c);
    }
    if (line.empty()) {
        lines_.erase(key);
        seen_.erase(key);
    }
}

bool GlyphRehearsal::Rasterise(TTF_Font* font, const std::string& line) {
    if (!font || line.empty()) return false;
    // Blended, as the labels are drawn: the font caches the glyphs in the form that rendering uses.
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!drawn) return false;
    SDL_FreeSurface(drawn);
    return true;
}
