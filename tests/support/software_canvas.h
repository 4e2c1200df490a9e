// A software output of the design's size with a renderer drawing on it, as the headless driver
// draws: for tests that look at what a renderer draws and what it keeps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/node.h"
#include "render/renderer.h"

struct SDL_Renderer;
struct SDL_Surface;

class SoftwareCanvas {
public:
    SoftwareCanvas(int width = 720, int height = 1280);
    ~SoftwareCanvas();
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    bool Ready() const { return renderer_ != nullptr; }   // false with SDL's error set
    Renderer& Drawing() { return *renderer_; }
    const Renderer& Drawing() const { return *renderer_; }
    void Draw(const Node& root) { renderer_->Draw(root, Viewport{}); }   // the whole screen
    std::vector<unsigned char> Pixels() const;                           // the output's bytes

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

// A one-line label under parent, in DejaVu at the given size.
Node& AddLabel(Node& parent, const std::string& name, const std::string& value, float width, float height, float fontSize, bool bold);
