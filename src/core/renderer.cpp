// Scene drawing on SDL2, SDL2_image and SDL2_ttf.
#include "core/renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Canvas units (bottom left, y up) to output pixels (top left, y down).
SDL_FPoint ToOutput(const Viewport& v, Vec2 p) { return {v.left + p.x * v.scale, v.top + (1280.0f - p.y) * v.scale}; }

}  // namespace

Renderer::Renderer(SDL_Renderer* target, std::string assetsRoot, std::string fontDir)
    : target_(target), assetsRoot_(std::move(assetsRoot)), fontDir_(std::move(fontDir)) {
    if (!TTF_WasInit() && TTF_Init() < 0) std::fprintf(stderr, "picquiz: cannot start the font library: %s\n", TTF_GetError());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFFFFFFFF);
    white_ = SDL_CreateTextureFromSurface(target_, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
    for (auto& [k, t] : sprites_)
        if (t) SDL_DestroyTexture(t);
    for (auto& [k, t] : texts_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (white_) SDL_DestroyTexture(white_);
}

SDL_Texture* Renderer::SpriteTexture(const std::string& name) {
    if (name.empty()) return white_;
    auto it = sprites_.find(name);
    if (it != sprites_.end()) return it->second;
    const std::string file = assetsRoot_ + "/sprites/" + name + ".png";
    SDL_Texture* tex = nullptr;
    if (SDL_Surface* s = IMG_Load(file.c_str())) {
        tex = SDL_CreateTextureFromSurface(target_, s);
        SDL_FreeSurface(s);
        if (tex) {
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        }
    }
    if (!tex) std::fprintf(stderr, "picquiz: %s: cannot load the sprite: %s\n", file.c_str(), IMG_GetError());
    sprites_[name] = tex;
    return tex;
}

TTF_Font* Renderer::Font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const std::string file = fontDir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    TTF_Font* f = TTF_OpenFont(file.c_str(), px);
    if (!f && reported_.insert(file).second) std::fprintf(stderr, "picquiz: %s: cannot open the font: %s\n", file.c_str(), TTF_GetError());
    fonts_[key] = f;
    return f;
}

void Renderer::Draw(const Node& root, const Viewport& v) {
    SDL_RenderSetClipRect(target_, nullptr);
    SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
    SDL_RenderClear(target_);
    for (auto& [k, t] : texts_) t.used = false;
    DrawNode(root, v, nullptr);
    // Texts that were not drawn this frame changed or left the screen: let them go.
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (!it->second.used) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::DrawNode(const Node& n, const Viewport& v, const SDL_Rect* clip) {
    if (!n.active) return;
    if (n.scale == 0) return;
    if (n.image) DrawImage(n, v);
    if (n.text) DrawText(n, v);
    SDL_Rect own;
    const SDL_Rect* childClip = clip;
    if (n.scroll) {
        const Vec2 c = n.WorldPosition();
        const float s = n.WorldScale();
        const SDL_FPoint tl = ToOutput(v, {c.x - n.width * s / 2, c.y + n.height * s / 2});
        own = {static_cast<int>(std::floor(tl.x)), static_cast<int>(std::floor(tl.y)), static_cast<int>(std::ceil(n.width * s * v.scale)),
               static_cast<int>(std::ceil(n.height * s * v.scale))};
        if (clip) SDL_IntersectRect(&own, clip, &own);
        childClip = &own;
        SDL_RenderSetClipRect(target_, childClip);
    }
    for (const auto& c : n.Children()) DrawNode(*c, v, childClip);
    if (n.scroll) SDL_RenderSetClipRect(target_, clip);
}

void Renderer::DrawImage(const Node& n, const Viewport& v) {
    const Image& im = *n.image;
    if (im.color.a <= 0) return;
    SDL_Texture* tex = SpriteTexture(im.sprite.name);
    if (!tex) return;
    const Vec2 c = n.WorldPosition();
    const float s = n.WorldScale();
    float w = n.width * s * v.scale, h = n.height * s * v.scale;
    if (w <= 0 || h <= 0) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    if (im.preserveAspect && tw > 0 && th > 0) {
        const float fit = std::min(w / tw, h / th);
        w = tw * fit;
        h = th * fit;
    }
    const SDL_FPoint centre = ToOutput(v, c);
    SDL_SetTextureColorMod(tex, Byte(im.color.r), Byte(im.color.g), Byte(im.color.b));
    SDL_SetTextureAlphaMod(tex, Byte(im.color.a));
    const float angle = -n.WorldRotation();   // SDL turns clockwise
    if (im.slice > 0 && !im.sprite.empty() && std::fabs(angle) < 0.01f) {
        // Nine pieces: corners keep their size, edges and middle stretch.
        const int b = std::min({im.slice, tw / 2, th / 2});
        const float bd = std::min({b * s * v.scale, w / 2, h / 2});
        const float xs[4] = {centre.x - w / 2, centre.x - w / 2 + bd, centre.x + w / 2 - bd, centre.x + w / 2};
        const float ys[4] = {centre.y - h / 2, centre.y - h / 2 + bd, centre.y + h / 2 - bd, centre.y + h / 2};
        const int sx[4] = {0, b, tw - b, tw};
        const int sy[4] = {0, b, th - b, th};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
                SDL_FRect dst{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
                if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0) SDL_RenderCopyF(target_, tex, &src, &dst);
            }
        return;
    }
    SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
    SDL_RenderCopyExF(target_, tex, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
}

void Renderer::DrawText(const Node& n, const Viewport& v) {
    const Text& t = *n.text;
    if (t.value.empty() || t.color.a <= 0) return;
    const int px = std::max(1, static_cast<int>(std::lround(t.fontSize * v.scale)));
    const int wrapPx = t.wrap ? std::max(1, static_cast<int>(n.width * v.scale)) : 0;
    TextKey key{t.value, px, t.bold, wrapPx, static_cast<int>(t.align)};
    CachedText& cached = texts_[key];
    cached.used = true;
    if (!cached.texture) {
        TTF_Font* font = Font(px, t.bold);
        if (!font) return;
        TTF_SetFontWrappedAlign(font, t.align == HAlign::Left ? TTF_WRAPPED_ALIGN_LEFT
                                      : t.align == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                 : TTF_WRAPPED_ALIGN_CENTER);
        const SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = wrapPx ? TTF_RenderUTF8_Blended_Wrapped(font, t.value.c_str(), white, wrapPx)
                                : TTF_RenderUTF8_Blended(font, t.value.c_str(), white);
        if (!s) return;
        cached.texture = SDL_CreateTextureFromSurface(target_, s);
        cached.w = s->w;
        cached.h = s->h;
        SDL_FreeSurface(s);
        SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(cached.texture, SDL_ScaleModeLinear);
    }
    SDL_Texture* tex = cached.texture;
    if (!tex) return;
    SDL_SetTextureColorMod(tex, Byte(t.color.r), Byte(t.color.g), Byte(t.color.b));
    SDL_SetTextureAlphaMod(tex, Byte(t.color.a));
    const float s = n.WorldScale();
    const float w = cached.w * s, h = cached.h * s;
    const float boxW = n.width * s * v.scale, boxH = n.height * s * v.scale;
    const SDL_FPoint centre = ToOutput(v, n.WorldPosition());
    float x = centre.x - w / 2, y = centre.y - h / 2;
    if (t.align == HAlign::Left) x = centre.x - boxW / 2;
    if (t.align == HAlign::Right) x = centre.x + boxW / 2 - w;
    if (t.valign == VAlign::Top) y = centre.y - boxH / 2;
    if (t.valign == VAlign::Bottom) y = centre.y + boxH / 2 - h;
    SDL_FRect dst{x, y, w, h};
    SDL_RenderCopyExF(target_, tex, nullptr, &dst, -n.WorldRotation(), nullptr, SDL_FLIP_NONE);
}
