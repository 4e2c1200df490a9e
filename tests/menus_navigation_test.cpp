// The bottom bar on the real scene, headless on the virtual clock: the slides between the play
// panel, the level panel and the hint-information panel, the settings overlay opened over each
// panel and left by each bar button, the touch guard, and the two-finger guard of the buttons.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "menus/custom_button.h"
#include "menus/decor_controller.h"
#include "popups/popups_controller.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

// The game on its real scene, with a store file of its own that may be filled beforehand.
struct MenusGame {
    TempDir dir;
    std::unique_ptr<TestGame> t;
    Decor_Controller* decor = nullptr;
    Popups_Controller* popups = nullptr;

    explicit MenusGame(const std::map<std::string, int>& stored = {}) {
        t = StartScene({.store = dir.File("store.db"), .stored = stored});
        if (!t->game) return;
        decor = t->engine().Get<Decor_Controller>();
        popups = t->engine().Get<Popups_Controller>();
    }

    void Run(const std::string& script) { ASSERT_EQ(t->Run(script), ""); }
    // Straight from the objects, as the dump writes them (a whole dump per check would be slow).
    json Decor() const { return json::parse(DumpController(*decor).dump()); }
    json Node(const std::string& path) const { return json::parse(DumpNode(t->engine().Root().Get(path)).dump()); }
    double X(const std::string& path) const { return Node(path)["x"].get<double>(); }
    bool Active(const std::string& path) const { return Node(path)["active"].get<bool>(); }
    double Alpha(const std::string& path) const { return Node(path)["color"][3].get<double>(); }
    double Speed() const { return decor->speed; }

    // Which bar button is highlighted, by the look of its children: 0 when none is.
    int Highlighted() const {
        const char* names[] = {"Settings Button", "Levels Button", "Gameplay Button", "Hint Button"};
        int found = 0;
        for (int i = 0; i < 4; ++i) {
            const std::string b = std::string("Bar/") + names[i];
            const bool big = Active(b + "/Big"), text = Active(b + "/Text"), small = Active(b + "/Small");
            EXPECT_EQ(big, text) << b;
            EXPECT_NE(big, small) << b;
            if (big) {
                EXPECT_EQ(found, 0) << "two buttons highlighted";
                found = i + 1;
            }
        }
        return found;
    }
    void ExpectState(int choseNumb) const {
        EXPECT_EQ(Decor()["choseNumb"], choseNumb);
        EXPECT_EQ(Highlighted(), choseNumb);
        static const double kBlock[] = {-302.5, -155, 0, 155};
        EXPECT_DOUBLE_EQ(X("Bar/Chose Block"), kBlock[choseNumb - 1]);
    }
    // Lets a slide that has begun run out, with a little to spare.
    void Settle() { Run("wait " + std::to_string(Speed() + 0.1)); }
};

std::string Wait(double s) { return "wait " + std::to_string(s) + "\n"; }

TEST(MenusNavigation, StartsInThePlayState) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.ExpectState(3);
    EXPECT_EQ(g.Decor()["canTouch"], true);
    EXPECT_TRUE(g.Active("Gameplay"));
    EXPECT_DOUBLE_EQ(g.X("Gameplay"), 0);
    EXPECT_FALSE(g.Active("Levels"));
    EXPECT_DOUBLE_EQ(g.X("Levels"), 0);
    EXPECT_FALSE(g.Active("HintsPanel"));
    EXPECT_DOUBLE_EQ(g.X("HintsPanel"), Decor_Controller::kHintsHidden);
    EXPECT_FALSE(g.Active("HintsDim"));
    EXPECT_DOUBLE_EQ(g.Alpha("HintsDim"), 0);
    EXPECT_FALSE(g.Active("Settings/SettingsFade"));
    EXPECT_FALSE(g.Active("Settings/SettingsPopup"));
    // The bar's buttons are the guarded kind, in the bar's order.
    ASSERT_EQ(g.decor->buttons.size(), 4u);
    const char* names[] = {"Settings Button", "Levels Button", "Gameplay Button", "Hint Button"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.decor->buttons[i]->name, names[i]);
        EXPECT_STREQ(g.decor->buttons[i]->button->ClassName(), "Custom_Button");
    }
}

TEST(MenusNavigation, PlayToLevelsAndBackSlidesWithTheBarLocked) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("press Decor_Controller.LevelsButton\nwait 0.05");
    // The state changes at the tap; the panels are on their way.
    g.ExpectState(2);
    EXPECT_EQ(g.Decor()["canTouch"], false);
    EXPECT_TRUE(g.Active("Levels"));
    EXPECT_TRUE(g.Active("Gameplay"));
    EXPECT_LT(g.X("Levels"), 0);
    EXPECT_GT(g.X("Levels"), -720);
    EXPECT_GT(g.X("Gameplay"), 0);
    // Snapped to whole units while they run.
    EXPECT_EQ(g.X("Levels"), std::round(g.X("Levels")));
    EXPECT_DOUBLE_EQ(g.X("Gameplay") - g.X("Levels"), 720);
    // Still locked just before the slide ends.
    g.Run(Wait(g.Speed() - 0.1));
    EXPECT_EQ(g.Decor()["canTouch"], false);
    EXPECT_LT(g.X("Levels"), 0);
    g.Settle();
    EXPECT_EQ(g.Decor()["canTouch"], true);
    EXPECT_DOUBLE_EQ(g.X("Levels"), 0);
    EXPECT_FALSE(g.Active("Gameplay"));
    EXPECT_DOUBLE_EQ(g.X("Gameplay"), 0);

    g.Run("press Decor_Controller.GameplayButton\nwait 0.05");
    g.ExpectState(3);
    EXPECT_EQ(g.Decor()["canTouch"], false);
    EXPECT_GT(g.X("Gameplay"), 0);
    EXPECT_LT(g.X("Levels"), 0);
    g.Settle();
    EXPECT_EQ(g.Decor()["canTouch"], true);
    EXPECT_TRUE(g.Active("Gameplay"));
    EXPECT_DOUBLE_EQ(g.X("Gameplay"), 0);
    EXPECT_FALSE(g.Active("Levels"));
    EXPECT_DOUBLE_EQ(g.X("Levels"), 0);
}

TEST(MenusNavigation, TapsDuringASlideAreIgnored) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("press Decor_Controller.LevelsButton\nwait 0.05\npress Decor_Controller.GameplayButton\n"
          "press Decor_Controller.HintsButton\nwait 0.05");
    g.ExpectState(2);
    EXPECT_FALSE(g.Active("HintsPanel"));
    g.Settle();
    EXPECT_EQ(g.Decor()["canTouch"], true);
    EXPECT_TRUE(g.Active("Levels"));
    EXPECT_FALSE(g.Active("Gameplay"));
    // A tap on the selected button changes nothing either.
    g.Run("press Decor_Controller.LevelsButton\nwait 0.05");
    EXPECT_EQ(g.Decor()["canTouch"], true);
    EXPECT_DOUBLE_EQ(g.X("Levels"), 0);
}

TEST(MenusNavigation, EveryBarButtonRefusesTapsWhileTheBarSlides) {
    // Each slide that locks the bar, with each bar button tapped in its middle: nothing changes,
    // and the slide ends where it was going.
    struct Case {
        const char* start;      // how the slide is started (from the play panel)
        int settled;            // where it ends
    };
    const char* buttons[] = {"LevelsButton", "GameplayButton", "HintsButton"};
    for (const Case c : {Case{"press Decor_Controller.LevelsButton", 2},
                         Case{"press Decor_Controller.LevelsButton\nwait 1\npress Decor_Controller.GameplayButton", 3}}) {
        for (const char* b : buttons) {
            SCOPED_TRACE(std::string(c.start) + ", then " + b);
            MenusGame g;
            ASSERT_TRUE(g.t->game) << g.t->error;
            g.Run(std::string(c.start) + "\nwait 0.05\npress Decor_Controller." + b + "\nwait 0.05");
            EXPECT_EQ(g.Decor()["canTouch"], false);
            g.Settle();
            g.ExpectState(c.settled);
            EXPECT_EQ(g.Decor()["canTouch"], true);
            EXPECT_EQ(g.Active("Levels"), c.settled == 2);
            EXPECT_EQ(g.Active("Gameplay"), c.settled == 3);
            EXPECT_FALSE(g.Active("HintsPanel"));
        }
    }
}

TEST(MenusNavigation, TwoFingerTapOnTheBarDoesNothing) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("touches 2\ntap Bar/Levels Button\nwait 0.5\ntouches 3\ntap Bar/Hint Button\nwait 0.5");
    g.ExpectState(3);
    EXPECT_FALSE(g.Active("Levels"));
    EXPECT_FALSE(g.Active("HintsPanel"));
    g.Run("touches 1\ntap Bar/Levels Button\nwait 0.05");
    g.ExpectState(2);
}

TEST(MenusNavigation, CustomButtonRunsItsHandlersOnlyForOneFinger) {
    struct Case {
        int touches;
        int runs;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{5, 0}}) {
        Custom_Button b;
        int runs = 0;
        b.onClick.push_back(Binding{"T", "M", std::nullopt, [&] { ++runs; }});
        b.OnPointerClick(c.touches);
        EXPECT_EQ(runs, c.runs) << c.touches << " touches";
    }
}

TEST(MenusNavigation, HintPanelOpensCompactTogglesAndKeepsTheHighlightWhenClosed) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("press Decor_Controller.HintsButton\nwait 0.05");
    // Over the play panel: nothing slides and the bar stays open.
    g.ExpectState(4);
    EXPECT_EQ(g.Decor()["canTouch"], true);
    EXPECT_TRUE(g.Active("HintsPanel"));
    EXPECT_TRUE(g.Active("HintsDim"));
    EXPECT_DOUBLE_EQ(g.X("Gameplay"), 0);
    g.Run(Wait(0.2));
    EXPECT_DOUBLE_EQ(g.X("HintsPanel"), Decor_Controller::kHintsCompact);
    EXPECT_DOUBLE_EQ(g.Alpha("HintsDim"), 1);
    EXPECT_EQ(g.Decor()["click"], true);
    EXPECT_DOUBLE_EQ(g.Node("HintsPanel/Info Button")["rotation"].get<double>(), 0);

    struct Step {
        double x, rotation;
        bool click;
    };
    for (const Step s : {Step{-145, 180, false}, Step{167, 0, true}, Step{-145, 180, false}, Step{167, 0, true}}) {
        g.Run("tap HintsPanel/Info Button\n" + Wait(0.25));
        EXPECT_DOUBLE_EQ(g.X("HintsPanel"), s.x);
        EXPECT_DOUBLE_EQ(g.Node("HintsPanel/Info Button")["rotation"].get<double>(), s.rotation);
        EXPECT_EQ(g.Decor()["click"], s.click);
    }

    // A tap on the dimmer beside the compact panel closes it; the hints button keeps its highlight.
    g.Run("tap HintsDim\nwait 0.1");
    EXPECT_TRUE(g.Active("HintsPanel"));
    g.Run(Wait(0.15));
    EXPECT_FALSE(g.Active("HintsPanel"));
    EXPECT_FALSE(g.Active("HintsDim"));
    EXPECT_DOUBLE_EQ(g.X("HintsPanel"), Decor_Controller::kHintsHidden);
    g.ExpectState(4);
    // The highlighted hints button is not dead: it opens the panel again, compact.
    g.Run("press Decor_Controller.HintsButton\n" + Wait(0.3));
    EXPECT_TRUE(g.Active("HintsPanel"));
    EXPECT_TRUE(g.Active("HintsDim"));
    EXPECT_DOUBLE_EQ(g.X("HintsPanel"), Decor_Controller::kHintsCompact);
    g.ExpectState(4);
    g.Run("press Decor_Controller.HintsButton\n" + Wait(0.3));
    EXPECT_TRUE(g.Active("HintsPanel")) << "a second tap on the open panel's button changes nothing";
    g.Run("press Decor_Controller.GameplayButton\n" + Wait(0.3));
    g.ExpectState(3);
    EXPECT_EQ(g.Decor()["canTouch"], true);
}

TEST(MenusNavigation, CloseHintsFromTheExpandedPanel) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("press Decor_Controller.HintsButton\n" + Wait(0.3) + "tap HintsPanel/Info Button\n" + Wait(0.3));
    ASSERT_DOUBLE_EQ(g.X("HintsPanel"), Decor_Controller::kHintsExpanded);
    g.Run("call Decor_Controller.CloseHints\nwait 0.1");
    EXPECT_GT(g.X("HintsPanel"), Decor_Controller::kHintsExpanded);
    EXPECT_LT(g.Alpha("HintsDim"), 1);
    EXPECT_EQ(g.Decor()["canTouch"], true);
    g.Run(Wait(0.15));
    EXPECT_FALSE(g.Active("HintsPanel"));
    EXPECT_FALSE(g.Active("HintsDim"));
    EXPECT_DOUBLE_EQ(g.X("HintsPanel"), Decor_Controller::kHintsHidden);
    g.ExpectState(4);
}

TEST(MenusNavigation, HintsToPlayTakesAFifthOfASecondWithoutLockingTheBar) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("press Decor_Controller.HintsButton\n" + Wait(0.3) + "press Decor_Controller.GameplayButton\nwait 0.05");
    g.ExpectState(3);
    EXPECT_EQ(g.Decor()["canTouch"], true);
    EXPECT_TRUE(g.Active("HintsPanel"));
    EXPECT_GT(g.X("HintsPanel"), Decor_Controller::kHintsCompact);
    g.Run(Wait(0.17));
    EXPECT_FALSE(g.Active("HintsPanel"));
    EXPECT_FALSE(g.Active("HintsDim"));
    EXPECT_DOUBLE_EQ(g.Alpha("HintsDim"), 0);
}

TEST(MenusNavigation, ReopeningHintsWhileTheyFoldAwayKeepsThemOpen) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    // Play, then hints again before the 0.2 s fold ends: the old fold must not hide the new panel.
    g.Run("press Decor_Controller.HintsButton\n" + Wait(0.3) + "press Decor_Controller.GameplayButton\nwait 0.1\n" +
          "press Decor_Controller.HintsButton\n" + Wait(0.4));
    g.ExpectState(4);
    EXPECT_TRUE(g.Active("HintsPanel"));
    EXPECT_TRUE(g.Active("HintsDim"));
    EXPECT_DOUBLE_EQ(g.X("HintsPanel"), Decor_Controller::kHintsCompact);
    EXPECT_DOUBLE_EQ(g.Alpha("HintsDim"), 1);
}

TEST(MenusNavigation, HintsAndLevelsSlideBothWays) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    // Hints (expanded) to levels: play and the panel go out to the right, the grid comes from the left.
    g.Run("press Decor_Controller.HintsButton\n" + Wait(0.3) + "tap HintsPanel/Info Button\n" + Wait(0.3) +
          "press Decor_Controller.LevelsButton\nwait 0.05");
    g.ExpectState(2);
    EXPECT_EQ(g.Decor()["canTouch"], false);
    EXPECT_LT(g.X("Levels"), 0);
    EXPECT_GT(g.X("Gameplay"), 0);
    g.Settle();
    EXPECT_EQ(g.Decor()["canTouch"], true);
    EXPECT_FALSE(g.Active("Gameplay"));
    EXPECT_FALSE(g.Active("HintsPanel"));
    EXPECT_FALSE(g.Active("HintsDim"));

    // Levels to hints: play comes in from the right and the panel opens compact over it.
    g.Run("press Decor_Controller.HintsButton\nwait 0.05");
    g.ExpectState(4);
    EXPECT_EQ(g.Decor()["canTouch"], false);
    EXPECT_GT(g.X("Gameplay"), 0);
    EXPECT_LT(g.X("Levels"), 0);
    g.Settle();
    EXPECT_EQ(g.Decor()["canTouch"], true);
    EXPECT_FALSE(g.Active("Levels"));
    EXPECT_DOUBLE_EQ(g.X("Gameplay"), 0);
    EXPECT_DOUBLE_EQ(g.X("HintsPanel"), Decor_Controller::kHintsCompact);
    EXPECT_EQ(g.Decor()["click"], true);
    EXPECT_DOUBLE_EQ(g.Node("HintsPanel/Info Button")["rotation"].get<double>(), 0);
}

// ---- the settings overlay ----

// Brings the screen to panel `under` (2 levels, 3 play, 4 hints) and opens settings over it.
void OpenSettingsOver(MenusGame& g, int under) {
    if (under == 2) g.Run("press Decor_Controller.LevelsButton\n" + Wait(g.Speed() + 0.1));
    if (under == 4) g.Run("press Decor_Controller.HintsButton\n" + Wait(0.3));
    g.Run("press Decor_Controller.SettingsButton\n" + Wait(0.3));
}

TEST(MenusSettings, OpensOverEachPanelWithoutMovingIt) {
    for (int under : {2, 3, 4}) {
        SCOPED_TRACE("under " + std::to_string(under));
        MenusGame g;
        ASSERT_TRUE(g.t->game) << g.t->error;
        OpenSettingsOver(g, under);
        g.ExpectState(1);
        EXPECT_EQ(g.Decor()["memorizationChose"], under);
        EXPECT_EQ(g.Decor()["canTouch"], true);
        EXPECT_TRUE(g.Active("Settings/SettingsFade"));
        EXPECT_DOUBLE_EQ(g.Alpha("Settings/SettingsFade"), 1);
        EXPECT_TRUE(g.Active("Settings/SettingsPopup"));
        EXPECT_DOUBLE_EQ(g.Node("Settings/SettingsPopup")["scale"].get<double>(), 1);
        EXPECT_EQ(g.Active("Levels"), under == 2);
        EXPECT_EQ(g.Active("Gameplay"), under != 2);
        EXPECT_EQ(g.Active("HintsPanel"), under == 4);
        // A second tap on settings neither closes nor reopens it.
        g.Run("press Decor_Controller.SettingsButton\n" + Wait(0.3));
        g.ExpectState(1);
        EXPECT_EQ(g.Decor()["memorizationChose"], under);
        EXPECT_TRUE(g.Active("Settings/SettingsPopup"));
    }
}

TEST(MenusSettings, EachBarButtonLeavesTheOverlayAsTheBarOrderSays) {
    struct Case {
        int under;
        const char* button;
        bool slides;        // the panels slide (the bar is locked for `speed`)
        bool lockedBriefly; // the bar is locked during a 0.2 s close
        int end;
    };
    const Case cases[] = {
        {2, "LevelsButton", false, false, 2},  {2, "GameplayButton", true, false, 3}, {2, "HintsButton", true, false, 4},
        {3, "LevelsButton", true, false, 2},   {3, "GameplayButton", false, false, 3}, {3, "HintsButton", false, false, 4},
        {4, "LevelsButton", true, false, 2},   {4, "GameplayButton", false, true, 3},  {4, "HintsButton", false, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.under) + " then " + c.button);
        MenusGame g;
        ASSERT_TRUE(g.t->game) << g.t->error;
        OpenSettingsOver(g, c.under);
        if (c.under == 4) {
            // Expanded beneath the overlay: whatever closes it, the panel is compact or gone afterwards.
            g.decor->HintInfo();
            g.Run(Wait(0.3));
        }
        g.Run(std::string("press Decor_Controller.") + c.button + "\nwait 0.05");
        // The highlight moves at once.
        g.ExpectState(c.end);
        EXPECT_EQ(g.Decor()["canTouch"], !(c.slides || c.lockedBriefly));
        if (c.slides) {
            // Leaving the overlay moves everything to the left; the incoming panel enters from the right.
            const std::string in = c.end == 2 ? "Levels" : "Gameplay", out = c.end == 2 ? "Gameplay" : "Levels";
            EXPECT_GT(g.X(in), 0);
            EXPECT_LT(g.X(out), 0);
            EXPECT_LT(g.X("Settings"), 0);
            EXPECT_DOUBLE_EQ(g.X(out) - g.X("Settings"), 0);
        } else {
            EXPECT_DOUBLE_EQ(g.X("Settings"), 0);
        }
        g.Run(Wait(std::max(g.Speed(), 0.2) + 0.1));
        EXPECT_EQ(g.Decor()["canTouch"], true);
        EXPECT_FALSE(g.Active("Settings/SettingsFade"));
        EXPECT_FALSE(g.Active("Settings/SettingsPopup"));
        EXPECT_DOUBLE_EQ(g.X("Settings"), 0);
        EXPECT_EQ(g.Active("Levels"), c.end == 2);
        EXPECT_EQ(g.Active("Gameplay"), c.end != 2);
        EXPECT_DOUBLE_EQ(g.X(c.end == 2 ? "Levels" : "Gameplay"), 0);
        EXPECT_EQ(g.Active("HintsPanel"), c.end == 4);
        EXPECT_EQ(g.Active("HintsDim"), c.end == 4);
        if (c.end == 4) {
            EXPECT_DOUBLE_EQ(g.X("HintsPanel"), Decor_Controller::kHintsCompact);
            EXPECT_EQ(g.Decor()["click"], true);
        }
        g.ExpectState(c.end);
    }
}

TEST(MenusSettings, CloseSettingsGivesTheHighlightBackAndLeavesTheOverlay) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    OpenSettingsOver(g, 2);
    g.Run("call Decor_Controller.CloseSettings\n" + Wait(0.3));
    g.ExpectState(2);
    EXPECT_TRUE(g.Active("Settings/SettingsPopup"));
    EXPECT_TRUE(g.Active("Settings/SettingsFade"));
    EXPECT_DOUBLE_EQ(g.Alpha("Settings/SettingsFade"), 1);
}

TEST(MenusSettings, CloseSettings2FadesAndShrinksInAFifthOfASecond) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    OpenSettingsOver(g, 2);
    g.Run("call Decor_Controller.CloseSettings2\nwait 0.1");
    g.ExpectState(2);
    EXPECT_TRUE(g.Active("Settings/SettingsPopup"));
    const double scale = g.Node("Settings/SettingsPopup")["scale"].get<double>();
    EXPECT_GT(scale, 0);
    EXPECT_LT(scale, 1);
    g.Run(Wait(0.12));
    EXPECT_FALSE(g.Active("Settings/SettingsPopup"));
    EXPECT_FALSE(g.Active("Settings/SettingsFade"));
    EXPECT_DOUBLE_EQ(g.Alpha("Settings/SettingsFade"), 0);

    // Called again with the overlay closed, it still puts the highlight on the remembered panel.
    g.Run("press Decor_Controller.GameplayButton\n" + Wait(g.Speed() + 0.1) + "call Decor_Controller.CloseSettings2\nwait 0.3");
    EXPECT_EQ(g.Decor()["choseNumb"], 2);
    EXPECT_EQ(g.Highlighted(), 2);
}

TEST(MenusSettings, CloseSettings2BeforeAnyOpeningKeepsTheBarWhereItIs) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("call Decor_Controller.CloseSettings2\nwait 0.3\ncall Decor_Controller.CloseSettings\nwait 0.1");
    g.ExpectState(3);
    g.Run("press Decor_Controller.LevelsButton\n" + Wait(g.Speed() + 0.1));
    g.ExpectState(2);
    EXPECT_TRUE(g.Active("Levels"));
    EXPECT_FALSE(g.Active("Gameplay"));
}

TEST(MenusSettings, ReopeningWhileItClosesKeepsTheOverlayOpen) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    OpenSettingsOver(g, 3);
    g.Run("press Decor_Controller.GameplayButton\nwait 0.1\npress Decor_Controller.SettingsButton\n" + Wait(0.4));
    g.ExpectState(1);
    EXPECT_TRUE(g.Active("Settings/SettingsPopup"));
    EXPECT_TRUE(g.Active("Settings/SettingsFade"));
    EXPECT_DOUBLE_EQ(g.Node("Settings/SettingsPopup")["scale"].get<double>(), 1);
}

TEST(MenusSettings, AnOpenNoticeClosesFirstAndTheOverlayFollows) {
    MenusGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    ASSERT_NE(g.popups, nullptr);
    const double delay = g.popups->speedPopups + 0.01;
    g.popups->offer = true;
    g.Run("press Decor_Controller.SettingsButton\n" + Wait(delay - 0.05));
    g.ExpectState(3);
    EXPECT_FALSE(g.Active("Settings/SettingsPopup"));
    g.Run(Wait(0.1));
    g.ExpectState(1);
    EXPECT_TRUE(g.Active("Settings/SettingsPopup"));

    // A slide begun during the wait wins: the overlay does not open.
    MenusGame h;
    ASSERT_TRUE(h.t->game) << h.t->error;
    h.popups->offer = true;
    h.Run("press Decor_Controller.SettingsButton\nwait 0.02");
    h.popups->offer = false;
    h.Run("press Decor_Controller.LevelsButton\n" + Wait(delay + 0.1));
    h.ExpectState(2);
    EXPECT_FALSE(h.Active("Settings/SettingsPopup"));
    h.Settle();
    EXPECT_EQ(h.Decor()["canTouch"], true);
    h.ExpectState(2);
}

}  // namespace
