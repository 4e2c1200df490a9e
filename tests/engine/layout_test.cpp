// The layout: where each kind of anchor puts a node on screens of other shapes than the design's,
// with and without unsafe margins, and that positions and tweens keep their values through it.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "core/input.h"
#include "core/layout.h"
#include "core/node.h"

namespace {

// A small scene: each child of the root shows one kind of anchor, on the 720 × 1280 design.
struct Scene {
    Node root{""};
    Node& Add(const std::string& name, float x, float y, float w, float h, Anchor a) {
        auto n = std::make_unique<Node>(name);
        n->position = {x, y};
        n->width = w;
        n->height = h;
        n->designSize = {w, h};
        n->anchor = a;
        return root.AddChild(std::move(n));
    }
    Scene() {
        root.width = kDesignWidth;
        root.height = kDesignHeight;
        Add("Centre", 10, 20, 100, 50, {});
        Add("Top", 0, 600, 200, 50, {{0.5f, 1}, {0.5f, 1}, false, false, false});
        Add("SafeTop", 0, 600, 200, 50, {{0.5f, 1}, {0.5f, 1}, true, false, false});
        Add("SafeBottom", 0, -565, 720, 150, {{0, 0}, {1, 0}, true, false, false});
        Add("Right", 167, 0, 720, 600, {{1, 0.5f}, {1, 0.5f}, false, false, false});
        Add("Stretch", 0, 0, 700, 1200, {{0, 0}, {1, 1}, false, false, false});
        Node& fit = Add("Fit", 0, 75, 720, 1130, {{0.5f, 0.5f}, {0.5f, 0.5f}, true, true, false});
        auto inner = std::make_unique<Node>("Inner");
        inner->position = {0, 520};
        inner->width = 320;
        inner->height = 60;
        inner->designSize = {320, 60};
        inner->anchor = {{0.5f, 1}, {0.5f, 1}, false, false, false};
        fit.AddChild(std::move(inner));
        Add("Bleed", 0, 0, 720, 1280, {{0, 0}, {1, 1}, false, false, true});
    }
};

struct Case {
    const char* what;
    DeviceScreen screen;
    const char* node;
    Rect expected;   // canvas units from the canvas's bottom left
};

const Case kCases[] = {
    // On the design screen nothing moves.
    {"design: centred", {720, 1280, 1, {}}, "Centre", {320, 635, 100, 50}},
    {"design: top", {720, 1280, 1, {}}, "Top", {260, 1215, 200, 50}},
    {"design: stretch", {720, 1280, 1, {}}, "Stretch", {10, 40, 700, 1200}},
    {"design: fit", {720, 1280, 1, {}}, "Fit", {0, 150, 720, 1130}},
    // A 20:9 phone: 720 units wide, 1600 tall.
    {"tall: centred stays in the middle", {1080, 2400, 3, {}}, "Centre", {320, 795, 100, 50}},
    {"tall: top keeps its gap to the top", {1080, 2400, 3, {}}, "Top", {260, 1535, 200, 50}},
    {"tall: stretch keeps its margins", {1080, 2400, 3, {}}, "Stretch", {10, 40, 700, 1520}},
    {"tall: fit fills the room above the bar", {1080, 2400, 3, {}}, "Fit", {0, 150, 720, 1450}},
    {"tall: a child of the fit keeps to its top", {1080, 2400, 3, {}}, "Fit/Inner", {200, 1525, 320, 60}},
    // The same phone with a notch of 96 and a gesture bar of 48 pixels: 64 and 32 units.
    {"notch: top ignores it", {1080, 2400, 3, {96, 0, 48, 0}}, "Top", {260, 1535, 200, 50}},
    {"notch: a safe top keeps below it", {1080, 2400, 3, {96, 0, 48, 0}}, "SafeTop", {260, 1471, 200, 50}},
    {"notch: a safe bottom keeps above the gesture bar", {1080, 2400, 3, {96, 0, 48, 0}}, "SafeBottom", {0, 32, 720, 150}},
    {"notch: fit fills the room between", {1080, 2400, 3, {96, 0, 48, 0}}, "Fit", {0, 182, 720, 1354}},
    // A 4:3 tablet upright: 960 units wide, 1280 tall.
    {"tablet: right keeps its gap to the right", {1536, 2048, 2, {}}, "Right", {407, 340, 720, 600}},
    {"tablet: stretch grows across", {1536, 2048, 2, {}}, "Stretch", {10, 40, 940, 1200}},
    {"tablet: fit keeps its proportions", {1536, 2048, 2, {}}, "Fit", {0, 150, 960, 1130}},
    // A 16:9 phone with a status bar of 100 pixels: the room is shorter than the design.
    {"short: fit scales down to the room", {720, 1280, 2, {100, 0, 0, 0}}, "Fit", {0, 150, 720, 1030}},
    // A landscape desktop: a 720 × 1280 column in the middle; only the bleed covers the sides.
    {"landscape: the column is the design", {1600, 900, 1, {}}, "Stretch", {10, 40, 700, 1200}},
    {"landscape: the bleed covers the whole screen", {1600, 900, 1, {}}, "Bleed", {-(1600 * 1280.0f / 900 - 720) / 2, 0, 1600 * 1280.0f / 900, 1280}},
};

class LayoutAnchors : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(LayoutAnchors, PlaceTheNodeWhereItsAnchorsSay) {
    const Case& c = GetParam();
    Scene s;
    LayOut(s.root, c.screen);
    const Rect r = Input::ScreenRect(s.root.Get(c.node));
    EXPECT_NEAR(r.left, c.expected.left, 0.5f);
    EXPECT_NEAR(r.bottom, c.expected.bottom, 0.5f);
    EXPECT_NEAR(r.width, c.expected.width, 0.5f);
    EXPECT_NEAR(r.height, c.expected.height, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutAnchors, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// The layout leaves every position, and with it every tween of one, as the scene gave it: a
// panel parked at anchored X 281 on the right edge still reads 281, and moving it to 167 moves it
// by 114 units on any screen. Laid out again for the design screen, every node is back where it was.
TEST(Layout, PositionsKeepTheirValuesAndTheDesignScreenUndoesIt) {
    Scene s;
    Node& right = s.root.Get("Right");
    right.position.x = 281;
    LayOut(s.root, {1536, 2048, 2, {}});
    EXPECT_EQ(right.AnchoredPosition().x, 281);
    const float parked = Input::ScreenRect(right).left;
    right.SetLocalPosition({167, right.position.y});
    EXPECT_NEAR(parked - Input::ScreenRect(right).left, 114, 1e-3);
    // The panel docks on the right edge: its distance to it is the design's.
    EXPECT_NEAR(s.root.width - Input::ScreenRect(right).left, kDesignWidth - (kDesignWidth / 2 + 167 - 360), 1e-3);

    LayOut(s.root, {720, 1280, 1, {}});
    for (const char* n : {"Top", "SafeBottom", "Stretch", "Fit", "Fit/Inner", "Bleed"}) {
        const Node& node = s.root.Get(n);
        EXPECT_EQ(node.anchorOffset, (Vec2{0, 0})) << n;
        EXPECT_EQ(node.width, node.designSize.x) << n;
        EXPECT_EQ(node.height, node.designSize.y) << n;
        EXPECT_EQ(node.scale, 1) << n;
    }
}
