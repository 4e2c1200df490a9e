// The popup manager on the real scene: opening and closing over the dimmers, the guard that
// makes early and repeated closes harmless, the popup over a popup and the ad service's close.
#include <gtest/gtest.h>

#include "popups/popups_controller.h"
#include "support/test_support.h"

namespace {

// Every test builds its own scene here, so open popups, flags and running tweens never carry over
// from one test to the next. Tests then drive it with script lines through Run, which gives an
// empty string when the script succeeds, and read nodes and controller fields directly.
std::unique_ptr<TestGame> Start() { return StartScene(); }

// Gives a reference to the live node, so one kept in a variable, like `over` further down, shows
// the changes made by later Run calls.
Node& N(TestGame& g, const std::string& path) { return g.N(path); }

Popups_Controller& P(TestGame& g) { return *g.engine().Get<Popups_Controller>(); }

// Only for nodes that carry an image, such as the dimmers.
float Alpha(TestGame& g, const std::string& path) { return N(g, path).image->color.a; }

// The order matters: the index is the number passed to ShowPopup, so 0 must stay the settings
// popup, 1 Internet and 2 NoHints.
const char* kPopups[] = {"Settings/SettingsPopup", "Popups/Internet", "Popups/NoHints"};

TEST(PopupsManager, EachPopupOpensOverTheDimmerAndBecomesClosable) {
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(kPopups[type]);
        auto g = Start();
        ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowPopup " + std::to_string(type)), "");
        Popups_Controller& p = P(*g);
        EXPECT_EQ(p.activePopup, &N(*g, kPopups[type]));
        EXPECT_TRUE(N(*g, kPopups[type]).active);
        // The script ended on the call with no wait after it, so no virtual time has passed and
        // the scale can be compared with exactly 0.
        EXPECT_EQ(N(*g, kPopups[type]).scale, 0) << "a popup grows from nothing";
        EXPECT_TRUE(N(*g, "BlackOut").active);
        EXPECT_FALSE(p.closedOK) << "still growing";
        // A tenth of a second lands inside the growth; the further 0.3 s below carries it past the
        // end, where closedOK turns true.
        ASSERT_EQ(g->Run("wait 0.1"), "");
        EXPECT_GT(N(*g, kPopups[type]).scale, 0);
        EXPECT_LT(N(*g, kPopups[type]).scale, 1);
        EXPECT_FALSE(p.closedOK);
        ASSERT_EQ(g->Run("wait 0.3"), "");
        EXPECT_FLOAT_EQ(N(*g, kPopups[type]).scale, 1);
        EXPECT_FLOAT_EQ(Alpha(*g, "BlackOut"), 1);
        EXPECT_TRUE(p.closedOK);
        // This holds for type 2 as well: NoHints opened through ShowPopup leaves the offer unset,
        // whereas opening it with ShowNoHints 3, as a later test does, leaves it set.
        EXPECT_FALSE(p.offer) << "only the no-hints popup sets the offer";
    }
}

TEST(PopupsManager, TwoQuickTapsOnCloseCloseItOnce) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowPopup 2\nwait 0.5"), "");
    Popups_Controller& p = P(*g);
    ASSERT_TRUE(p.closedOK);
    // Taken after the growth has ended, and compared as a difference, so tweens that the scene
    // runs for other reasons do not matter.
    const std::size_t before = g->engine().TweenRunner().Count();
    ASSERT_EQ(g->Run("tap Popups/NoHints/Close"), "");
    EXPECT_EQ(g->engine().TweenRunner().Count(), before + 3) << "the dimmer's fade, the popup's shrink and blackOut4's fade";
    // The flag drops at the tap itself, not when the shrink ends; that is what makes the second
    // tap harmless.
    EXPECT_FALSE(p.closedOK);
    // Short enough that the popup is still shrinking when the second tap comes.
    ASSERT_EQ(g->Run("wait 0.05"), "");
    // Counted at one instant on each side of the tap: no other tween can end in between.
    const std::size_t beforeSecond = g->engine().TweenRunner().Count();
    ASSERT_EQ(g->Run("tap Popups/NoHints/Close"), "");
    EXPECT_EQ(g->engine().TweenRunner().Count(), beforeSecond) << "the second tap starts nothing";
    ASSERT_EQ(g->Run("wait 0.3"), "");
    EXPECT_EQ(p.activePopup, nullptr);
    EXPECT_FALSE(N(*g, "Popups/NoHints").active);
    EXPECT_FALSE(N(*g, "BlackOut").active);
    EXPECT_FLOAT_EQ(Alpha(*g, "BlackOut"), 0);
    EXPECT_FALSE(p.closedOK);
}

TEST(PopupsManager, ACloseWhileGrowingDoesNothingAndALaterOneCloses) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowPopup 1\nwait 0.1\ntap Popups/Internet/Close"), "");
    Popups_Controller& p = P(*g);
    // By now 0.5 s have passed since the opening, so an accepted early tap would already have
    // removed the popup.
    ASSERT_EQ(g->Run("wait 0.4"), "");
    EXPECT_EQ(p.activePopup, &N(*g, "Popups/Internet"));
    EXPECT_FLOAT_EQ(N(*g, "Popups/Internet").scale, 1) << "the early tap did not shrink it";
    EXPECT_TRUE(N(*g, "BlackOut").active);
    EXPECT_TRUE(p.closedOK);
    ASSERT_EQ(g->Run("tap Popups/Internet/Close\nwait 0.4"), "");
    EXPECT_EQ(p.activePopup, nullptr);
    EXPECT_FALSE(N(*g, "Popups/Internet").active);
}

TEST(PopupsManager, ACloseWithNothingOpenChangesNothing) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1"), "");
    // auto copies the JSON, so this snapshot stays as it was while the scene goes on. Only the
    // popup and dimmer nodes are compared below, not the whole scene.
    const auto before = g->Dump()["nodes"];
    const std::size_t tweens = g->engine().TweenRunner().Count();
    ASSERT_EQ(g->Run("call Popups_Controller.ClosePopup"), "");
    EXPECT_EQ(g->engine().TweenRunner().Count(), tweens);
    const auto after = g->Dump()["nodes"];
    for (const char* path : {"BlackOut", "BlackOut2", "BlackOut3", "BlackOut4", "Settings/SettingsPopup", "Popups/Internet",
                             "Popups/NoHints", "ProgressPopup", "NoConnect"})
        EXPECT_EQ(after[path], before[path]) << path;
}

TEST(PopupsManager, AfterACloseEveryPopupIsInactiveEvenOnesOtherCodeOpened) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowNoHints 2\nwait 0.5"), "");
    // These three are switched on behind the controller's back: activePopup still points to
    // NoHints, so only a close that clears every popup, not just the active one, can pass.
    N(*g, "Popups/Internet").SetActive(true);
    N(*g, "Settings/SettingsPopup").SetActive(true);
    N(*g, "BlackOut4").SetActive(true);
    ASSERT_EQ(g->Run("tap Popups/NoHints/Close\nwait 0.1"), "");
    EXPECT_TRUE(N(*g, "Popups/NoHints").active) << "still shrinking";
    ASSERT_EQ(g->Run("wait 0.3"), "");
    for (const char* path : kPopups) EXPECT_FALSE(N(*g, path).active) << path;
    EXPECT_FALSE(N(*g, "BlackOut").active);
    EXPECT_FALSE(N(*g, "BlackOut4").active);
    // A close that runs to its end clears the offer; CloseImmediately, tested below, does not.
    EXPECT_FALSE(P(*g).offer);
}

TEST(PopupsManager, APopupOverAPopupLeavesThePopupBeneathOpenAndClosable) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowNoHints 1\nwait 0.5\ncall Popups_Controller.ShowPopupInPopun 1"), "");
    Popups_Controller& p = P(*g);
    Node& over = N(*g, "NoConnect");
    EXPECT_EQ(p.activePopup, &N(*g, "Popups/NoHints"));
    EXPECT_EQ(p.activePopupinPopup, &over);
    EXPECT_TRUE(over.active);
    EXPECT_EQ(over.scale, 0);
    EXPECT_TRUE(N(*g, "BlackOut2").active);
    ASSERT_EQ(g->Run("wait 0.4"), "");
    EXPECT_FLOAT_EQ(over.scale, 1);
    EXPECT_FLOAT_EQ(Alpha(*g, "BlackOut2"), 1);
    EXPECT_EQ(p.activePopup, &N(*g, "Popups/NoHints")) << "activePopup is not touched";
    // No wait follows, so the checks below require the upper popup and its dimmer to vanish at
    // once, without a shrink or fade.
    ASSERT_EQ(g->Run("call Popups_Controller.ClosePopupinPopup"), "");
    EXPECT_FALSE(over.active);
    EXPECT_FALSE(N(*g, "BlackOut2").active);
    EXPECT_EQ(p.activePopupinPopup, &over) << "the reference is kept";
    // Closing the upper popup must leave this flag alone, or the tap on NoHints' own Close below
    // would be ignored.
    EXPECT_TRUE(p.closedOK);
    ASSERT_EQ(g->Run("tap Popups/NoHints/Close\nwait 0.4"), "");
    EXPECT_EQ(p.activePopup, nullptr);
    EXPECT_FALSE(N(*g, "Popups/NoHints").active);
}

TEST(PopupsManager, TheImmediateCloseLeavesTheOfferAndALaterCloseIsIgnored) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowNoHints 3\nwait 0.5"), "");
    Popups_Controller& p = P(*g);
    // Called directly, with the popup fully grown and no time passing before the checks.
    p.CloseImmediately();
    EXPECT_EQ(p.activePopup, nullptr);
    EXPECT_FALSE(N(*g, "Popups/NoHints").active);
    EXPECT_EQ(N(*g, "Popups/NoHints").scale, 0);
    EXPECT_FALSE(N(*g, "BlackOut").active);
    EXPECT_FLOAT_EQ(Alpha(*g, "BlackOut"), 1) << "its alpha is left as it was";
    EXPECT_FALSE(p.closedOK);
    EXPECT_TRUE(p.offer);
    const std::size_t tweens = g->engine().TweenRunner().Count();
    ASSERT_EQ(g->Run("call Popups_Controller.ClosePopup"), "");
    EXPECT_EQ(g->engine().TweenRunner().Count(), tweens);
    EXPECT_TRUE(p.offer) << "a close that is ignored does not clear the offer";
}

TEST(PopupsManager, TheImmediateCloseDuringTheOpeningLeavesNoStrayClose) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowPopup 1\nwait 0.05"), "");
    Popups_Controller& p = P(*g);
    p.CloseImmediately();
    EXPECT_FALSE(N(*g, "Popups/Internet").active);
    // Long enough for the interrupted growth to have reached its end, had it still been running.
    ASSERT_EQ(g->Run("wait 0.4"), "");
    EXPECT_FALSE(p.closedOK) << "the growth's end must not mark a popup closable that has gone";
    EXPECT_EQ(p.activePopup, nullptr);
    EXPECT_FALSE(N(*g, "Popups/Internet").active);
    // The next popup refuses a close while it grows, and accepts one once grown.
    ASSERT_EQ(g->Run("call Popups_Controller.ShowPopup 1\nwait 0.05\ncall Popups_Controller.ClosePopup\nwait 0.5"), "");
    EXPECT_EQ(p.activePopup, &N(*g, "Popups/Internet"));
    EXPECT_TRUE(p.closedOK);
    ASSERT_EQ(g->Run("call Popups_Controller.ClosePopup\nwait 0.5"), "");
    EXPECT_EQ(p.activePopup, nullptr);
}

TEST(PopupsManager, NumbersOutsideTheEnumerationsOpenNothing) {
    auto g = Start();
    // The numbers sit just outside the accepted ranges: ShowPopup takes 0 to 2, so 3 and -1 are
    // tried, and 1 is the highest number used for a popup over a popup, so 2 is tried.
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowPopup 3\ncall Popups_Controller.ShowPopup -1\n"
                     "call Popups_Controller.ShowPopupInPopun 2"),
              "");
    EXPECT_EQ(P(*g).activePopup, nullptr);
    EXPECT_EQ(P(*g).activePopupinPopup, nullptr);
    EXPECT_FALSE(N(*g, "BlackOut").active);
    EXPECT_FALSE(N(*g, "BlackOut2").active);
}

TEST(PopupsManager, AtStartEveryPopupAndDimmerIsClosed) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1"), "");
    for (const char* path : {"BlackOut", "BlackOut2", "BlackOut3", "BlackOut4", "Settings/SettingsFade", "Settings/SettingsPopup",
                             "Popups/Internet", "Popups/NoHints", "ProgressPopup", "NoConnect"})
        EXPECT_FALSE(N(*g, path).active) << path;
    for (const char* path : {"BlackOut", "BlackOut2", "BlackOut3", "BlackOut4", "Settings/SettingsFade"})
        EXPECT_EQ(Alpha(*g, path), 0) << path;
    EXPECT_EQ(P(*g).activePopup, nullptr);
    // False from the start, which is why a ClosePopup on a fresh scene is ignored.
    EXPECT_FALSE(P(*g).closedOK);
}

}  // namespace
