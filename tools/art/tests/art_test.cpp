// Runs art_tool into a temporary folder and checks what the game relies on:
// every sprite it names exists at its size, tinted sprites are white, sliced
// shapes really stretch, pictures follow their composition, no shipped picture
// is cut off at its frame, the contact sheets draw cards at phone size, and the
// sound clips are clean PCM.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Rgba {
    int r, g, b, a;
};

struct Png {
    int w = 0, h = 0;
    std::vector<Rgba> px;
    const Rgba& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Empty (w == 0) when the file is missing or not an image.
Png readPng(const fs::path& path) {
    Png out;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return out;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return out;
    out.w = c->w;
    out.h = c->h;
    for (int y = 0; y < c->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(c->pixels) + y * c->pitch;
        for (int x = 0; x < c->w; ++x) out.px.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
    }
    SDL_FreeSurface(c);
    return out;
}

bool isPng(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 8> sig{};
    in.read(reinterpret_cast<char*>(sig.data()), 8);
    return in && sig == std::array<unsigned char, 8>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

struct ToolRun {
    int rc;
    std::string output;
};

ToolRun runTool(const std::string& args) {
    const std::string cmd = std::string("'") + PICQUIZ_ART_TOOL + "' " + args + " --font-regular '" +
                            PICQUIZ_FONT_REGULAR + "' --font-bold '" + PICQUIZ_FONT_BOLD + "' --font-emoji '" +
                            PICQUIZ_FONT_EMOJI + "' 2>&1";
    ToolRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int status = pclose(p);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Where the ink of an image sits: alpha-weighted centre and the box of
// clearly visible pixels.
struct Ink {
    double cx = 0, cy = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    double weight = 0;
};

Ink inkOf(const Png& img, int threshold = 128) {
    Ink ink;
    double sx = 0, sy = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            int a = img.at(x, y).a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
            ink.weight += a;
            if (a >= threshold) {
                ink.x0 = std::min(ink.x0, x);
                ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x);
                ink.y1 = std::max(ink.y1, y);
            }
        }
    if (ink.weight > 0) {
        ink.cx = sx / ink.weight;
        ink.cy = sy / ink.weight;
    }
    return ink;
}

// The names and sizes the scene loads; a sprite missing here is a blank on screen.
std::map<std::string, std::pair<int, int>> expectedSprites() {
    std::map<std::string, std::pair<int, int>> m;
    const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ27";
    for (char c : chars) {
        m["keys/" + std::string(1, c)] = {96, 96};
        m["slots/" + std::string(1, c)] = {80, 96};
    }
    m["slots/empty"] = {80, 96};
    m["ui/panel"] = {128, 128};
    m["ui/button"] = {96, 96};
    m["ui/control"] = {96, 96};
    m["ui/tile"] = {128, 128};
    m["ui/round"] = {128, 128};
    m["ui/key"] = {64, 64};
    m["ui/slot"] = {64, 64};
    m["ui/pill"] = {64, 32};
    m["ui/circle"] = {128, 128};
    m["ui/shadow"] = {128, 128};
    m["ui/white"] = {8, 8};
    for (const char* icon : {"settings", "levels", "play", "hints", "plus", "crown", "lock", "unlock", "complete",
                             "delete", "hint_delete", "hint_letters", "hint_answer", "sound_on", "sound_off",
                             "vibration_on", "vibration_off", "close", "info", "video", "no_connection", "flag_en",
                             "flag_ru", "games_1", "games_2", "games_3", "games_4", "games_5", "star", "bubble"})
        m[std::string("icons/") + icon] = {128, 128};
    m["icons/eyes"] = {256, 128};
    return m;
}

// Written as the game's catalogue is: a bare array of packs.
const char* kCatalogue = R"([
    { "levels": [
      { "trueAnswer": "APPLE", "picture": "pictures/p0_0",
        "composition": [ { "emoji": "🍎", "x": 0.25, "y": 0.3, "size": 0.3 } ] },
      { "trueAnswer": "PEAR", "picture": "pictures/p0_1",
        "composition": [ { "emoji": "🍐", "x": 0.75, "y": 0.7, "size": 0.5, "rotation": 45 } ] }
    ]},
    { "levels": [
      { "trueAnswer": "UK",
        "composition": [ { "emoji": "🇬🇧", "x": 0.5, "y": 0.5, "size": 0.8 },
                         { "emoji": "👨‍👩‍👧", "x": 0.5, "y": 0.5, "size": 0.2 } ] }
    ]}
])";

class ArtPipeline : public ::testing::Test {
protected:
    static inline fs::path root;
    static inline fs::path out;
    static inline ToolRun build;

    static void SetUpTestSuite() {
        SDL_Init(0);
        root = fs::temp_directory_path() / ("picquiz_art_test_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        out = root / "out";
        writeFile(root / "levels.json", kCatalogue);
        build = runTool("build --out '" + out.string() + "' --catalogue '" + (root / "levels.json").string() +
                        "' --style '" PICQUIZ_ART_STYLE "' --icons '" PICQUIZ_ART_ICONS "'");
    }
    static void TearDownTestSuite() {
        fs::remove_all(root);
        IMG_Quit();
        SDL_Quit();
    }
    static Png sprite(const std::string& name) { return readPng(out / "sprites" / (name + ".png")); }
    // The densities the build says it drew, from the list the game reads: of every sprite, or
    // of those in `folder` where the list gives that folder its own.
    static std::vector<double> densities(const fs::path& sprites, const std::string& folder = "") {
        std::ifstream in(sprites / "densities.json");
        std::vector<double> out;
        if (!in) return out;
        const json j = json::parse(in, nullptr, false);
        const json& list = !folder.empty() && j.contains("folders") && j["folders"].contains(folder) ? j["folders"][folder] : j["densities"];
        for (const json& d : list) out.push_back(d.get<double>());
        return out;
    }
    // "keys/A" at 1, "keys/A@1.5x", "keys/A@2x": the names the game reads.
    static std::string variant(const std::string& name, double d) {
        if (d == 1) return name;
        char text[32];
        std::snprintf(text, sizeof text, "@%gx", d);
        return name + text;
    }
};

TEST_F(ArtPipeline, EverySpriteTheSceneNamesExistsAtItsSize) {
    ASSERT_EQ(build.rc, 0) << build.output;
    for (const auto& [name, size] : expectedSprites()) {
        const fs::path path = out / "sprites" / (name + ".png");
        ASSERT_TRUE(isPng(path)) << name << " is missing or not a PNG";
        Png img = readPng(path);
        EXPECT_EQ(img.w, size.first) << name;
        EXPECT_EQ(img.h, size.second) << name;
        EXPECT_GT(inkOf(img).weight, 0) << name << " is fully transparent";
    }
    for (const char* pic : {"pictures/p0_0", "pictures/p0_1", "pictures/p1_0"}) {
        Png img = sprite(pic);
        EXPECT_EQ(img.w, 420) << pic;
        EXPECT_EQ(img.h, 420) << pic;
    }
}

// Every sprite at every density the list names, at that many times its size (rounded to whole
// pixels), and no density that the style does not ask for; the level pictures at those the
// style gives them, which the list names as their folder's own.
TEST_F(ArtPipeline, EverySpriteComesAtEveryDensityAtItsSize) {
    ASSERT_EQ(build.rc, 0) << build.output;
    std::ifstream in(PICQUIZ_ART_STYLE);
    const json style = json::parse(in);
    std::vector<double> asked, askedPictures;
    for (const json& d : style.value("densities", json::array({1}))) asked.push_back(d.get<double>());
    for (const json& d : style["pictures"].value("densities", style.value("densities", json::array({1})))) askedPictures.push_back(d.get<double>());
    const std::vector<double> listed = densities(out / "sprites");
    ASSERT_EQ(listed, asked);
    ASSERT_EQ(densities(out / "sprites", "pictures"), askedPictures);
    ASSERT_GT(listed.size(), 1u) << "the style asks for the design's size only";
    std::vector<std::pair<std::string, std::pair<int, int>>> sizes;
    for (double d : listed)
        for (const auto& [name, size] : expectedSprites()) sizes.push_back({variant(name, d), {std::lround(size.first * d), std::lround(size.second * d)}});
    for (double d : askedPictures)
        for (const char* name : {"pictures/p0_0", "pictures/p1_0"}) sizes.push_back({variant(name, d), {std::lround(420 * d), std::lround(420 * d)}});
    for (const auto& [name, size] : sizes) {
        const Png img = sprite(name);
        ASSERT_GT(img.w, 0) << name << " is missing";
        EXPECT_EQ(img.w, size.first) << name;
        EXPECT_EQ(img.h, size.second) << name;
    }
    for (double d : listed) {
        if (std::find(askedPictures.begin(), askedPictures.end(), d) == askedPictures.end()) {
            EXPECT_FALSE(fs::exists(out / "sprites" / (variant("pictures/p0_0", d) + ".png"))) << d;
        }
    }
    EXPECT_FALSE(fs::exists(out / "sprites" / "keys" / "A@3x.png"));
}

// `--densities` draws the densities it names instead of the style's, and a later build that draws
// fewer takes the larger files away; a list without the design's own size, or with a value that
// is not a density, stops the tool naming it and writes nothing.
TEST_F(ArtPipeline, TheDensitiesAskedForAreTheOnesWritten) {
    ASSERT_EQ(build.rc, 0) << build.output;
    const fs::path again = root / "again";
    fs::copy(out, again, fs::copy_options::recursive);
    ASSERT_TRUE(fs::exists(again / "sprites" / "keys" / "A@2x.png"));
    const std::string args = "build --out '" + again.string() + "' --catalogue '" + (root / "levels.json").string() +
                             "' --style '" PICQUIZ_ART_STYLE "' --icons '" PICQUIZ_ART_ICONS "'";
    ToolRun r = runTool(args + " --densities 1");
    ASSERT_EQ(r.rc, 0) << r.output;
    EXPECT_EQ(densities(again / "sprites"), std::vector<double>{1});
    int variants = 0, files = 0;
    for (const auto& e : fs::recursive_directory_iterator(again / "sprites")) {
        if (e.path().extension() != ".png") continue;
        ++files;
        variants += e.path().filename().string().find('@') != std::string::npos;
    }
    EXPECT_EQ(variants, 0);
    EXPECT_EQ(files, static_cast<int>(expectedSprites().size()) + 3);
    for (const char* bad : {"2", "1,0.5", "1,abc", "1,5", ""}) {
        const fs::path none = root / "none";
        fs::remove_all(none);
        ToolRun b = runTool("build --out '" + none.string() + "' --catalogue '" + (root / "levels.json").string() +
                            "' --style '" PICQUIZ_ART_STYLE "' --icons '" PICQUIZ_ART_ICONS "' --densities '" + bad + "'");
        EXPECT_NE(b.rc, 0) << "--densities '" << bad << "'";
        EXPECT_NE(b.output.find("densities"), std::string::npos) << b.output;
        EXPECT_FALSE(fs::exists(none / "sprites")) << "--densities '" << bad << "'";
    }
}

// A larger variant is the same drawing, drawn again at its size: shrunk back by an area filter it
// is the design's picture, and its edges are a pixel wide in its own pixels, not the design's
// pixels enlarged (which would make every edge pixel of the design four partly covered ones).
TEST_F(ArtPipeline, ALargerDensityIsTheSameDrawingWithSharperEdges) {
    ASSERT_EQ(build.rc, 0) << build.output;
    const std::vector<double> listed = densities(out / "sprites");
    ASSERT_TRUE(std::find(listed.begin(), listed.end(), 2.0) != listed.end());
    const auto partial = [](const Png& p) {
        long n = 0;
        for (const Rgba& c : p.px) n += c.a > 12 && c.a < 243;
        return n;
    };
    for (const char* name : {"keys/A", "keys/W", "slots/R", "ui/key", "ui/round", "ui/tile", "icons/settings", "icons/bubble"}) {
        const Png one = sprite(name), two = sprite(variant(name, 2));
        ASSERT_EQ(two.w, 2 * one.w) << name;
        ASSERT_EQ(two.h, 2 * one.h) << name;
        double diff = 0;
        for (int y = 0; y < one.h; ++y)
            for (int x = 0; x < one.w; ++x) {
                // Premultiplied, so that a transparent pixel's colour counts for nothing.
                const auto pm = [](const Rgba& c, int k) { return (k == 0 ? c.r : k == 1 ? c.g : k == 2 ? c.b : 255) * c.a / 255.0; };
                for (int k = 0; k < 4; ++k) {
                    const double avg = (pm(two.at(2 * x, 2 * y), k) + pm(two.at(2 * x + 1, 2 * y), k) + pm(two.at(2 * x, 2 * y + 1), k) +
                                        pm(two.at(2 * x + 1, 2 * y + 1), k)) / 4;
                    diff += std::abs(avg - pm(one.at(x, y), k));
                }
            }
        EXPECT_LT(diff / (one.w * one.h * 4), 3.0) << name << ": the 2x variant is another drawing";
        EXPECT_LT(partial(two), 3 * partial(one)) << name << ": the 2x variant's edges are the 1x's enlarged";
        EXPECT_GT(partial(two), partial(one)) << name << ": the 2x variant has no longer edges than the 1x";
    }
}

TEST_F(ArtPipeline, TintedSpritesAreWhiteSoColourMultiplyWorks) {
    ASSERT_EQ(build.rc, 0) << build.output;
    std::vector<std::string> white = {"ui/panel", "ui/button", "ui/slot", "ui/pill",
                                      "ui/circle", "ui/white", "icons/bubble"};
    for (const std::string& name : white) {
        Png img = sprite(name);
        ASSERT_GT(img.w, 0) << name;
        for (const Rgba& p : img.px)
            if (p.a > 128) {
                ASSERT_GE(std::min({p.r, p.g, p.b}), 240) << name << " has a non-white pixel";
            }
    }
    // The key keeps a darker lip but stays grey, so any key colour tints it.
    Png key = sprite("ui/key");
    bool darkerBottom = false;
    for (const Rgba& p : key.px) {
        if (p.a == 0) continue;
        ASSERT_LE(std::abs(p.r - p.g) + std::abs(p.g - p.b), 2) << "ui/key is not greyscale";
        if (p.a > 200 && p.r < 225) darkerBottom = true;
    }
    EXPECT_TRUE(darkerBottom) << "ui/key has no darker edge";
    EXPECT_GT(key.at(32, 62).a, 200);
    EXPECT_LT(key.at(32, 62).r, key.at(32, 30).r) << "the lip must be at the bottom";

    Png shadow = sprite("ui/shadow");
    for (const Rgba& p : shadow.px) {
        if (p.a > 0) {
            ASSERT_EQ(p.r + p.g + p.b, 0) << "ui/shadow must be black";
        }
    }
    EXPECT_GT(shadow.at(64, 64).a, shadow.at(64, 20).a);
    EXPECT_GT(shadow.at(64, 20).a, shadow.at(64, 2).a) << "the shadow must fade towards its edge";
}

// A slot's letter is white inside, so the board's tint gives its colour, and wears a dark rim all
// round that stays dark under any tint; the empty slot's bar has a colour of its own.
TEST_F(ArtPipeline, SlotLettersAreWhiteInsideADarkRim) {
    ASSERT_EQ(build.rc, 0) << build.output;
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ27")) {
        const std::string name = "slots/" + std::string(1, c);
        Png img = sprite(name);
        int whiteInside = 0, dark = 0, between = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                const Rgba& p = img.at(x, y);
                if (p.a < 250) continue;
                if (std::min({p.r, p.g, p.b}) >= 240) {
                    ++whiteInside;
                    // No white ink reaches the clear background without the rim between.
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx) {
                            const int sx = x + dx, sy = y + dy;
                            ASSERT_TRUE(sx >= 0 && sy >= 0 && sx < img.w && sy < img.h) << name << " ink at the edge";
                            ASSERT_GT(img.at(sx, sy).a, 200) << name << " white ink without a rim at " << x << "," << y;
                        }
                } else if (std::max({p.r, p.g, p.b}) <= 90) {
                    ++dark;
                } else {
                    ++between;   // the soft edge where the ink meets its rim
                }
            }
        EXPECT_GT(whiteInside, 150) << name;
        EXPECT_GT(dark, 150) << name;
        EXPECT_LT(between, dark) << name << ": the rim is mostly a blur";
    }
    Png empty = sprite("slots/empty");
    int bar = 0;
    for (const Rgba& p : empty.px)
        if (p.a > 200) {
            ++bar;
            ASSERT_LE(std::max({p.r, p.g, p.b}), 120) << "the empty slot's bar must show on a white tray";
        }
    EXPECT_GT(bar, 100);
}

// A control's sprite has a grey rim just inside its edge, darker than its white face.
TEST_F(ArtPipeline, ControlSpritesHaveARimInsideTheEdge) {
    ASSERT_EQ(build.rc, 0) << build.output;
    for (const char* name : {"ui/control", "ui/tile", "ui/round", "ui/key"}) {
        Png img = sprite(name);
        const int x = img.w / 2;
        EXPECT_GE(img.at(x, img.h / 3).r, 240) << name << " face";
        EXPECT_LE(img.at(x, 1).r, 130) << name << " rim at the top";
        EXPECT_LE(img.at(1, img.h / 2).r, 130) << name << " rim on the left";
        EXPECT_GT(img.at(1, img.h / 2).a, 240) << name;
        EXPECT_GE(img.at(8, img.h / 2).r, 200) << name << " the rim is thin";
    }
}

TEST_F(ArtPipeline, KeyFacesAreSlateLettersOnOneBaseline) {
    ASSERT_EQ(build.rc, 0) << build.output;
    const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ27";
    std::map<char, Png> keys;
    for (char c : chars) keys[c] = sprite("keys/" + std::string(1, c));
    for (auto& [c, img] : keys) {
        ASSERT_EQ(img.w, 96) << c;
        for (const Rgba& p : img.px)
            if (p.a > 200) {
                ASSERT_NEAR(p.r, 69, 12) << c;
                ASSERT_NEAR(p.g, 77, 12) << c;
                ASSERT_NEAR(p.b, 78, 12) << c;
            }
        Ink ink = inkOf(img);
        EXPECT_GE(ink.x0, 2) << c << " touches the left edge";
        EXPECT_LE(ink.x1, 93) << c << " touches the right edge";
    }
    // Flat-bottomed characters must end on the same row, or a typed word wobbles.
    const int base = inkOf(keys['H']).y1;
    for (char c : std::string("ABDEFIKLMNPRTXZ27")) EXPECT_NEAR(inkOf(keys[c]).y1, base, 1) << c;
    // Symmetric letters sit in the middle of the key.
    for (char c : std::string("AHIMOTVWXY")) EXPECT_NEAR(inkOf(keys[c]).cx, 48.0, 2.0) << c;
    // The capital band is centred top to bottom.
    Ink h = inkOf(keys['H']);
    EXPECT_NEAR((h.y0 + h.y1 + 1) / 2.0, 48.0, 2.0);
    // Each face shows its own character.
    for (size_t i = 0; i < chars.size(); ++i)
        for (size_t j = i + 1; j < chars.size(); ++j) {
            const Png &a = keys[chars[i]], &b = keys[chars[j]];
            int differing = 0;
            for (size_t k = 0; k < a.px.size(); ++k) differing += std::abs(a.px[k].a - b.px[k].a) > 64;
            EXPECT_GT(differing, 40) << chars[i] << " and " << chars[j] << " look the same";
        }
}

TEST_F(ArtPipeline, SliceBordersLeaveAStretchableMiddle) {
    ASSERT_EQ(build.rc, 0) << build.output;
    std::ifstream in(PICQUIZ_ART_STYLE);
    const json style = json::parse(in);
    ASSERT_TRUE(style.contains("slices"));
    // At each density the game cuts the borders at that many of the variant's pixels, rounded;
    // a fully round shape (a middle of two pixels or fewer) keeps its few middle pixels.
    const std::vector<double> listed = densities(out / "sprites");
    ASSERT_FALSE(listed.empty());
    for (double d : listed) {
        SCOPED_TRACE("density " + std::to_string(d));
        for (const auto& [key, s] : style["slices"].items()) {
            const std::string name = variant(key, d);
            Png img = sprite(name);
            ASSERT_GT(img.w, 0) << name;
            const Png one = sprite(key);
            const auto cut = [d](const json& v) { return static_cast<int>(std::lround(v.get<int>() * d)); };
            int l = cut(s["left"]), t = cut(s["top"]), r = cut(s["right"]), b = cut(s["bottom"]);
            if (const int middle = one.w - s["left"].get<int>() - s["right"].get<int>(); middle <= 2 && d != 1) l = r = (img.w - middle) / 2;
            if (const int middle = one.h - s["top"].get<int>() - s["bottom"].get<int>(); middle <= 2 && d != 1) t = b = (img.h - middle) / 2;
            ASSERT_LE(l + r, img.w - 1) << name << ": borders leave no middle column";
            ASSERT_LE(t + b, img.h - 1) << name << ": borders leave no middle row";
            auto same = [](const Rgba& p, const Rgba& q) {
                return std::abs(p.r - q.r) <= 1 && std::abs(p.g - q.g) <= 1 && std::abs(p.b - q.b) <= 1 &&
                       std::abs(p.a - q.a) <= 1;
            };
            // Stretching repeats the middle columns sideways: they must be alike.
            for (int y = 0; y < img.h; ++y)
                for (int x = l + 1; x < img.w - r; ++x)
                    ASSERT_TRUE(same(img.at(x, y), img.at(l, y))) << name << ": column " << x << " row " << y;
            for (int x = 0; x < img.w; ++x)
                for (int y = t + 1; y < img.h - b; ++y)
                    ASSERT_TRUE(same(img.at(x, y), img.at(x, t))) << name << ": row " << y << " column " << x;
        }
    }
}

TEST_F(ArtPipeline, PicturesFollowTheirComposition) {
    ASSERT_EQ(build.rc, 0) << build.output;
    Png apple = sprite("pictures/p0_0");
    ASSERT_EQ(apple.w, 420);
    Ink a = inkOf(apple);
    EXPECT_NEAR(a.cx, 0.25 * 420, 12);
    EXPECT_NEAR(a.cy, 0.30 * 420, 12);
    // size is the emoji's width; the drawn apple fills most of its square.
    EXPECT_LE(a.x1 - a.x0, 0.30 * 420 * 1.05);
    EXPECT_GE(a.x1 - a.x0, 0.30 * 420 * 0.6);
    EXPECT_EQ(apple.at(419, 419).a, 0) << "the background must stay transparent";
    EXPECT_EQ(apple.at(0, 0).a, 0);

    Png pear = sprite("pictures/p0_1");
    Ink p = inkOf(pear);
    EXPECT_NEAR(p.cx, 0.75 * 420, 16);
    EXPECT_NEAR(p.cy, 0.70 * 420, 16);
    EXPECT_EQ(pear.at(0, 0).a, 0);

    // Without a "picture" field the name follows the pack and level.
    Png flag = sprite("pictures/p1_0");
    ASSERT_EQ(flag.w, 420) << "pictures/p1_0 missing";
    Ink f = inkOf(flag);
    EXPECT_GE(f.x1 - f.x0, 0.8 * 420 * 0.8) << "the flag is too small";
    // Colour emoji must keep their colours.
    bool coloured = false;
    for (const Rgba& q : flag.px) coloured |= q.a > 200 && q.r > 150 && q.b < 100;  // the red cross
    EXPECT_TRUE(coloured);
}

TEST_F(ArtPipeline, AnEmojiTheFontLacksFailsNamingLevelAndEmoji) {
    ASSERT_EQ(build.rc, 0) << build.output;
    // The other accepted shape, {"packs": [...]}.
    const char* bad = R"({"packs":[{"levels":[
        {"trueAnswer":"OK","composition":[{"emoji":"🍎","x":0.5,"y":0.5,"size":0.5}]},
        {"trueAnswer":"NOPE","picture":"pictures/p0_1","composition":[{"emoji":"🍎","x":0.5,"y":0.5,"size":0.5},
                                                     {"emoji":"􏿽","x":0.5,"y":0.5,"size":0.5}]}]}]})";
    writeFile(root / "bad.json", bad);
    const fs::path badOut = root / "bad_out";
    ToolRun r = runTool("build --out '" + badOut.string() + "' --catalogue '" + (root / "bad.json").string() +
                    "' --style '" PICQUIZ_ART_STYLE "' --icons '" PICQUIZ_ART_ICONS "'");
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.output.find("p0_1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\U0010FFFD"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(badOut / "sprites" / "pictures" / "p0_0.png")) << "nothing is written on failure";
}

// The web app's icons: each recipe at each of its sizes, the maskable one filling its square with
// its picture inside the circle that every mask keeps.
TEST_F(ArtPipeline, AppIconsComeInEverySizeAndTheMaskableOneKeepsToItsSafeZone) {
    const fs::path icons = root / "app_icons";
    ToolRun r = runTool("app-icons --out '" + icons.string() + "' --icons '" PICQUIZ_WEB_APP_ICONS "' --style '" PICQUIZ_ART_STYLE "'");
    ASSERT_EQ(r.rc, 0) << r.output;
    const json recipes = json::parse(std::ifstream(PICQUIZ_WEB_APP_ICONS));
    ASSERT_TRUE(recipes.at("icons").contains("maskable"));
    for (const auto& [name, recipe] : recipes.at("icons").items()) {
        for (const json& size : recipe.at("sizes")) {
            const int px = size.get<int>();
            const Png img = readPng(icons / (name + "-" + std::to_string(px) + ".png"));
            ASSERT_EQ(img.w, px) << name << " " << px;
            ASSERT_EQ(img.h, px) << name << " " << px;
            // The small sizes are the large picture filtered down: the middle is no blank.
            const Ink ink = inkOf(img);
            EXPECT_NEAR(ink.cx, px / 2.0, px * 0.05) << name << " " << px;
            EXPECT_NEAR(ink.cy, px / 2.0, px * 0.05) << name << " " << px;
        }
    }
    const Png mask = readPng(icons / "maskable-512.png");
    ASSERT_EQ(mask.w, 512);
    // Outside the safe circle (radius 40 % of the side) only the background shows: opaque, and
    // the same colour all along each row, since its gradient runs from top to bottom.
    int checked = 0;
    for (int y = 0; y < 512; ++y) {
        const Rgba first = mask.at(0, y);
        for (int x = 0; x < 512; ++x) {
            const double dx = x + 0.5 - 256, dy = y + 0.5 - 256;
            if (dx * dx + dy * dy <= 204.8 * 204.8) continue;
            const Rgba p = mask.at(x, y);
            ASSERT_EQ(p.a, 255) << "maskable icon not opaque at " << x << "," << y;
            ASSERT_LE(std::abs(p.r - first.r) + std::abs(p.g - first.g) + std::abs(p.b - first.b), 3)
                << "something of the picture outside the safe zone at " << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 512 * 512 * 2 / 5);
    // The plain icon is a rounded square: its corners stay transparent for the launcher's backdrop.
    const Png plain = readPng(icons / "icon-512.png");
    ASSERT_EQ(plain.w, 512);
    EXPECT_EQ(plain.at(2, 2).a, 0);
    EXPECT_EQ(plain.at(256, 256).a, 255);
}

TEST_F(ArtPipeline, AnAppIconSizeLargerThanItsRecipeFailsNamingTheIcon) {
    writeFile(root / "big.json", R"({"icons":{"tiny":{"size":[64,64],"sizes":[64,128],
        "layers":[{"shape":"circle","at":[32,32],"r":30,"fill":"primary"}]}}})");
    const fs::path bigOut = root / "big_out";
    ToolRun r = runTool("app-icons --out '" + bigOut.string() + "' --icons '" + (root / "big.json").string() +
                        "' --style '" PICQUIZ_ART_STYLE "'");
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.output.find("\"tiny\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("128"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(bigOut / "tiny-64.png")) << "nothing is written on failure";
}

struct Wav {
    bool ok = false;
    std::string why;
    int channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }

Wav readWav(const fs::path& path) {
    Wav w;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 44) return w.why = "too short", w;
    if (std::string(d.begin(), d.begin() + 4) != "RIFF" || std::string(d.begin() + 8, d.begin() + 12) != "WAVE")
        return w.why = "not RIFF/WAVE", w;
    if (le32(d, 4) != d.size() - 8) return w.why = "RIFF size does not match the file", w;
    bool fmt = false;
    for (size_t at = 12; at + 8 <= d.size();) {
        std::string id(d.begin() + at, d.begin() + at + 4);
        uint32_t len = le32(d, at + 4);
        if (at + 8 + len > d.size()) return w.why = "chunk " + id + " runs past the end", w;
        if (id == "fmt ") {
            if (le16(d, at + 8) != 1) return w.why = "not PCM", w;
            w.channels = le16(d, at + 10);
            w.rate = static_cast<int>(le32(d, at + 12));
            w.bits = le16(d, at + 22);
            if (le32(d, at + 16) != static_cast<uint32_t>(w.rate * w.channels * w.bits / 8))
                return w.why = "byte rate is wrong", w;
            if (le16(d, at + 20) != w.channels * w.bits / 8) return w.why = "block align is wrong", w;
            fmt = true;
        } else if (id == "data") {
            if (!fmt) return w.why = "data before fmt", w;
            if (len % 2) return w.why = "odd data size", w;
            for (uint32_t i = 0; i < len; i += 2) w.samples.push_back(static_cast<int16_t>(le16(d, at + 8 + i)));
            w.ok = true;
        }
        at += 8 + len + (len & 1);
    }
    if (!w.ok) w.why = "no data chunk";
    return w;
}

TEST_F(ArtPipeline, SoundsAreShortCleanPcm) {
    ASSERT_EQ(build.rc, 0) << build.output;
    struct Expect {
        const char* name;
        double minSec, maxSec;
    };
    for (const Expect& e : {Expect{"click", 0.02, 0.12}, Expect{"delete", 0.02, 0.15}, Expect{"wrong", 0.2, 0.45},
                            Expect{"right", 0.4, 0.9}, Expect{"hint", 0.25, 0.9}}) {
        Wav w = readWav(out / "sounds" / (std::string(e.name) + ".wav"));
        ASSERT_TRUE(w.ok) << e.name << ": " << w.why;
        EXPECT_EQ(w.channels, 1) << e.name;
        EXPECT_EQ(w.rate, 44100) << e.name;
        EXPECT_EQ(w.bits, 16) << e.name;
        const double secs = static_cast<double>(w.samples.size()) / 44100;
        EXPECT_GE(secs, e.minSec) << e.name;
        EXPECT_LE(secs, e.maxSec) << e.name;
        int peak = 0;
        double sum = 0;
        for (int16_t s : w.samples) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            sum += s;
        }
        EXPECT_LT(peak, 0.95 * 32767) << e.name << " is too close to clipping";
        EXPECT_GT(peak, 0.1 * 32767) << e.name << " is nearly silent";
        EXPECT_LT(std::fabs(sum / w.samples.size()), 0.01 * 32767) << e.name << " carries DC";
        // Starting or stopping away from zero is heard as a click.
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_LT(std::abs(w.samples[i]), 0.01 * 32767) << e.name << " starts abruptly";
            EXPECT_LT(std::abs(w.samples[w.samples.size() - 1 - i]), 0.01 * 32767) << e.name << " stops abruptly";
        }
    }
}

TEST_F(ArtPipeline, ReviewSheetsRender) {
    ASSERT_EQ(build.rc, 0) << build.output;
    const fs::path contact = root / "contact.png", sheet = root / "sheet.png";
    ToolRun c = runTool("contact-sheet '" + (root / "levels.json").string() + "' '" + (out / "sprites").string() +
                    "' '" + contact.string() + "' --style '" PICQUIZ_ART_STYLE "'");
    ASSERT_EQ(c.rc, 0) << c.output;
    ToolRun a = runTool("art-sheet '" + (out / "sprites").string() + "' '" + sheet.string() +
                    "' --style '" PICQUIZ_ART_STYLE "'");
    ASSERT_EQ(a.rc, 0) << a.output;
    Png cs = readPng(contact), as = readPng(sheet);
    EXPECT_GT(cs.w, 400);
    EXPECT_GT(as.h, 800);
}

// The most opaque pixel of a picture's outermost ring: anything drawn there ran into the frame's
// edge, where the sprite ends and the emoji is cut off against the card.
int edgeAlpha(const Png& p) {
    int most = 0;
    for (int i = 0; i < p.w; ++i)
        most = std::max({most, p.at(i, 0).a, p.at(i, p.h - 1).a});
    for (int j = 0; j < p.h; ++j)
        most = std::max({most, p.at(0, j).a, p.at(p.w - 1, j).a});
    return most;
}

// Every picture of the shipped catalogue keeps clear of its frame's edge. The measure is shown
// to bite on a red square hung over the left edge, drawn in the same run as a seventeenth pack.
TEST_F(ArtPipeline, NoShippedPictureIsCutAtTheFrame) {
    std::ifstream in(PICQUIZ_CATALOGUE);
    json catalogue = json::parse(in);
    ASSERT_TRUE(catalogue.is_array());
    const size_t packs = catalogue.size();
    catalogue.push_back({{"levels", json::array({{{"trueAnswer", "EDGE"},
                                                   {"composition", json::array({{{"emoji", "🟥"},
                                                                                 {"x", 0.1},
                                                                                 {"y", 0.5},
                                                                                 {"size", 0.4}}})}}})}});
    const fs::path shipped = root / "shipped";
    writeFile(root / "shipped.json", catalogue.dump());
    ToolRun r = runTool("build --out '" + shipped.string() + "' --catalogue '" + (root / "shipped.json").string() +
                        "' --style '" PICQUIZ_ART_STYLE "' --icons '" PICQUIZ_ART_ICONS "'");
    ASSERT_EQ(r.rc, 0) << r.output;
    const std::string cut = "p" + std::to_string(packs) + "_0";
    int pictures = 0;
    for (const auto& e : fs::directory_iterator(shipped / "sprites" / "pictures")) {
        const Png p = readPng(e.path());
        ASSERT_GT(p.w, 0) << e.path();
        // Every density's picture, the square's among them.
        const std::string stem = e.path().stem().string();
        if (stem.substr(0, stem.find('@')) == cut) {
            EXPECT_GT(edgeAlpha(p), 200) << "the square over the edge";
            continue;
        }
        ++pictures;
        EXPECT_LT(edgeAlpha(p), 8) << e.path().filename() << " is cut at its frame";
    }
    EXPECT_EQ(pictures, static_cast<int>(packs * 4 * densities(shipped / "sprites", "pictures").size()));
}

// One pixel of the sheet is one point of the phone: a card of the play screen's 456 units on its
// 720-unit width becomes 228 pixels for a 360-point phone and 456 for a 720-point one. The blind
// sheet labels by grid number, takes only the levels asked for, and bad options stop the tool.
TEST_F(ArtPipeline, ContactSheetDrawsCardsAtPhoneSize) {
    ASSERT_EQ(build.rc, 0) << build.output;
    struct Case {
        std::string options;
        int columns, shown, phone;
        bool answers;
        bool pear = false;   // the first card is the pear, in the bottom right, not the apple
    };
    const std::vector<Case> cases = {
        {"--phone-width 360 --columns 2", 2, 3, 360, true},
        {"--phone-width 720 --columns 2", 2, 3, 720, true},
        {"--phone-width 360 --columns 4 --labels numbers", 4, 3, 360, false},
        {"--phone-width 360 --columns 1 --labels numbers --first 1 --count 1", 1, 1, 360, false, true},
    };
    for (const Case& k : cases) {
        const fs::path png = root / "phone.png";
        fs::remove(png);
        ToolRun r = runTool("contact-sheet '" + (root / "levels.json").string() + "' '" + (out / "sprites").string() +
                            "' '" + png.string() + "' --style '" PICQUIZ_ART_STYLE "' " + k.options);
        ASSERT_EQ(r.rc, 0) << k.options << ": " << r.output;
        const Png p = readPng(png);
        ASSERT_GT(p.w, 0) << k.options;
        const int card = static_cast<int>(std::lround(456.0 * k.phone / 720));
        const int cellW = card + 24, cellH = card + (k.answers ? 72 : 48);
        const int rows = (k.shown + k.columns - 1) / k.columns;
        EXPECT_EQ(p.w, k.columns * cellW + 48) << k.options;
        EXPECT_EQ(p.h, rows * cellH + 48) << k.options;
        // The first card's white face, down a column a sixth of the way in from one side (past
        // the rounded corner, on the side away from its fruit): as tall as the card.
        const int x = 24 + 12 + (k.pear ? card / 6 : card * 5 / 6);
        int top = 0;
        while (top < p.h && !(p.at(x, top).r > 250 && p.at(x, top).g > 250 && p.at(x, top).b > 250)) ++top;
        int bottom = top;
        while (bottom < p.h && p.at(x, bottom).r > 230 && p.at(x, bottom).g > 230 && p.at(x, bottom).b > 230)
            ++bottom;
        EXPECT_NEAR(bottom - top, card, 3) << k.options;
    }
    for (const char* bad : {"--labels names", "--phone-width 12", "--columns 0", "--count x"}) {
        ToolRun r = runTool("contact-sheet '" + (root / "levels.json").string() + "' '" + (out / "sprites").string() +
                            "' '" + (root / "bad.png").string() + "' --style '" PICQUIZ_ART_STYLE "' " + bad);
        EXPECT_NE(r.rc, 0) << bad;
        const std::string option = std::string(bad).substr(2, std::string(bad).find(' ') - 2);
        EXPECT_NE(r.output.find(option), std::string::npos) << bad << ": " << r.output;
    }
}

}  // namespace
