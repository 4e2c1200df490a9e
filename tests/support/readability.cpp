// Colour measures and the in-memory frame for the readability tests.
#include "support/readability.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "render/png_file.h"
#include "render/renderer.h"

namespace {

double Linear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Encoded(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return 255.0 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
}

using Matrix = std::array<std::array<double, 3>, 3>;

// Machado, Oliveira and Fernandes (2009), severity 1, applied to linear RGB.
const Matrix kProtanopia{{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
const Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
const Matrix kTritanopia{{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

std::array<double, 3> Lab(const Rgb& c) {
    const double r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

}  // namespace

double Luminance(const Rgb& c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

double Contrast(const Rgb& a, const Rgb& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double DeltaE(const Rgb& a, const Rgb& b) {
    const auto p = Lab(a), q = Lab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

Rgb FromHex(const std::string& hex) {
    if (hex.size() != 7 || hex[0] != '#') throw std::invalid_argument("not #RRGGBB: " + hex);
    const auto byte = [&](int i) { return static_cast<double>(std::stoi(hex.substr(i, 2), nullptr, 16)); };
    return {byte(1), byte(3), byte(5)};
}

const char* VisionName(Vision v) {
    switch (v) {
        case Vision::Normal: return "normal";
        case Vision::Protanopia: return "protanopia";
        case Vision::Deuteranopia: return "deuteranopia";
        case Vision::Tritanopia: return "tritanopia";
    }
    return "?";
}

Rgb Simulate(const Rgb& c, Vision v) {
    if (v == Vision::Normal) return c;
    const Matrix& m = v == Vision::Protanopia ? kProtanopia : v == Vision::Deuteranopia ? kDeuteranopia : kTritanopia;
    const double in[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
    double out[3];
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
    return {Encoded(out[0]), Encoded(out[1]), Encoded(out[2])};
}

FrameGrabber::FrameGrabber(const std::string& assetsRoot, const std::string& fontDir) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    target_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!target_) throw std::runtime_error(std::string("no software renderer: ") + SDL_GetError());
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
    renderer_ = std::make_unique<Renderer>(target_, assetsRoot, fontDir);
}

FrameGrabber::~FrameGrabber() {
    renderer_.reset();
    if (target_) SDL_DestroyRenderer(target_);
    if (surface_) SDL_FreeSurface(surface_);
}

Pixels FrameGrabber::Grab(const Node& root) {
    renderer_->Draw(root, Viewport{});
    SDL_RenderPresent(target_);
    Pixels p;
    p.px.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
        for (int x = 0; x < p.width; ++x) {
            const Uint32 v = row[x];
            p.px[static_cast<std::size_t>(y) * p.width + x] = {double((v >> 16) & 0xFF), double((v >> 8) & 0xFF), double(v & 0xFF)};
        }
    }
    return p;
}

bool FrameGrabber::Save(const Pixels& p, Vision v, const std::string& file, std::string& error) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    for (int y = 0; y < p.height; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = Simulate(p.at(x, y), v);
            const auto b = [](double d) { return static_cast<Uint32>(std::lround(std::clamp(d, 0.0, 255.0))); };
            row[x] = 0xFF000000u | b(c.r) << 16 | b(c.g) << 8 | b(c.b);
        }
    }
    const bool ok = SavePng(s, file, error);
    SDL_FreeSurface(s);
    return ok;
}
