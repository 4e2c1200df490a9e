#include "image.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace art {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Zero outside the image: sampling past an edge fades to transparent, which
// is what gives scaled and turned sprites their soft outline.
Px texel(const Image& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.w() || y >= img.h()) return {};
    return img.at(x, y);
}

Px bilinear(const Image& img, float x, float y) {
    x -= 0.5f;
    y -= 0.5f;
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    Px a = texel(img, x0, y0), b = texel(img, x0 + 1, y0);
    Px c = texel(img, x0, y0 + 1), d = texel(img, x0 + 1, y0 + 1);
    auto mix = [&](float pa, float pb, float pc, float pd) {
        return (pa * (1 - fx) + pb * fx) * (1 - fy) + (pc * (1 - fx) + pd * fx) * fy;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
            mix(a.a, b.a, c.a, d.a)};
}

// Catmull-Rom weights: sharp enough that enlarged emoji keep their outlines.
void cubicWeights(float t, float w[4]) {
    float t2 = t * t, t3 = t2 * t;
    w[0] = 0.5f * (-t3 + 2 * t2 - t);
    w[1] = 0.5f * (3 * t3 - 5 * t2 + 2);
    w[2] = 0.5f * (-3 * t3 + 4 * t2 + t);
    w[3] = 0.5f * (t3 - t2);
}

Px bicubic(const Image& img, float x, float y) {
    x -= 0.5f;
    y -= 0.5f;
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    float wx[4], wy[4];
    cubicWeights(x - x0, wx);
    cubicWeights(y - y0, wy);
    Px out;
    // Inside the picture (nearly every sample of an enlarged emoji) the edge checks go.
    const bool inside = x0 >= 1 && y0 >= 1 && x0 + 2 < img.w() && y0 + 2 < img.h();
    for (int j = 0; j < 4; ++j) {
        const Px* row = inside ? &img.at(x0 - 1, y0 - 1 + j) : nullptr;
        for (int i = 0; i < 4; ++i) {
            Px t = row ? row[i] : texel(img, x0 - 1 + i, y0 - 1 + j);
            float k = wx[i] * wy[j];
            out.r += t.r * k;
            out.g += t.g * k;
            out.b += t.b * k;
            out.a += t.a * k;
        }
    }
    // The negative lobes can overshoot; a premultiplied colour may never exceed its alpha.
    out.a = clamp01(out.a);
    out.r = std::clamp(out.r, 0.0f, out.a);
    out.g = std::clamp(out.g, 0.0f, out.a);
    out.b = std::clamp(out.b, 0.0f, out.a);
    return out;
}

}  // namespace

Colour parseHex(const std::string& hex) {
    if ((hex.size() != 7 && hex.size() != 9) || hex[0] != '#')
        throw std::runtime_error("not a colour: \"" + hex + "\" (want #RRGGBB or #RRGGBBAA)");
    int v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = hexDigit(hex[i + 1]), lo = hexDigit(hex[i + 2]);
        if (hi < 0 || lo < 0) throw std::runtime_error("not a colour: \"" + hex + "\"");
        v[i / 2] = hi * 16 + lo;
    }
    return {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
}

void Image::fill(Px p) { std::fill(px_.begin(), px_.end(), p); }

Box Image::inkBounds(float threshold) const {
    Box b{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            if (at(x, y).a > threshold) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    if (b.empty()) return {};
    return b;
}

Image Image::crop(Box b) const {
    Image out(b.w(), b.h());
    for (int y = 0; y < b.h(); ++y)
        for (int x = 0; x < b.w(); ++x) out.at(x, y) = at(b.x0 + x, b.y0 + y);
    return out;
}

Image fromSurface(SDL_Surface* s) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) throw std::runtime_error(std::string("cannot convert surface: ") + SDL_GetError());
    Image img(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            const uint8_t* p = row + x * 4;
            float a = p[3] / 255.0f;
            img.at(x, y) = {p[0] / 255.0f * a, p[1] / 255.0f * a, p[2] / 255.0f * a, a};
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return img;
}

void savePng(const Image& img, const std::string& path) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, img.w(), img.h(), 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) throw std::runtime_error(std::string("cannot make surface: ") + SDL_GetError());
    SDL_LockSurface(s);
    for (int y = 0; y < img.h(); ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < img.w(); ++x) {
            const Px& q = img.at(x, y);
            float a = clamp01(q.a);
            uint8_t* o = row + x * 4;
            if (a <= 0.5f / 255.0f) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            o[0] = static_cast<uint8_t>(std::lround(clamp01(q.r / a) * 255.0f));
            o[1] = static_cast<uint8_t>(std::lround(clamp01(q.g / a) * 255.0f));
            o[2] = static_cast<uint8_t>(std::lround(clamp01(q.b / a) * 255.0f));
            o[3] = static_cast<uint8_t>(std::lround(a * 255.0f));
        }
    }
    SDL_UnlockSurface(s);
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) throw std::runtime_error("cannot write " + path + ": " + IMG_GetError());
}

Image loadPng(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) throw std::runtime_error("cannot read " + path + ": " + IMG_GetError());
    Image img = fromSurface(s);
    SDL_FreeSurface(s);
    return img;
}

void draw(Image& dst, const Image& src, const Placement& p) {
    if (src.empty() || p.scale <= 0) return;
    const float rad = p.degrees * static_cast<float>(M_PI) / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);

    // Destination area: the turned and scaled source rectangle.
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    const float cornersX[4] = {0, static_cast<float>(src.w()), 0, static_cast<float>(src.w())};
    const float cornersY[4] = {0, 0, static_cast<float>(src.h()), static_cast<float>(src.h())};
    for (int i = 0; i < 4; ++i) {
        float dx = (cornersX[i] - p.ax) * p.scale, dy = (cornersY[i] - p.ay) * p.scale;
        float X = p.cx + c * dx - s * dy, Y = p.cy + s * dx + c * dy;
        minx = std::min(minx, X);
        maxx = std::max(maxx, X);
        miny = std::min(miny, Y);
        maxy = std::max(maxy, Y);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(minx)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(miny)) - 1);
    const int x1 = std::min(dst.w(), static_cast<int>(std::ceil(maxx)) + 2);
    const int y1 = std::min(dst.h(), static_cast<int>(std::ceil(maxy)) + 2);

    const bool enlarging = p.scale >= 1.0f;
    // When shrinking, average enough samples per destination pixel to cover
    // every source pixel under it.
    const int n = enlarging ? 1 : std::min(8, static_cast<int>(std::ceil(1.0f / p.scale)));
    const float inv = 1.0f / p.scale;
    const float k = p.tint.a * p.opacity;
    const float tr = p.tint.r * k, tg = p.tint.g * k, tb = p.tint.b * k;

    forRows(y0, y1, x1 - x0, [&](int y) {
        for (int x = x0; x < x1; ++x) {
            Px acc;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    float dx = x + (i + 0.5f) / n - p.cx, dy = y + (j + 0.5f) / n - p.cy;
                    float sx = p.ax + (c * dx + s * dy) * inv;
                    float sy = p.ay + (-s * dx + c * dy) * inv;
                    if (sx < -2 || sy < -2 || sx > src.w() + 2 || sy > src.h() + 2) continue;
                    Px t = enlarging ? bicubic(src, sx, sy) : bilinear(src, sx, sy);
                    acc.r += t.r;
                    acc.g += t.g;
                    acc.b += t.b;
                    acc.a += t.a;
                }
            }
            const float m = 1.0f / (n * n);
            Px out{acc.r * m * tr, acc.g * m * tg, acc.b * m * tb, acc.a * m * k};
            if (out.a > 0) blendOver(dst.at(x, y), out);
        }
    });
}

void forRows(int y0, int y1, int pixelsPerRow, const std::function<void(int)>& row) {
    // Below this a thread costs more to start than it saves.
    constexpr long kWorthSharing = 40000;
    const int rows = y1 - y0;
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (rows <= 1 || threads == 1 || static_cast<long>(rows) * std::max(1, pixelsPerRow) < kWorthSharing) {
        for (int y = y0; y < y1; ++y) row(y);
        return;
    }
    std::atomic<int> next{y0};
    const auto work = [&] {
        for (int y = next++; y < y1; y = next++) row(y);
    };
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // A machine out of threads: the rows left are drawn here.
    }
    work();
    for (auto& h : helpers) h.join();
}

Image resized(const Image& src, int w, int h) {
    // Area-average each axis on its own, holding the edge pixels: a stretched
    // slice must stay solid right up to its border, not fade into a seam.
    Image out(w, h);
    const float sx = static_cast<float>(w) / src.w(), sy = static_cast<float>(h) / src.h();
    Image horiz(w, src.h());
    for (int y = 0; y < src.h(); ++y)
        for (int x = 0; x < w; ++x) {
            float a0 = x / sx, a1 = (x + 1) / sx;
            Px acc;
            float wsum = 0;
            for (int u = static_cast<int>(std::floor(a0)); u < static_cast<int>(std::ceil(a1)); ++u) {
                float wgt = std::min<float>(u + 1, a1) - std::max<float>(u, a0);
                if (wgt <= 0 || u < 0 || u >= src.w()) continue;
                Px t = src.at(u, y);
                acc.r += t.r * wgt, acc.g += t.g * wgt, acc.b += t.b * wgt, acc.a += t.a * wgt;
                wsum += wgt;
            }
            if (wsum > 0) horiz.at(x, y) = {acc.r / wsum, acc.g / wsum, acc.b / wsum, acc.a / wsum};
        }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            float a0 = y / sy, a1 = (y + 1) / sy;
            Px acc;
            float wsum = 0;
            for (int v = static_cast<int>(std::floor(a0)); v < static_cast<int>(std::ceil(a1)); ++v) {
                float wgt = std::min<float>(v + 1, a1) - std::max<float>(v, a0);
                if (wgt <= 0 || v < 0 || v >= src.h()) continue;
                Px t = horiz.at(x, v);
                acc.r += t.r * wgt, acc.g += t.g * wgt, acc.b += t.b * wgt, acc.a += t.a * wgt;
                wsum += wgt;
            }
            if (wsum > 0) out.at(x, y) = {acc.r / wsum, acc.g / wsum, acc.b / wsum, acc.a / wsum};
        }
    return out;
}

void fill(Image& dst, const Sdf& shape, const Shader& shade, Box b, Mode mode) {
    b.x0 = std::max(0, b.x0);
    b.y0 = std::max(0, b.y0);
    b.x1 = std::min(dst.w(), b.x1);
    b.y1 = std::min(dst.h(), b.y1);
    for (int y = b.y0; y < b.y1; ++y) {
        for (int x = b.x0; x < b.x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float cover = clamp01(0.5f - shape(px, py));
            if (cover <= 0) continue;
            Px& d = dst.at(x, y);
            if (mode == Mode::Erase) {
                float k = 1 - cover;
                d = {d.r * k, d.g * k, d.b * k, d.a * k};
            } else {
                Px s = shade(px, py);
                blendOver(d, {s.r * cover, s.g * cover, s.b * cover, s.a * cover});
            }
        }
    }
}

void fill(Image& dst, const Sdf& shape, Px colour, Box bounds, Mode mode) {
    fill(dst, shape, [colour](float, float) { return colour; }, bounds, mode);
}

namespace sdf {

float circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float roundBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    r = std::min({r, hx, hy});
    float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    float px = (x - cx), py = (y - cy);
    float k0 = std::hypot(px / rx, py / ry);
    float k1 = std::hypot(px / (rx * rx), py / (ry * ry));
    if (k1 < 1e-6f) return -std::min(rx, ry);
    return k0 * (k0 - 1.0f) / k1;
}

float segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
    float len2 = bax * bax + bay * bay;
    float h = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(pax - bax * h, pay - bay * h) - halfWidth;
}

float polygon(float x, float y, const std::vector<std::pair<float, float>>& v) {
    if (v.size() < 3) return 1e9f;
    float d = (x - v[0].first) * (x - v[0].first) + (y - v[0].second) * (y - v[0].second);
    float sign = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
        float wx = x - v[i].first, wy = y - v[i].second;
        float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        bool c1 = y >= v[i].second, c2 = y < v[j].second, c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

}  // namespace sdf

}  // namespace art
