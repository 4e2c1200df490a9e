#include "fonts.h"

#include <SDL2/SDL_ttf.h>

#include <cstdio>

namespace art {

namespace {

// The emoji font carries a single bitmap strike; any other size makes
// FreeType refuse the face or pick nothing.
constexpr int kEmojiStrike = 109;

// Joiners and presentation selectors shape into the picture but are not
// pictures themselves, so the font need not list them.
bool isModifierOnly(char32_t c) {
    return c == 0x200D || c == 0xFE0E || c == 0xFE0F || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

std::string hexList(const std::u32string& cps) {
    std::string out;
    for (char32_t c : cps) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

}  // namespace

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) throw std::runtime_error("malformed UTF-8 in \"" + s + "\"");
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) throw std::runtime_error("malformed UTF-8 in \"" + s + "\"");
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

Fonts::Fonts(FontPaths paths) : paths_(std::move(paths)) {
    if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    emojiFont_ = TTF_OpenFont(paths_.emoji.c_str(), kEmojiStrike);
    if (!emojiFont_) throw std::runtime_error("cannot open emoji font " + paths_.emoji + ": " + TTF_GetError());
}

Fonts::~Fonts() {
    for (auto& [key, f] : faces_) TTF_CloseFont(f);
    if (emojiFont_) TTF_CloseFont(emojiFont_);
}

TTF_Font* Fonts::face(bool bold, int px) {
    auto key = std::make_pair(bold, px);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    const std::string& path = bold ? paths_.bold : paths_.regular;
    TTF_Font* f = TTF_OpenFont(path.c_str(), px);
    if (!f) throw std::runtime_error("cannot open font " + path + ": " + TTF_GetError());
    // Hinting snaps stems to the pixel grid of the big master, which then
    // shows as uneven weight once it is shrunk; the outlines alone shrink evenly.
    TTF_SetFontHinting(f, TTF_HINTING_NONE);
    faces_[key] = f;
    return f;
}

Fonts::Line Fonts::text(const std::string& utf8, int px, bool bold, Colour colour) {
    TTF_Font* f = face(bold, px);
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) throw std::runtime_error("cannot render \"" + utf8 + "\": " + TTF_GetError());
    Image img = fromSurface(s);
    SDL_FreeSurface(s);
    for (Px& p : img.pixels()) {
        float a = p.a * colour.a;
        p = {colour.r * a, colour.g * a, colour.b * a, a};
    }
    return {std::move(img), TTF_FontAscent(f)};
}

int Fonts::capHeight(int px, bool bold) {
    int minx, maxx, miny, maxy, adv;
    if (TTF_GlyphMetrics32(face(bold, px), 'H', &minx, &maxx, &miny, &maxy, &adv) != 0)
        throw std::runtime_error(std::string("no metrics for H: ") + TTF_GetError());
    return maxy;
}

const Image& Fonts::emoji(const std::string& utf8) {
    if (auto it = emojiCache_.find(utf8); it != emojiCache_.end()) return it->second;
    std::u32string cps = decodeUtf8(utf8);
    if (cps.empty()) throw MissingGlyph("empty emoji");
    for (char32_t c : cps) {
        if (isModifierOnly(c)) continue;
        if (!TTF_GlyphIsProvided32(emojiFont_, c))
            throw MissingGlyph("the emoji font has no glyph for \"" + utf8 + "\" (" + hexList(cps) + ")");
    }
    SDL_Surface* s = TTF_RenderUTF8_Blended(emojiFont_, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) throw MissingGlyph("cannot render \"" + utf8 + "\": " + TTF_GetError());
    Image img = fromSurface(s);
    SDL_FreeSurface(s);
    if (img.inkBounds(0.1f).empty())
        throw MissingGlyph("the emoji font draws nothing for \"" + utf8 + "\" (" + hexList(cps) + ")");
    return emojiCache_.emplace(utf8, std::move(img)).first->second;
}

}  // namespace art
