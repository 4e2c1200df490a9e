// Float RGBA images for drawing sprites. Pixels are kept premultiplied so that
// scaling and blending never bleed the colour of transparent pixels into edges.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Surface;

namespace art {

// Premultiplied colour, each channel 0..1.
struct Px {
    float r = 0, g = 0, b = 0, a = 0;
};

// A straight (not premultiplied) colour as written in style files.
struct Colour {
    float r = 1, g = 1, b = 1, a = 1;
    Px premul(float opacity = 1.0f) const {
        float k = a * opacity;
        return {r * k, g * k, b * k, k};
    }
};

// "#RRGGBB" or "#RRGGBBAA"; throws std::runtime_error on anything else.
Colour parseHex(const std::string& hex);

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int w() const { return x1 - x0; }
    int h() const { return y1 - y0; }
};

class Image {
public:
    Image() = default;
    Image(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}

    int w() const { return w_; }
    int h() const { return h_; }
    bool empty() const { return w_ == 0 || h_ == 0; }
    Px& at(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
    const Px& at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
    std::vector<Px>& pixels() { return px_; }
    const std::vector<Px>& pixels() const { return px_; }

    void fill(Px p);
    // Bounding box of pixels whose alpha exceeds the threshold.
    Box inkBounds(float threshold = 1.0f / 255.0f) const;
    Image crop(Box b) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<Px> px_;
};

// Source-over of a premultiplied pixel.
inline void blendOver(Px& d, Px s) {
    float k = 1.0f - s.a;
    d.r = s.r + d.r * k;
    d.g = s.g + d.g * k;
    d.b = s.b + d.b * k;
    d.a = s.a + d.a * k;
}

// Converts any SDL surface (straight alpha) to a premultiplied image.
Image fromSurface(SDL_Surface* s);
// Writes an 8-bit RGBA PNG, creating parent folders. Throws on failure.
void savePng(const Image& img, const std::string& path);
// Reads a PNG written by savePng (or any image SDL_image reads). Throws on failure.
Image loadPng(const std::string& path);

// Where a source image lands: its point (ax, ay) goes to (cx, cy) on the
// destination, scaled uniformly and turned clockwise by `degrees`.
struct Placement {
    float cx = 0, cy = 0;
    float ax = 0, ay = 0;
    float scale = 1;
    float degrees = 0;
    float opacity = 1;
    Colour tint{};  // colour multiply, as the game does it
};

// Calls row(y) for each y in [y0, y1), the rows shared out among up to eight threads when there
// are `pixelsPerRow` × rows enough to be worth it. Each call must touch only its own row.
void forRows(int y0, int y1, int pixelsPerRow, const std::function<void(int y)>& row);

// Draws `src` over `dst` with area-averaged sampling when shrinking and
// bicubic sampling when enlarging, so emoji stay smooth at any size.
void draw(Image& dst, const Image& src, const Placement& p);
// Resizes to exactly w x h (aspect may change) with an area filter.
Image resized(const Image& src, int w, int h);

// Signed distance in pixels (negative inside) at a pixel-space point.
using Sdf = std::function<float(float x, float y)>;

// How a filled shape meets what is already there.
enum class Mode { Over, Erase };

// Colour by position, for gradients; plain fills return a constant.
using Shader = std::function<Px(float x, float y)>;

// Fills the shape with one pixel of anti-aliasing along its edge. `bounds`
// limits the work to the area the shape can touch.
void fill(Image& dst, const Sdf& sdf, const Shader& shade, Box bounds, Mode mode = Mode::Over);
void fill(Image& dst, const Sdf& sdf, Px colour, Box bounds, Mode mode = Mode::Over);

// Shapes. Coordinates are in pixels with (0,0) at the top-left corner of the image.
namespace sdf {
float circle(float x, float y, float cx, float cy, float r);
float roundBox(float x, float y, float x0, float y0, float x1, float y1, float r);
float ellipse(float x, float y, float cx, float cy, float rx, float ry);
float segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
// Any simple polygon, points in order.
float polygon(float x, float y, const std::vector<std::pair<float, float>>& pts);
}  // namespace sdf

}  // namespace art
