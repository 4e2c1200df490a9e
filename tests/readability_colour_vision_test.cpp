// The game as players with each of the three dichromacies see it (Machado, Oliveira and
// Fernandes 2009, severity 1): success and danger, and a completed and an open level card, stay
// apart; each signal that colour carries is carried by a shape or a motion too. The simulated
// screenshots are kept in the build folder's readability/ for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/input.h"
#include "support/readability.h"
#include "support/readability_screens.h"
#include "support/test_support.h"

namespace {

const Vision kVisions[] = {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia, Vision::Tritanopia};

const Screen& Named(const std::string& name) {
    for (const Screen& s : Screens())
        if (s.name == name) return s;
    throw std::invalid_argument("no screen " + name);
}

// The colour most of a node's rectangle shows, the median of each channel; with `coloured`,
// of its coloured part only, leaving out greys (white labels, a white rim around an icon).
Rgb Face(const Pixels& p, const Node& n, bool coloured = false) {
    const Rect r = Input::ScreenRect(n);
    std::vector<double> ch[3];
    for (int y = std::max(0, int(1280 - r.bottom - r.height) + 2); y < std::min(1280, int(1280 - r.bottom) - 2); ++y)
        for (int x = std::max(0, int(r.left) + 2); x < std::min(720, int(r.left + r.width) - 2); ++x) {
            const Rgb& c = p.at(x, y);
            if (coloured && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 40) continue;
            ch[0].push_back(p.at(x, y).r);
            ch[1].push_back(p.at(x, y).g);
            ch[2].push_back(p.at(x, y).b);
        }
    Rgb out;
    double* dst[3] = {&out.r, &out.g, &out.b};
    for (int i = 0; i < 3; ++i) {
        if (ch[i].empty()) return out;
        std::nth_element(ch[i].begin(), ch[i].begin() + ch[i].size() / 2, ch[i].end());
        *dst[i] = ch[i][ch[i].size() / 2];
    }
    return out;
}

struct Sample {
    const char* screen;
    const char* node;
};

// Where success and danger fill a control, drawn as the player sees them.
const Sample kSuccess[] = {{"no hints", "Popups/NoHints/Panel/Plus Hint Button (2)"},
                           {"settings", "Settings/SettingsPopup/Sound Switch/On/Track"}};
const Sample kDanger[] = {{"reset", "ProgressPopup/Panel/Ok"}, {"settings", "Settings/SettingsPopup/Close"}};

Rgb Drawn(const Sample& s, FrameGrabber& grab) {
    auto g = StartScreen(Named(s.screen), "en");
    EXPECT_TRUE(g && g->game);
    if (!g || !g->game) return {};
    const Node* n = g->engine().Find(s.node);
    EXPECT_NE(n, nullptr) << s.node;
    EXPECT_TRUE(n && n->ActiveInHierarchy()) << s.node;
    return n ? Face(grab.Grab(g->engine().Root()), *n, true) : Rgb{};
}

TEST(ColourVision, SuccessAndDangerStayApartForEveryVision) {
    FrameGrabber grab(AssetsDir(), "/usr/share/fonts/truetype/dejavu");
    std::filesystem::create_directories(AssetsDir() + "/../readability");
    std::ofstream log(AssetsDir() + "/../readability/success_danger.tsv");
    log << "success\tdanger\tvision\tcontrast\tdelta E\n";
    for (const Sample& good : kSuccess)
        for (const Sample& bad : kDanger) {
            const Rgb a = Drawn(good, grab), b = Drawn(bad, grab);
            for (Vision v : kVisions) {
                SCOPED_TRACE(std::string(good.node) + " / " + bad.node + " / " + VisionName(v));
                const Rgb sa = Simulate(a, v), sb = Simulate(b, v);
                log << good.node << "\t" << bad.node << "\t" << VisionName(v) << "\t" << Contrast(sa, sb) << "\t" << DeltaE(sa, sb) << "\n";
                // Apart in lightness, so that they differ even where hue is lost, and apart as colours.
                EXPECT_GE(Contrast(sa, sb), 1.6);
                EXPECT_GE(DeltaE(sa, sb), 15);
            }
        }
}

TEST(ColourVision, ACompletedAndAnOpenLevelCardStayApartAndShowDifferentMarks) {
    FrameGrabber grab(AssetsDir(), "/usr/share/fonts/truetype/dejavu");
    auto g = StartScreen(Named("levels"), "en");
    ASSERT_TRUE(g && g->game);
    const std::string card = "Levels/Scroll/Content/Card ";
    // Level 1 is completed, level 2 open, level 5 locked: each says so by a mark of its own.
    EXPECT_TRUE(g->N(card + "(1)/Image/Complete").ActiveInHierarchy());
    EXPECT_FALSE(g->N(card + "(1)/Image/Unlock").ActiveInHierarchy());
    EXPECT_TRUE(g->N(card + "(2)/Image/Unlock").ActiveInHierarchy());
    EXPECT_FALSE(g->N(card + "(2)/Image/Complete").ActiveInHierarchy());
    EXPECT_TRUE(g->N(card + "(5)/Image/Lock").ActiveInHierarchy());
    EXPECT_FALSE(g->N(card + "(2)/Image/Lock").ActiveInHierarchy());
    const Pixels p = grab.Grab(g->engine().Root());
    const Rgb done = Face(p, g->N(card + "(1)/Image/Complete")), open = Face(p, g->N(card + "(2)/Image/Unlock"));
    for (Vision v : kVisions) {
        SCOPED_TRACE(VisionName(v));
        EXPECT_GE(Contrast(Simulate(done, v), Simulate(open, v)), 3.0);
    }
}

// A wrong answer shakes its letters bigger, a switch moves its knob and changes its icon: the
// flash's colour and the switch's track are not the only signs.
TEST(ColourVision, WrongAnswersAndSwitchesAreShownByMotionAndShapeToo) {
    {
        auto g = StartScreen(Named("wrong"), "en");
        ASSERT_TRUE(g && g->game);
        for (int i = 0; i < 3; ++i) EXPECT_GT(g->N("Gameplay/PlayArea/Answer/Row1/Slot (" + std::to_string(i) + ")").scale, 1.1f) << i;
    }
    auto on = StartScreen(Named("settings"), "en");
    auto off = StartScreen(Named("settings, sound off"), "en");
    ASSERT_TRUE(on && on->game && off && off->game);
    const std::string sw = "Settings/SettingsPopup/Sound Switch/";
    EXPECT_TRUE(on->N(sw + "On").ActiveInHierarchy());
    EXPECT_FALSE(on->N(sw + "Off").ActiveInHierarchy());
    EXPECT_TRUE(off->N(sw + "Off").ActiveInHierarchy());
    EXPECT_NE(on->N(sw + "On/Icon").image->sprite.name, off->N(sw + "Off/Icon").image->sprite.name);
    const float knobOn = Input::ScreenRect(on->N(sw + "On/Track/Knob")).left;
    const float knobOff = Input::ScreenRect(off->N(sw + "Off/Track/Knob")).left;
    EXPECT_GT(knobOn - knobOff, 20) << "the knob stands right when on, left when off";
}

// Screenshots of the screens where success, danger and the level states meet, as each vision
// sees them, for a person to look at.
TEST(ColourVision, SimulatedScreenshotsAreKeptForAPerson) {
    const std::string dir = AssetsDir() + "/../readability";
    std::filesystem::create_directories(dir);
    FrameGrabber grab(AssetsDir(), "/usr/share/fonts/truetype/dejavu");
    for (const char* name : {"settings", "reset", "no hints", "levels", "wrong", "revealed"})
        for (const char* language : {"en", "ru"}) {
            auto g = StartScreen(Named(name), language);
            ASSERT_TRUE(g && g->game) << name;
            const Pixels p = grab.Grab(g->engine().Root());
            std::string base = std::string(name) + "_" + language;
            std::replace(base.begin(), base.end(), ' ', '_');
            for (Vision v : kVisions) {
                const std::string file = dir + "/" + base + "_" + VisionName(v) + ".png";
                std::string error;
                ASSERT_TRUE(FrameGrabber::Save(p, v, file, error)) << file << ": " << error;
                EXPECT_GT(std::filesystem::file_size(file), 10000u) << file;
            }
        }
    // The simulation against a worked value (pure red as a deuteranope sees it), and greys,
    // which no dichromacy changes.
    const Rgb red = Simulate(FromHex("#FF0000"), Vision::Deuteranopia);
    EXPECT_NEAR(red.r, 163.2, 1.0);
    EXPECT_NEAR(red.g, 144.3, 1.0);
    EXPECT_NEAR(red.b, 0.0, 0.5);
    EXPECT_GT(DeltaE(Simulate(FromHex("#1E8449"), Vision::Deuteranopia), FromHex("#1E8449")), 5);
    EXPECT_LT(DeltaE(Simulate(FromHex("#6E6E6E"), Vision::Tritanopia), FromHex("#6E6E6E")), 1.5);
}

}  // namespace
