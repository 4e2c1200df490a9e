// The game on the screens that players have: phones of 16:9, 19.5:9 and 20:9, a tablet either
// way up and a landscape desktop, each with the unsafe margins its notch and bars make. For each,
// the play screen, the level grid and the settings popup: the screen filled to its edges, every
// button inside it and clear of its unsafe margins, keys and bar buttons big enough for a finger,
// and no seam through a sliced sprite. PICQUIZ_KEEP_SCREENSHOTS=DIR keeps the pictures.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct ScreenCase {
    const char* name;
    int w, h;
    float ratio;                      // pixels to a CSS pixel
    float top, right, bottom, left;   // unsafe margins, pixels
};

// The status bar, a notch or camera hole, the gesture bar: their usual sizes on such devices.
const ScreenCase kScreens[] = {
    {"480x800", 480, 800, 1.5f, 36, 0, 0, 0},           {"720x1280", 720, 1280, 2, 48, 0, 0, 0},
    {"1080x1920", 1080, 1920, 3, 72, 0, 0, 0},          {"1080x2400", 1080, 2400, 3, 96, 0, 48, 0},
    {"1440x3200", 1440, 3200, 4, 136, 0, 64, 0},        {"1536x2048", 1536, 2048, 2, 48, 0, 40, 0},
    {"2048x1536", 2048, 1536, 2, 48, 0, 40, 0},         {"1600x900", 1600, 900, 1, 0, 0, 0, 0},
};

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // y up from the bottom, as the dump's rectangles count.
    const unsigned char* At(int x, int yUp) const { return &rgb[(static_cast<std::size_t>(h - 1 - yUp) * w + x) * 3]; }
};

Picture Load(const std::string& file) {
    Picture p;
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) return p;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(raw);
    p.w = s->w;
    p.h = s->h;
    p.rgb.resize(static_cast<std::size_t>(p.w) * p.h * 3);
    for (int y = 0; y < p.h; ++y) std::copy_n(static_cast<const unsigned char*>(s->pixels) + y * s->pitch, p.w * 3, &p.rgb[static_cast<std::size_t>(y) * p.w * 3]);
    SDL_FreeSurface(s);
    return p;
}

// Pure black is what the renderer clears to: the scene itself never paints it at an edge.
int BlackAtEdges(const Picture& p) {
    int black = 0;
    auto check = [&](int x, int y) {
        const unsigned char* c = p.At(x, y);
        black += c[0] == 0 && c[1] == 0 && c[2] == 0;
    };
    for (int x = 0; x < p.w; ++x)
        for (int y : {0, 1, p.h - 2, p.h - 1}) check(x, y);
    for (int y = 0; y < p.h; ++y)
        for (int x : {0, 1, p.w - 2, p.w - 1}) check(x, y);
    return black;
}

struct Box {
    double left, bottom, width, height;
};
Box RectOf(const nlohmann::json& node) {
    const auto& r = node["rect"];
    return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
}

// The largest step between neighbouring pixels along a line inside a sliced sprite: a seam is a
// line of what lies behind, a step both ways of at least the sprite's contrast with it.
int LargestStep(const Picture& p, int x0, int y0, int x1, int y1) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    int largest = 0;
    for (int i = 0; i + 1 <= n; ++i) {
        const unsigned char* a = p.At(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n);
        const unsigned char* b = p.At(x0 + (x1 - x0) * (i + 1) / n, y0 + (y1 - y0) * (i + 1) / n);
        for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
    }
    return largest;
}

class Screens : public ::testing::TestWithParam<ScreenCase> {};

std::string ScreenCommand(const ScreenCase& s) {
    char line[128];
    std::snprintf(line, sizeof line, "screen %dx%d@%g %g,%g,%g,%g", s.w, s.h, s.ratio, s.top, s.right, s.bottom, s.left);
    return line;
}

}  // namespace

TEST_P(Screens, FillTheScreenKeepButtonsSafeAndFingerSizedWithoutSeams) {
    const ScreenCase& s = GetParam();
    auto g = StartScene();
    ASSERT_TRUE(g->game) << g->error;
    TempDir dir;
    ASSERT_EQ(g->Run(ScreenCommand(s) + "\nwait 1.5"), "");
    const bool portrait = s.w <= s.h;
    const char* keep = std::getenv("PICQUIZ_KEEP_SCREENSHOTS");
    const struct {
        const char* name;
        const char* steps;   // from the play screen
    } states[] = {
        {"play", ""},
        {"grid", "press Decor_Controller.LevelsButton\nwait 0.6"},
        {"settings", "press Decor_Controller.SettingsButton\nwait 0.6"},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(std::string(s.name) + " " + state.name);
        ASSERT_EQ(g->Run(state.steps), "");
        const std::string file = dir.File(std::string(state.name) + ".png");
        ASSERT_EQ(g->Run("screenshot " + file), "");
        const Picture p = Load(file);
        ASSERT_EQ(p.w, s.w);
        ASSERT_EQ(p.h, s.h);
        if (keep) std::filesystem::copy_file(file, std::string(keep) + "/" + s.name + "_" + state.name + ".png", std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(BlackAtEdges(p), 0) << "a bar the scene does not draw at an edge";

        // Every shown button and scroll view inside the screen, clear of its unsafe margins;
        // a dimmer that covers the whole screen is meant to reach into them. The cards of the
        // grid are clipped by their scroll view, which is checked in their stead.
        const nlohmann::json nodes = g->Dump()["nodes"];
        int checked = 0;
        for (const auto& [path, n] : nodes.items()) {
            if (!n["shown"].get<bool>() || (!n.contains("interactable") && path != "Levels/Scroll")) continue;
            if (path.rfind("Levels/Scroll/Content/", 0) == 0) continue;
            const Box r = RectOf(n);
            if (r.width >= s.w && r.height >= s.h) continue;
            ++checked;
            EXPECT_GE(r.left, s.left - 0.5) << path;
            EXPECT_LE(r.left + r.width, s.w - s.right + 0.5) << path;
            EXPECT_GE(r.bottom, s.bottom - 0.5) << path;
            EXPECT_LE(r.bottom + r.height, s.h - s.top + 0.5) << path;
        }
        EXPECT_GE(checked, 5);
    }

    // Finger sizes on a phone held upright, 360 CSS pixels wide or more. Ten keys a row on 360
    // CSS pixels leave 36 each, gaps included: a key is as tall as a finger and as wide as the
    // row allows; the bar's buttons are a finger's size both ways.
    ASSERT_EQ(g->Run("press Decor_Controller.GameplayButton\nwait 0.6"), "");
    const nlohmann::json nodes = g->Dump()["nodes"];
    const double css = s.w / s.ratio;
    if (portrait && css >= 359.5 && css < 600) {
        for (int k = 0; k < 20; ++k) {
            const Box r = RectOf(nodes["Gameplay/PlayArea/Keyboard/Keys/Key (" + std::to_string(k) + ")"]);
            EXPECT_GE(r.height / s.ratio, 44) << "key " << k;
            EXPECT_GE(r.width / s.ratio, 0.85 * css / 10) << "key " << k;
        }
        for (const char* b : {"Bar/Settings Button", "Bar/Levels Button", "Bar/Gameplay Button", "Bar/Hint Button"}) {
            const Box r = RectOf(nodes[b]);
            EXPECT_GE(r.width / s.ratio, 44) << b;
            EXPECT_GE(r.height / s.ratio, 44) << b;
        }
    }

    // No seam through a sliced sprite: along a key above its letter, down its side, and along the
    // answer tray above its slots, every step between pixels is one the sprite itself makes.
    const std::string file = dir.File("seams.png");
    ASSERT_EQ(g->Run("screenshot " + file), "");
    const Picture p = Load(file);
    for (int k : {0, 7, 13}) {
        const Box r = RectOf(nodes["Gameplay/PlayArea/Keyboard/Keys/Key (" + std::to_string(k) + ")"]);
        // Clear of the key's rim and rounded corners, of its lip along the bottom and of its
        // letter; across both upright edges of its slices, and down across both level ones.
        const int l = static_cast<int>(std::ceil(r.left + r.width * 0.15)), rr = static_cast<int>(r.left + r.width * 0.85);
        const int top = static_cast<int>(r.bottom + r.height * 0.88), bottom = static_cast<int>(std::ceil(r.bottom + r.height * 0.125));
        const int cx = static_cast<int>(r.left + r.width * 0.12);
        EXPECT_LE(LargestStep(p, l, top, rr, top), 12) << "across key " << k;
        EXPECT_LE(LargestStep(p, cx, bottom, cx, static_cast<int>(r.bottom + r.height * 0.9)), 12) << "down key " << k;
    }
    const Box tray = RectOf(nodes["Gameplay/PlayArea/Answer/Tray"]);
    const Box slot = RectOf(nodes["Gameplay/PlayArea/Answer/Row1/Slot (0)"]);
    const int above = static_cast<int>((slot.bottom + slot.height + tray.bottom + tray.height) / 2);
    EXPECT_LE(LargestStep(p, static_cast<int>(tray.left + tray.width * 0.1), above, static_cast<int>(tray.left + tray.width * 0.9), above), 12)
        << "along the tray";
}

INSTANTIATE_TEST_SUITE_P(Table, Screens, ::testing::ValuesIn(kScreens), [](const auto& info) { return std::string("s") + info.param.name; });

// The driver's screen command: what is not a screen is refused with a message, and the game
// stays on the screen it had; a screen twice the design's doubles every rectangle of the dump.
TEST(ScreenCommand, RefusesWhatIsNotAScreenAndKeepsTheOneBefore) {
    auto g = StartScene();
    ASSERT_TRUE(g->game) << g->error;
    const nlohmann::json before = g->Node("Bar/Gameplay Button")["rect"];
    for (const char* bad : {"screen 720", "screen 720x", "screen 720x1280x", "screen 720x1280@", "screen 720x1280@0", "screen 10x10",
                            "screen 9000x100", "screen 720x1280 1,2,3", "screen 720x1280 -1,0,0,0", "screen 720x1280 0,0,1280,0",
                            "screen 720x1280@2 0,0,0,0 extra"}) {
        EXPECT_NE(g->Run(bad), "") << bad;
        EXPECT_EQ(g->Node("Bar/Gameplay Button")["rect"], before) << bad;
    }
    ASSERT_EQ(g->Run("screen 1440x2560@2"), "");
    const nlohmann::json twice = g->Node("Bar/Gameplay Button")["rect"];
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(twice[i].get<double>(), 2 * before[i].get<double>(), 1e-3) << i;
}
