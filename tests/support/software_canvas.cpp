// The test canvas: an ARGB surface, SDL's software renderer on it, and the game's renderer with
// the system's DejaVu fonts.
#include "support/software_canvas.h"

#include <SDL.h>

#include "support/test_support.h"

SoftwareCanvas::SoftwareCanvas(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    target_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (target_) renderer_ = std::make_unique<Renderer>(target_, AssetsDir(), "/usr/share/fonts/truetype/dejavu");
}

SoftwareCanvas::~SoftwareCanvas() {
    renderer_.reset();   // its textures belong to the target
    if (target_) SDL_DestroyRenderer(target_);
    if (surface_) SDL_FreeSurface(surface_);
}

std::vector<unsigned char> SoftwareCanvas::Pixels() const {
    const auto* p = static_cast<const unsigned char*>(surface_->pixels);
    return {p, p + static_cast<std::size_t>(surface_->pitch) * surface_->h};
}

Node& AddLabel(Node& parent, const std::string& name, const std::string& value, float width, float height, float fontSize, bool bold) {
    Node& label = parent.AddChild(std::make_unique<Node>(name));
    label.width = width;
    label.height = height;
    label.text = Text{};
    label.text->value = value;
    label.text->fontSize = fontSize;
    label.text->bold = bold;
    label.text->wrap = false;
    return label;
}
