#include "sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <thread>

namespace art {

using nlohmann::json;

namespace {

constexpr float kPi = 3.14159265358979f;

// Fills with an image-wide box; every sprite here is small enough that the
// bounds are not worth computing per shape.
Box whole(const Image& img) { return {0, 0, img.w(), img.h()}; }

std::pair<int, int> sizeOf(const json& j, const char* what, float density = 1) {
    if (!j.is_array() || j.size() != 2) throw std::runtime_error(std::string(what) + ": size must be [w, h]");
    return {static_cast<int>(std::lround(j[0].get<int>() * density)), static_cast<int>(std::lround(j[1].get<int>() * density))};
}

float radiusOf(const json& style, const json& r) {
    if (r.is_number()) return r.get<float>();
    return style.at("radii").at(r.get<std::string>()).get<float>();
}

// Index by a variable: a literal 0 would pick json's at(key) overload and throw.
float num(const json& j, size_t i) { return j.at(i).get<float>(); }

std::pair<float, float> pt(const json& j) { return {num(j, 0), num(j, 1)}; }

// Draws `glyph` so that its ink is centred across and its capital band is
// centred down the frame; letters then share one baseline like printed type.
Image letterFace(Fonts& fonts, char ch, int w, int h, int cap, Colour colour, int outline) {
    // Draw big and shrink: the area filter gives even, smooth edges at any size.
    constexpr int kOversample = 4;
    const int masterCap = cap * kOversample;
    int px = static_cast<int>(std::lround(masterCap / 0.729f));  // DejaVu's capitals are 0.729 em
    const int realCap = fonts.capHeight(px, true);
    Fonts::Line line = fonts.text(std::string(1, ch), px, true, colour);
    Box ink = line.img.inkBounds();
    if (ink.empty()) throw std::runtime_error(std::string("no ink for letter ") + ch);

    float scale = static_cast<float>(cap) / realCap;
    // Wide letters (W, M) shrink to keep a margin rather than touch the edges.
    const float maxInk = w - 2.0f * (std::max(4, w / 12) + outline);
    if (ink.w() * scale > maxInk) scale = maxInk / ink.w();

    Image out(w, h);
    Placement p;
    p.ax = (ink.x0 + ink.x1) / 2.0f;
    p.ay = static_cast<float>(line.baseline);
    p.cx = w / 2.0f;
    p.cy = (h + cap) / 2.0f;  // the same baseline even for a letter shrunk to fit
    p.scale = scale;
    draw(out, line.img, p);
    return out;
}

// Lays a rim of `colour`, `width` pixels wide, under the ink of `img`: the
// letter then stands out by its rim wherever its own colour is close to what
// is behind it. Black and dark rims stay dark under any tint.
void outlineInk(Image& img, float width, Colour colour) {
    const int reach = static_cast<int>(std::ceil(width)) + 1;
    // A disc of the rim's width, with one pixel of soft edge.
    struct Tap {
        int dx, dy;
        float cover;
    };
    std::vector<Tap> disc;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const float cover = std::clamp(width + 0.5f - std::hypot(float(dx), float(dy)), 0.0f, 1.0f);
            if (cover > 0) disc.push_back({dx, dy, cover});
        }
    Image rim(img.w(), img.h());
    forRows(0, img.h(), img.w() * static_cast<int>(disc.size()), [&](int y) {
        for (int x = 0; x < img.w(); ++x) {
            float a = 0;
            for (const Tap& t : disc) {
                const int sx = x + t.dx, sy = y + t.dy;
                if (sx < 0 || sy < 0 || sx >= img.w() || sy >= img.h()) continue;
                a = std::max(a, img.at(sx, sy).a * t.cover);
            }
            rim.at(x, y) = colour.premul(a);
        }
    });
    for (int y = 0; y < img.h(); ++y)
        for (int x = 0; x < img.w(); ++x) {
            Px glyph = img.at(x, y);
            img.at(x, y) = rim.at(x, y);
            blendOver(img.at(x, y), glyph);
        }
}

// A gear outline: teeth tapered slightly so the rounding reads as cast metal.
std::vector<std::pair<float, float>> gearPoints(float cx, float cy, float outer, float inner, int teeth) {
    std::vector<std::pair<float, float>> pts;
    const float pitch = 2 * kPi / teeth;
    const float tipHalf = pitch * 0.22f, rootHalf = pitch * 0.30f;
    for (int k = 0; k < teeth; ++k) {
        float a = k * pitch - kPi / 2;
        auto at = [&](float ang, float r) { pts.emplace_back(cx + r * std::cos(ang), cy + r * std::sin(ang)); };
        at(a - rootHalf, inner);
        at(a - tipHalf, outer);
        at(a + tipHalf, outer);
        at(a + rootHalf, inner);
        // The valley between teeth follows the root circle.
        for (int s = 1; s <= 3; ++s) at(a + rootHalf + (pitch - 2 * rootHalf) * s / 4.0f, inner);
    }
    return pts;
}

Sdf shapeOf(const json& layer) {
    const std::string kind = layer.at("shape").get<std::string>();
    // Plain copies, not structured bindings: older compilers cannot capture those.
    const json& at = layer.contains("at") ? layer.at("at") : json::array({0, 0});
    const float cx = num(at, 0), cy = num(at, 1);
    if (kind == "circle") {
        float r = layer.at("r").get<float>();
        return [=](float x, float y) { return sdf::circle(x, y, cx, cy, r); };
    }
    if (kind == "ring") {
        float r = layer.at("r").get<float>(), hw = layer.at("width").get<float>() / 2;
        return [=](float x, float y) { return std::fabs(sdf::circle(x, y, cx, cy, r)) - hw; };
    }
    if (kind == "ellipse") {
        const float rx = num(layer.at("r"), 0), ry = num(layer.at("r"), 1);
        return [=](float x, float y) { return sdf::ellipse(x, y, cx, cy, rx, ry); };
    }
    if (kind == "rect") {
        const json& b = layer.at("box");
        float x0 = num(b, 0), y0 = num(b, 1), x1 = x0 + num(b, 2), y1 = y0 + num(b, 3);
        float r = layer.value("radius", 0.0f);
        return [=](float x, float y) { return sdf::roundBox(x, y, x0, y0, x1, y1, r); };
    }
    if (kind == "poly" || kind == "gear") {
        std::vector<std::pair<float, float>> pts;
        if (kind == "poly") {
            for (const json& p : layer.at("points")) pts.push_back(pt(p));
        } else {
            pts = gearPoints(cx, cy, num(layer.at("r"), 0), num(layer.at("r"), 1), layer.at("teeth").get<int>());
        }
        // Rounding grows the outline, so the points are meant as the rounded shape's spine.
        float round = layer.value("round", 0.0f);
        return [pts = std::move(pts), round](float x, float y) { return sdf::polygon(x, y, pts) - round; };
    }
    if (kind == "line") {
        std::vector<std::pair<float, float>> pts;
        for (const json& p : layer.at("points")) pts.push_back(pt(p));
        if (pts.size() < 2) throw std::runtime_error("a line needs two points");
        float hw = layer.at("width").get<float>() / 2;
        return [pts = std::move(pts), hw](float x, float y) {
            float d = 1e9f;
            for (size_t i = 0; i + 1 < pts.size(); ++i)
                d = std::min(d, sdf::segment(x, y, pts[i].first, pts[i].second, pts[i + 1].first, pts[i + 1].second, hw));
            return d;
        };
    }
    throw std::runtime_error("unknown shape \"" + kind + "\"");
}

// Plain colour, or {"top": a, "bottom": b} blended down the shape's rows.
Shader shaderOf(const Palette& palette, const json& layer, int imgH) {
    const float opacity = layer.value("opacity", 1.0f);
    const json& f = layer.at("fill");
    if (f.is_object()) {
        Colour top = palette(f.at("top")), bottom = palette(f.at("bottom"));
        float y0 = f.value("from", 0.0f), y1 = f.value("to", static_cast<float>(imgH));
        return [=](float, float y) {
            float t = std::clamp((y - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f);
            Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                     top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
            return c.premul(opacity);
        };
    }
    Px c = palette(f).premul(opacity);
    return [c](float, float) { return c; };
}

}  // namespace

Palette::Palette(const json& style) : palette_(style.at("palette")) {}

Colour Palette::operator()(const std::string& v) const {
    if (!v.empty() && v[0] == '#') return parseHex(v);
    if (!palette_.contains(v)) throw std::runtime_error("no colour named \"" + v + "\" in the palette");
    return parseHex(palette_.at(v).get<std::string>());
}

Colour Palette::operator()(const json& v) const { return (*this)(v.get<std::string>()); }

void SpriteSet::add(std::string name, Image img) {
    items.emplace_back(std::move(name), std::move(img));
    if (flushEvery > 0 && items.size() >= flushEvery) {
        save(flushDir);
        written += items.size();
        items.clear();
    }
}

void SpriteSet::save(const std::string& dir) const {
    // PNG compression is most of the time spent here, and each file is independent.
    const size_t workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::future<void>> jobs;
    for (size_t w = 0; w < workers; ++w) {
        jobs.push_back(std::async(std::launch::async, [this, &dir, w, workers] {
            for (size_t i = w; i < items.size(); i += workers)
                savePng(items[i].second, dir + "/" + items[i].first + ".png");
        }));
    }
    for (auto& j : jobs) j.get();
}

std::vector<float> densitiesOf(const json& style, const std::string& given) {
    std::vector<float> out;
    if (!given.empty()) {
        for (std::size_t at = 0; at <= given.size();) {
            const std::size_t comma = std::min(given.find(',', at), given.size());
            const std::string one = given.substr(at, comma - at);
            std::size_t used = 0;
            float d = 0;
            try {
                d = std::stof(one, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != one.size()) throw std::runtime_error("--densities: \"" + one + "\" is not a number");
            out.push_back(d);
            at = comma + 1;
        }
    } else if (style.contains("densities")) {
        for (const json& d : style.at("densities")) out.push_back(d.get<float>());
    } else {
        out.push_back(1);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    for (float d : out)
        if (!(d >= 1 && d <= 4)) throw std::runtime_error("densities: " + std::to_string(d) + " is not from 1 to 4");
    if (out.empty() || out.front() != 1) throw std::runtime_error("densities: 1 must be among them (the design's own size)");
    return out;
}

namespace {

// "1.5", "2": the shortest text that reads back as the same density.
std::string densityText(float density) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(density));
    return text;
}

}  // namespace

std::string variantName(const std::string& name, float density) {
    return density == 1 ? name : name + "@" + densityText(density) + "x";
}

std::vector<float> pictureDensitiesOf(const json& style, const std::vector<float>& densities, bool smallerCopies) {
    const json& pictures = style.at("pictures");
    if (!pictures.contains("densities")) return densities;
    std::vector<float> out;
    for (const json& j : pictures.at("densities")) {
        const float d = j.get<float>();
        // Below the design's size: copies for cards that draw a picture small, which then read
        // a quarter of the pixels instead of the whole picture and a halving of it.
        if (d < 1 && !(d >= 0.25f)) throw std::runtime_error("pictures' densities: " + std::to_string(d) + " is not from 0.25 to 4");
        if ((d < 1 && smallerCopies) || std::find(densities.begin(), densities.end(), d) != densities.end()) out.push_back(d);
    }
    if (std::find(out.begin(), out.end(), 1.0f) == out.end()) out.push_back(1.0f);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void saveDensities(const std::string& dir, const std::vector<float>& densities,
                   const std::vector<std::pair<std::string, std::vector<float>>>& folders) {
    namespace fs = std::filesystem;
    json list = json::array();
    std::vector<std::string> kept;
    for (float d : densities) {
        list.push_back(d);
        kept.push_back("@" + densityText(d) + "x.png");
    }
    for (const auto& [folder, own] : folders)
        for (float d : own) kept.push_back("@" + densityText(d) + "x.png");
    // A build that drew more densities before leaves files that nothing lists; the web page
    // ships the folder as it is.
    std::error_code ec;
    std::vector<fs::path> stale;
    if (fs::exists(dir, ec))
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string file = it->path().filename().string();
            const auto at = file.rfind('@');
            if (!it->is_regular_file() || at == std::string::npos || file.size() < 6 || file.compare(file.size() - 5, 5, "x.png") != 0) continue;
            if (std::find(kept.begin(), kept.end(), file.substr(at)) == kept.end()) stale.push_back(it->path());
        }
    for (const fs::path& f : stale) fs::remove(f, ec);
    fs::create_directories(dir);
    std::ofstream out(dir + "/densities.json");
    json manifest{{"densities", list}};
    for (const auto& [folder, own] : folders)
        if (own != densities) manifest["folders"][folder] = own;
    out << manifest.dump() << "\n";
    if (!out) throw std::runtime_error("cannot write " + dir + "/densities.json");
}

json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

void drawLetters(Fonts& fonts, const json& style, SpriteSet& out, float density) {
    const Palette palette(style);
    const json& letters = style.at("letters");
    const std::string chars = letters.at("characters").get<std::string>();
    for (const char* kind : {"key", "slot"}) {
        const json& look = letters.at(kind);
        auto [w, h] = sizeOf(look.at("size"), kind, density);
        const int cap = static_cast<int>(std::lround(look.at("cap_height").get<int>() * density));
        const Colour colour = palette(look.at("color"));
        const std::string folder = std::string(kind) + "s/";
        const json outline = look.value("outline", json::object());
        const float rimWidth = outline.value("width", 0) * density;
        for (char ch : chars) {
            Image face = letterFace(fonts, ch, w, h, cap, colour, static_cast<int>(std::lround(rimWidth)));
            if (rimWidth > 0) outlineInk(face, rimWidth, palette(outline.at("color")));
            out.add(variantName(folder + ch, density), std::move(face));
        }
    }

    // An empty slot shows a short bar where the letter will stand, in a colour
    // of its own: the slot is tinted plain white while it is empty.
    const json& slot = letters.at("slot");
    auto [w, h] = sizeOf(slot.at("size"), "slot", density);
    const float cap = slot.at("cap_height").get<int>() * density;
    const Px bar = slot.contains("empty_color") ? palette(slot.at("empty_color")).premul() : Px{1, 1, 1, 1};
    Image empty(w, h);
    const float barW = w * 0.64f, barH = 7.0f * density;
    const float y0 = (h + cap) / 2.0f + 6.0f * density;
    const float x0 = (w - barW) / 2.0f;
    fill(empty, [=](float x, float y) { return sdf::roundBox(x, y, x0, y0, x0 + barW, y0 + barH, barH / 2); },
         bar, whole(empty));
    out.add(variantName("slots/empty", density), std::move(empty));
}

void drawShapes(const json& style, SpriteSet& out, float density) {
    const Palette palette(style);
    const Px white{1, 1, 1, 1};
    for (const auto& [name, look] : style.at("shapes").items()) {
        auto [w, h] = sizeOf(look.at("size"), name.c_str(), density);
        const float r = radiusOf(style, look.at("radius")) * density;
        Image img(w, h);
        const float W = static_cast<float>(w), H = static_cast<float>(h);
        if (name == "ui/shadow") {
            // The falloff of a blurred edge (half of erfc), applied to the
            // distance from a rounded box: straight runs stay identical row to
            // row, which keeps the sprite safe to slice.
            const float inset = look.at("inset").get<float>() * density;
            const float soft = look.at("softness").get<float>() * density;
            const float opacity = look.at("opacity").get<float>();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    float d = sdf::roundBox(x + 0.5f, y + 0.5f, inset, inset, W - inset, H - inset, r);
                    float a = opacity * 0.5f * std::erfc(d / (soft * std::sqrt(2.0f)));
                    img.at(x, y) = {0, 0, 0, a};
                }
        } else if (look.contains("depth")) {
            // A key: the face sits `depth` pixels above a darker base, which
            // shows as a lip along the bottom edge.
            const float depth = look.at("depth").get<float>() * density;
            const float shade = look.at("depth_shade").get<float>();
            fill(img, [=](float x, float y) { return sdf::roundBox(x, y, 0, depth, W, H, r); },
                 Px{shade, shade, shade, 1}, whole(img));
            fill(img, [=](float x, float y) { return sdf::roundBox(x, y, 0, 0, W, H - depth, r); }, white, whole(img));
        } else if (r <= 0) {
            img.fill(white);
        } else {
            fill(img, [=](float x, float y) { return sdf::roundBox(x, y, 0, 0, W, H, r); }, white, whole(img));
        }
        if (look.contains("outline")) {
            // A rim just inside the edge, so that a white control reads on a light
            // background; tinted, it darkens with the fill.
            const float rim = look.at("outline").at("width").get<float>() * density;
            const Px colour = palette(look.at("outline").at("color")).premul();
            fill(img, [=](float x, float y) {
                     const float d = sdf::roundBox(x, y, 0, 0, W, H, r);
                     return std::max(d, -(d + rim));
                 },
                 colour, whole(img));
        }
        out.add(variantName(name, density), std::move(img));
    }
}

Image drawRecipe(Fonts& fonts, const Palette& palette, const json& recipe, float density) {
    auto [w, h] = sizeOf(recipe.contains("size") ? recipe.at("size") : json::array({128, 128}), "icon", density);
    Image img(w, h);
    const float d = density;
    for (const json& layer : recipe.at("layers")) {
        if (layer.contains("emoji")) {
            const Image& glyph = fonts.emoji(layer.at("emoji").get<std::string>());
            auto [cx, cy] = pt(layer.at("at"));
            // Icons centre on the drawn part of the emoji, which is not always
            // the middle of its cell.
            Box ink = glyph.inkBounds(0.02f);
            Placement p;
            p.ax = (ink.x0 + ink.x1) / 2.0f;
            p.ay = (ink.y0 + ink.y1) / 2.0f;
            p.cx = cx * d;
            p.cy = cy * d;
            p.scale = layer.at("size").get<float>() * d / Fonts::kEmojiEm;
            p.degrees = layer.value("rotation", 0.0f);
            p.opacity = layer.value("opacity", 1.0f);
            draw(img, glyph, p);
        } else if (layer.contains("text")) {
            const std::string text = layer.at("text").get<std::string>();
            const bool bold = layer.value("bold", true);
            const float cap = layer.at("size").get<float>() * d;
            int px = static_cast<int>(std::lround(cap * 4 / 0.729f));
            Fonts::Line line = fonts.text(text, px, bold, palette(layer.at("fill")));
            Box ink = line.img.inkBounds();
            auto [cx, cy] = pt(layer.at("at"));
            Placement p;
            p.ax = (ink.x0 + ink.x1) / 2.0f;
            p.ay = (ink.y0 + ink.y1) / 2.0f;
            p.cx = cx * d;
            p.cy = cy * d;
            p.scale = cap / fonts.capHeight(px, bold);
            draw(img, line.img, p);
        } else {
            const Mode mode = layer.value("erase", false) ? Mode::Erase : Mode::Over;
            // A shape's numbers are in the recipe's own pixels: it is measured there, and its
            // distances brought back to this size's pixels, so its edge is one of these wide.
            const Shader plain = mode == Mode::Erase ? Shader([](float, float) { return Px{}; })
                                                     : shaderOf(palette, layer, static_cast<int>(std::lround(h / d)));
            const Sdf shape = shapeOf(layer);
            fill(img, [&shape, d](float x, float y) { return shape(x / d, y / d) * d; },
                 [&plain, d](float x, float y) { return plain(x / d, y / d); }, whole(img), mode);
        }
    }
    return img;
}

void drawIcons(Fonts& fonts, const json& style, const json& recipes, SpriteSet& out, float density) {
    const Palette palette(style);
    for (const auto& [name, recipe] : recipes.at("icons").items()) {
        try {
            out.add(variantName("icons/" + name, density), drawRecipe(fonts, palette, recipe, density));
        } catch (const std::exception& e) {
            throw std::runtime_error("icon \"" + name + "\": " + e.what());
        }
    }
}

void drawAppIcons(Fonts& fonts, const json& style, const json& recipes, SpriteSet& out) {
    const Palette palette(style);
    for (const auto& [name, recipe] : recipes.at("icons").items()) {
        try {
            // Drawn once at the recipe's size, then filtered down: every size is the same picture.
            const Image big = drawRecipe(fonts, palette, recipe);
            for (const json& size : recipe.at("sizes")) {
                const int px = size.get<int>();
                if (px <= 0 || px > big.w() || px > big.h()) throw std::runtime_error("sizes: " + std::to_string(px) + " is not between 1 and the recipe's size");
                out.add(name + "-" + std::to_string(px), px == big.w() && px == big.h() ? big : resized(big, px, px));
            }
        } catch (const std::exception& e) {
            throw std::runtime_error("app icon \"" + name + "\": " + e.what());
        }
    }
}

const json& packsOf(const json& catalogue) {
    if (catalogue.is_array()) return catalogue;
    return catalogue.at("packs");
}

std::string pictureName(const json& level, size_t pack, size_t index) {
    if (level.contains("picture")) return level.at("picture").get<std::string>();
    return "pictures/p" + std::to_string(pack) + "_" + std::to_string(index);
}

void drawPictures(Fonts& fonts, const json& style, const json& catalogue, SpriteSet& out, float density) {
    auto [w, h] = sizeOf(style.at("pictures").at("size"), "pictures", density);
    const json& packs = packsOf(catalogue);
    for (size_t p = 0; p < packs.size(); ++p) {
        const json& levels = packs[p].at("levels");
        for (size_t l = 0; l < levels.size(); ++l) {
            const json& level = levels[l];
            const std::string name = pictureName(level, p, l);
            if (name.find("..") != std::string::npos || name.empty() || name[0] == '/')
                throw std::runtime_error("pack " + std::to_string(p) + " level " + std::to_string(l) +
                                         ": picture name \"" + name + "\" must stay under sprites/");
            const std::string where = "level " + name + " (pack " + std::to_string(p) + ", level " +
                                      std::to_string(l) +
                                      (level.contains("trueAnswer") ? ", answer " + level["trueAnswer"].dump() : "") + ")";
            if (!level.contains("composition") || !level["composition"].is_array() || level["composition"].empty())
                throw std::runtime_error(where + ": no composition to draw");
            Image img(w, h);
            for (const json& piece : level["composition"]) {
                const std::string emoji = piece.at("emoji").get<std::string>();
                const Image* glyph = nullptr;
                try {
                    glyph = &fonts.emoji(emoji);
                } catch (const std::exception& e) {
                    throw std::runtime_error(where + ": cannot draw emoji \"" + emoji + "\": " + e.what());
                }
                // x, y place the centre of the emoji's square; size is that
                // square's width, all as fractions of the frame.
                Placement pl;
                pl.ax = glyph->w() / 2.0f;
                pl.ay = glyph->h() / 2.0f;
                pl.cx = piece.at("x").get<float>() * w;
                pl.cy = piece.at("y").get<float>() * h;
                pl.scale = piece.at("size").get<float>() * w / Fonts::kEmojiEm;
                pl.degrees = piece.value("rotation", 0.0f);
                draw(img, *glyph, pl);
            }
            out.add(variantName(name, density), std::move(img));
        }
    }
}

}  // namespace art
