// The launch screen: read from its file (or a clear message naming the file and the fault), drawn
// fitted into the window, and, as shipped, the same colours where the play screen's first frame
// has its background and its panels, so that the change from it to the game is not a flash.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <string>

#include "render/launch_screen.h"
#include "support/test_support.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

Rgb At(SDL_Surface* s, int x, int y) {
    Uint32 pixel = 0;
    SDL_LockSurface(s);
    std::memcpy(&pixel, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(pixel, s->format, &r, &g, &b);
    return {r, g, b};
}

// A launch screen drawn on a software surface of the given size.
struct Drawn {
    SDL_Surface* surface = nullptr;
    Drawn(const LaunchScreen& screen, int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* target = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (target) {
            DrawLaunchScreen(target, screen);
            SDL_RenderFlush(target);
            SDL_DestroyRenderer(target);
        }
    }
    ~Drawn() { SDL_FreeSurface(surface); }
};

std::string Write(const TempDir& dir, const std::string& text) {
    const std::string file = dir.File("launch.json");
    std::ofstream(file) << text;
    return file;
}

TEST(LaunchScreen, ShippedOneMatchesTheFirstFrameWhereItShowsBackgroundAndPanels) {
    LaunchScreen launch;
    ASSERT_EQ(LoadLaunchScreen(AssetsDir() + "/scene/launch.json", launch), "");
    ASSERT_FALSE(launch.panels.empty());
    Drawn drawn(launch, 720, 1280);
    ASSERT_NE(drawn.surface, nullptr) << SDL_GetError();

    TempDir dir;
    auto t = StartScene();
    ASSERT_TRUE(t->game) << t->error;
    const std::string shot = dir.File("first.png");
    ASSERT_EQ(t->Run("screenshot " + shot), "");
    SDL_Surface* first = IMG_Load(shot.c_str());
    ASSERT_NE(first, nullptr) << IMG_GetError();
    ASSERT_EQ(first->w, 720);
    ASSERT_EQ(first->h, 1280);
    // Points the first frame shows flat: the background beside the card and between the hint
    // buttons, inside the card and a hint button (clear of their pictures), the bar's white.
    const struct { int x, y; } points[] = {{40, 300}, {680, 650}, {180, 830}, {150, 540}, {30, 860}, {600, 1140}};
    for (const auto& p : points) EXPECT_EQ(At(drawn.surface, p.x, p.y), At(first, p.x, p.y)) << "at " << p.x << ", " << p.y;
    // And it is not one flat colour: the card stands out from the background.
    EXPECT_NE(At(drawn.surface, 360, 140), At(drawn.surface, 40, 300));
    SDL_FreeSurface(first);
}

TEST(LaunchScreen, FitsTheDesignWholeAndCentredWithTheBackgroundInTheMargins) {
    LaunchScreen s;
    s.width = 100;
    s.height = 200;
    s.background = {0, 0, 1, 1};
    s.panels.push_back({SDL_FRect{0, 0, 50, 100}, Color{1, 0, 0, 1}});
    // Twice the design's height and three times its width: scale 2, a margin of 100 each side.
    Drawn wide(s, 400, 400);
    ASSERT_NE(wide.surface, nullptr) << SDL_GetError();
    EXPECT_EQ(At(wide.surface, 50, 10), (Rgb{0, 0, 255}));     // the margin
    EXPECT_EQ(At(wide.surface, 100, 0), (Rgb{255, 0, 0}));     // the panel's top left
    EXPECT_EQ(At(wide.surface, 199, 199), (Rgb{255, 0, 0}));   // its bottom right, at scale 2
    EXPECT_EQ(At(wide.surface, 200, 100), (Rgb{0, 0, 255}));   // just past it
    EXPECT_EQ(At(wide.surface, 100, 200), (Rgb{0, 0, 255}));
    // Narrower: scale 1/2, the design 50 × 100 from 150 down; the panel 25 × 50 at its top left.
    Drawn tall(s, 50, 400);
    ASSERT_NE(tall.surface, nullptr) << SDL_GetError();
    EXPECT_EQ(At(tall.surface, 10, 160), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(tall.surface, 10, 140), (Rgb{0, 0, 255}));   // above the design
    EXPECT_EQ(At(tall.surface, 30, 160), (Rgb{0, 0, 255}));   // right of the panel
    EXPECT_EQ(At(tall.surface, 10, 210), (Rgb{0, 0, 255}));   // below it
}

struct BadCase {
    const char* name;
    const char* text;     // the file's text, or null for no file at all
    const char* names;    // what the message must say
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadLaunchFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLaunchFile, NamesTheFileAndTheFaultAndKeepsWhatItHad) {
    const BadCase c = GetParam();
    TempDir dir;
    const std::string file = c.text ? Write(dir, c.text) : dir.File("absent.json");
    LaunchScreen s;
    s.background = {0.5f, 0.5f, 0.5f, 1};
    const std::string error = LoadLaunchScreen(file, s);
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
    EXPECT_EQ(s.background, (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(s.panels.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadLaunchFile,
    ::testing::Values(BadCase{"Missing", nullptr, "cannot open"}, BadCase{"NotJson", "{\"background\": [1, 1,", "not a JSON object"},
                      BadCase{"NoBackground", "{\"panels\": []}", "\"background\""},
                      BadCase{"BackgroundNotAColour", "{\"background\": [1, 1]}", "\"background\""},
                      BadCase{"SizeZero", "{\"size\": [0, 1280], \"background\": [1, 1, 1, 1]}", "\"size\""},
                      BadCase{"PanelsNotAList", "{\"background\": [1, 1, 1, 1], \"panels\": {}}", "\"panels\""},
                      BadCase{"RectShort", "{\"background\": [1, 1, 1, 1], \"panels\": [{\"rect\": [1, 2, 3], \"color\": [1, 1, 1, 1]}]}",
                              "panels[0]: \"rect\""},
                      BadCase{"RectNegative",
                              "{\"background\": [1, 1, 1, 1], \"panels\": [{\"rect\": [0, 0, 1, 1], \"color\": [1, 1, 1, 1]}, "
                              "{\"rect\": [0, 0, -5, 1], \"color\": [1, 1, 1, 1]}]}",
                              "panels[1]: a rectangle's width and height cannot be negative"},
                      BadCase{"NoColour", "{\"background\": [1, 1, 1, 1], \"panels\": [{\"rect\": [0, 0, 1, 1]}]}", "panels[0]: \"color\""}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
