// Draws the scene with an SDL renderer: images (tinted, faded, rotated, 9-sliced), texts in
// DejaVu Sans, and scroll views clipped to their rectangles. Sprites load once and are shared;
// a text is rendered once and kept until it changes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "core/node.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

// Where the 720 × 1280 canvas lands in the output, in output pixels.
struct Viewport {
    float scale = 1;        // output pixels per canvas unit
    float left = 0, top = 0;
    int outputWidth = 720, outputHeight = 1280;
};

class Renderer {
public:
    Renderer(SDL_Renderer* target, std::string assetsRoot, std::string fontDir);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void Draw(const Node& root, const Viewport& viewport);   // clears, then draws every shown node
    SDL_Renderer* Target() const { return target_; }
    std::size_t CachedTexts() const { return texts_.size(); }

private:
    struct TextKey {
        std::string value;
        int px;
        bool bold;
        int wrapPx;
        int align;
        auto operator<=>(const TextKey&) const = default;
    };
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool used = false;
    };

    void DrawNode(const Node& n, const Viewport& v, const struct SDL_Rect* clip);
    void DrawImage(const Node& n, const Viewport& v);
    void DrawText(const Node& n, const Viewport& v);
    SDL_Texture* SpriteTexture(const std::string& name);
    TTF_Font* Font(int px, bool bold);

    SDL_Renderer* target_;
    std::string assetsRoot_, fontDir_;
    SDL_Texture* white_ = nullptr;
    std::map<std::string, SDL_Texture*> sprites_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<TextKey, CachedText> texts_;
    std::set<std::string> reported_;
};
