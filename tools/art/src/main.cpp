// art_tool: draws the game's sprites and synthesises its sounds at build time.
//
//   art_tool build --out DIR [--catalogue F] [--style F] [--icons F] [--densities 1,1.5,2] [fonts]
//   art_tool sounds --out DIR
//   art_tool app-icons --out DIR --icons F [--style F] [fonts]
//   art_tool contact-sheet <catalogue.json> <sprites dir> <out.png> [--style F] [fonts]
//            [--labels answers|numbers] [--phone-width POINTS] [--columns N] [--first I] [--count N]
//   art_tool art-sheet <sprites dir> <out.png> [--style F] [fonts]
//
// fonts: --font-regular F --font-bold F --font-emoji F

#include "fonts.h"
#include "sheets.h"
#include "sound.h"
#include "sprites.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef PICQUIZ_ART_STYLE
#define PICQUIZ_ART_STYLE ""
#endif
#ifndef PICQUIZ_ART_ICONS
#define PICQUIZ_ART_ICONS ""
#endif

namespace {

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;

    std::string get(const std::string& key, const std::string& fallback = "") const {
        auto it = options.find(key);
        return it == options.end() ? fallback : it->second;
    }
    std::string need(const std::string& key, const std::string& fallback = "") const {
        std::string v = get(key, fallback);
        if (v.empty()) throw std::runtime_error("missing --" + key);
        return v;
    }
};

Args parse(int argc, char** argv) {
    Args a;
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        if (s.rfind("--", 0) == 0) {
            if (i + 1 >= argc) throw std::runtime_error(s + " needs a value");
            a.options[s.substr(2)] = argv[++i];
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// A whole-number option between lo and hi, or `fallback` when it is not given.
int wholeNumber(const Args& a, const std::string& key, int fallback, int lo, int hi) {
    const std::string v = a.get(key);
    if (v.empty()) return fallback;
    size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(v, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != v.size() || n < lo || n > hi)
        throw std::runtime_error("--" + key + " must be a whole number from " + std::to_string(lo) + " to " +
                                 std::to_string(hi) + ", not " + v);
    return n;
}

art::FontPaths fontsFrom(const Args& a) {
    art::FontPaths f;
    f.regular = a.get("font-regular", f.regular);
    f.bold = a.get("font-bold", f.bold);
    f.emoji = a.get("font-emoji", f.emoji);
    return f;
}

void writeSounds(const std::string& dir) {
    for (const art::Clip& c : art::synthesiseClips()) art::writeWav(dir + "/" + c.name + ".wav", c.samples);
}

int usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  art_tool build --out DIR [--catalogue F] [--style F] [--icons F] [--densities 1,1.5,2]\n"
                 "  art_tool sounds --out DIR\n"
                 "  art_tool app-icons --out DIR --icons F [--style F]\n"
                 "  art_tool contact-sheet <catalogue.json> <sprites dir> <out.png> [--style F]\n"
                 "           [--labels answers|numbers] [--phone-width POINTS] [--columns N] [--first I] [--count N]\n"
                 "  art_tool art-sheet <sprites dir> <out.png> [--style F]\n"
                 "fonts: --font-regular F --font-bold F --font-emoji F\n");
    return 2;
}

int run(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    const Args a = parse(argc, argv);
    const auto started = std::chrono::steady_clock::now();

    if (cmd == "sounds") {
        writeSounds(a.need("out") + "/sounds");
        return 0;
    }
    if (cmd == "build") {
        const std::string out = a.need("out");
        const nlohmann::json style = art::readJson(a.need("style", PICQUIZ_ART_STYLE));
        const nlohmann::json icons = art::readJson(a.need("icons", PICQUIZ_ART_ICONS));
        const nlohmann::json catalogue = art::readJson(a.need("catalogue"));
        if (a.options.count("densities") && a.get("densities").empty()) throw std::runtime_error("--densities needs a list, such as 1,2");
        const std::vector<float> densities = art::densitiesOf(style, a.get("densities"));
        art::Fonts fonts(fontsFrom(a));
        // A list given names every density drawn (the web page asks for the design's size only);
        // without one, the style's, and the pictures' smaller copies besides.
        const std::vector<float> pictureDensities = art::pictureDensitiesOf(style, densities, !a.options.count("densities"));
        const auto drawAll = [&](art::SpriteSet& set, float d) {
            art::drawLetters(fonts, style, set, d);
            art::drawShapes(style, set, d);
            art::drawIcons(fonts, style, icons, set, d);
            if (std::find(pictureDensities.begin(), pictureDensities.end(), d) != pictureDensities.end())
                art::drawPictures(fonts, style, catalogue, set, d);
        };
        // The design's size is drawn whole before anything is written, so a level that cannot
        // be drawn leaves the previous output untouched; the other densities draw the same
        // recipes larger and are written as they come.
        art::SpriteSet set;
        drawAll(set, 1);
        // Pictures of levels that were removed from the catalogue must not linger.
        std::filesystem::remove_all(out + "/sprites/pictures");
        set.save(out + "/sprites");
        size_t sprites = set.count();
        set.items.clear();
        for (float d : densities) {
            if (d == 1) continue;
            art::SpriteSet larger;
            larger.flushDir = out + "/sprites";
            larger.flushEvery = 16;
            drawAll(larger, d);
            larger.save(out + "/sprites");
            sprites += larger.count();
        }
        for (float d : pictureDensities) {
            if (d >= 1) continue;
            art::SpriteSet smaller;
            art::drawPictures(fonts, style, catalogue, smaller, d);
            smaller.save(out + "/sprites");
            sprites += smaller.count();
        }
        art::saveDensities(out + "/sprites", densities, {{"pictures", pictureDensities}});
        writeSounds(out + "/sounds");
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("art_tool: %zu sprites (%zu densities) and 5 sounds in %s (%.2f s)\n", sprites, densities.size(), out.c_str(), secs);
        return 0;
    }
    if (cmd == "app-icons") {
        const std::string out = a.need("out");
        const nlohmann::json style = art::readJson(a.need("style", PICQUIZ_ART_STYLE));
        const nlohmann::json recipes = art::readJson(a.need("icons"));
        art::Fonts fonts(fontsFrom(a));
        art::SpriteSet set;
        art::drawAppIcons(fonts, style, recipes, set);
        set.save(out);
        std::printf("art_tool: %zu application icons in %s\n", set.items.size(), out.c_str());
        return 0;
    }
    if (cmd == "contact-sheet") {
        if (a.positional.size() != 3) return usage();
        const nlohmann::json style = art::readJson(a.need("style", PICQUIZ_ART_STYLE));
        art::Fonts fonts(fontsFrom(a));
        art::ContactSheetOptions options;
        const std::string labels = a.get("labels", "answers");
        if (labels != "answers" && labels != "numbers")
            throw std::runtime_error("--labels must be answers or numbers, not " + labels);
        options.answers = labels == "answers";
        options.phoneWidth = wholeNumber(a, "phone-width", options.phoneWidth, 200, 1440);
        options.columns = wholeNumber(a, "columns", options.columns, 1, 16);
        options.first = wholeNumber(a, "first", options.first, 0, 10000);
        options.count = wholeNumber(a, "count", options.count, 1, 10000);
        art::contactSheet(fonts, style, art::readJson(a.positional[0]), a.positional[1], a.positional[2], options);
        return 0;
    }
    if (cmd == "art-sheet") {
        if (a.positional.size() != 2) return usage();
        const nlohmann::json style = art::readJson(a.need("style", PICQUIZ_ART_STYLE));
        art::Fonts fonts(fontsFrom(a));
        art::artSheet(fonts, style, a.positional[0], a.positional[1]);
        return 0;
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    // Only the surface and image code is used: no window, no audio device.
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "art_tool: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    int rc = 1;
    try {
        rc = run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "art_tool: error: %s\n", e.what());
        rc = 1;
    }
    if (TTF_WasInit()) TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    return rc;
}
