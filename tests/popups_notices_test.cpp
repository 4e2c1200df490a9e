// The notices on the real scene: the no-connection popup and the notice over everything, and the
// no-hints popup with the icon of the hint that ran out, in the language of the game.
#include <gtest/gtest.h>

#include "popups/popups_controller.h"
#include "support/test_support.h"

namespace {

// Drives the connection and no-hints popups of a running game by script and checks the nodes and
// controller fields they leave behind. Each test starts its own game on an in-memory store, so no
// test sees another's state. Script lines go through Run, whose result must be empty or the test
// ends there. The waits inside a script let openings and closings play out, so the same check
// before or after a wait can give a different answer.
std::unique_ptr<TestGame> Start(const std::string& language = "en", bool online = true) {
    return StartScene({.store = ":memory:", .stored = {}, .language = language, .online = online});
}

Node& N(TestGame& g, const std::string& path) { return g.N(path); }

// The result of Get is dereferenced unchecked, so the scene must hold this controller. The
// reference is good only while the TestGame lives.
Popups_Controller& P(TestGame& g) { return *g.engine().Get<Popups_Controller>(); }

std::string Label(TestGame& g, const std::string& path) { return N(g, path).text->value; }

// Which of the three icons each plus-hint button shows: "100" is hint 1 only.
std::string Icons(TestGame& g, const std::string& button) {
    std::string shown;
    // Reads each icon's own active flag, from hint 1 to hint 3, so hint 3 alone gives "001".
    // Whether the popup around it is shown plays no part.
    for (int i = 1; i <= 3; ++i) shown += N(g, "Popups/NoHints/Panel/" + button + "/Hint (" + std::to_string(i) + ")").active ? '1' : '0';
    return shown;
}

TEST(PopupsNotices, TwoQuickNoticesAndOneCloseLeaveItClosed) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.InternetPopupInPopup\nwait 0.1"), "");
    Node& notice = N(*g, "NoConnect");
    EXPECT_GT(notice.scale, 0);
    // There is no wait in this script, because the scale has to be read at the very start of the
    // second growth. Any time added here would let it rise above 0.
    ASSERT_EQ(g->Run("call Popups_Controller.InternetPopupInPopup"), "");
    EXPECT_EQ(notice.scale, 0) << "the second call starts the growth again from nothing";
    // The half second after the close gives a growth left over from either call the time to show
    // itself, by a scale above 0 or an active node.
    ASSERT_EQ(g->Run("wait 0.05\ncall Popups_Controller.CloseNoConnect\nwait 0.5"), "");
    EXPECT_FALSE(notice.active);
    EXPECT_FALSE(N(*g, "BlackOut3").active);
    EXPECT_EQ(notice.scale, 0);
    EXPECT_EQ(N(*g, "BlackOut3").image->color.a, 0);
    EXPECT_EQ(P(*g).activePopup, nullptr);
    EXPECT_FALSE(P(*g).closedOK) << "the notice does not touch the popup manager's guard";
}

TEST(PopupsNotices, TheNoticeOverTheNoHintsPopupLeavesItOpenAndClosable) {
    auto g = Start("en", false);
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowNoHints 2\nwait 0.5\ncall Popups_Controller.InternetPopupInPopup\nwait 0.5"), "");
    Popups_Controller& p = P(*g);
    EXPECT_TRUE(N(*g, "NoConnect").active);
    EXPECT_EQ(Label(*g, "NoConnect/Title Text"), "No connection");
    EXPECT_EQ(Label(*g, "NoConnect/Text"), "Check your internet connection and try again.");
    // The address is compared: the notice lies on top, yet the controller still counts the popup
    // beneath as the active one.
    EXPECT_EQ(p.activePopup, &N(*g, "Popups/NoHints"));
    EXPECT_TRUE(p.closedOK);
    EXPECT_TRUE(p.offer);
    ASSERT_EQ(g->Run("tap NoConnect/Close\nwait 0.5"), "");
    EXPECT_FALSE(N(*g, "NoConnect").active);
    EXPECT_TRUE(N(*g, "Popups/NoHints").active);
    EXPECT_TRUE(p.offer);
    ASSERT_EQ(g->Run("tap Popups/NoHints/Close\nwait 0.5"), "");
    EXPECT_FALSE(N(*g, "Popups/NoHints").active);
    EXPECT_FALSE(p.offer);
}

TEST(PopupsNotices, TheNoHintsPopupShowsTheIconOfTheHintThatRanOut) {
    struct Case {
        const char* language;
        const char* title;
    };
    for (const Case& c : {Case{"en", "Get more hints"}, Case{"ru", "Больше подсказок"}}) {
        SCOPED_TRACE(c.language);
        auto g = Start(c.language);
        ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowNoHints 3\nwait 0.5"), "");
        EXPECT_TRUE(P(*g).offer);
        EXPECT_EQ(Icons(*g, "Plus Hint Button (1)"), "001");
        EXPECT_EQ(Icons(*g, "Plus Hint Button (2)"), "001");
        EXPECT_EQ(Label(*g, "Popups/NoHints/Title Text"), c.title);
        ASSERT_EQ(g->Run("tap Popups/NoHints/Close\nwait 0.5"), "");
        EXPECT_FALSE(P(*g).offer);
        // Reopened in the same game on purpose: switching on icon 1 without switching off icon 3
        // would read "101" here, not "100".
        ASSERT_EQ(g->Run("call Popups_Controller.ShowNoHints 1\nwait 0.5"), "");
        EXPECT_EQ(Icons(*g, "Plus Hint Button (1)"), "100") << "no icon of the earlier hint remains";
        EXPECT_EQ(Icons(*g, "Plus Hint Button (2)"), "100");
        EXPECT_EQ(Label(*g, "Popups/NoHints/Title Text"), c.title);
    }
}

TEST(PopupsNotices, TheNoHintsPopupForAnUnknownHintShowsNoIconButOpens) {
    auto g = Start();
    // Hint 2 goes first so that its icon has been on. Hint 7 matches none of the three, and an
    // icon left over would read "010" instead of "000".
    ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.ShowNoHints 2\nwait 0.5\ntap Popups/NoHints/Close\nwait 0.5\n"
                     "call Popups_Controller.ShowNoHints 7\nwait 0.5"),
              "");
    EXPECT_TRUE(N(*g, "Popups/NoHints").active);
    EXPECT_EQ(Icons(*g, "Plus Hint Button (1)"), "000");
    EXPECT_EQ(Icons(*g, "Plus Hint Button (2)"), "000");
    EXPECT_TRUE(P(*g).closedOK);
}

TEST(PopupsNotices, TheRewardControlsOfTheNoHintsPopupAskTheAdService) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1"), "");
    for (const char* button : {"Popups/NoHints/Panel/Plus Hint Button (1)", "Popups/NoHints/Panel/Plus Hint Button (2)"}) {
        const Node& b = N(*g, button);
        ASSERT_TRUE(b.button) << button;
        // The size is asserted before the entry is read, and it also rules out a second action on
        // the same tap.
        ASSERT_EQ(b.button->onClick.size(), 1u);
        EXPECT_EQ(b.button->onClick[0].Describe(), "ADS_Controller.PlusHintFromAD") << button;
    }
}

TEST(PopupsNotices, TheFullNoConnectionPopupOpensWithItsTextsAndClosesFromItsControl) {
    for (const char* language : {"en", "be"}) {
        SCOPED_TRACE(language);
        auto g = Start(language);
        ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.Internet\nwait 0.5"), "");
        // Belarusian players are expected to get the Russian texts, so "be" selects the Russian
        // strings below.
        const bool ru = std::string(language) == "be";
        EXPECT_EQ(Label(*g, "Popups/Internet/Text Title"), ru ? "Нет соединения" : "No connection");
        EXPECT_EQ(Label(*g, "Popups/Internet/Text"),
                  ru ? "Проверьте подключение к сети и попробуйте снова." : "Check your internet connection and try again.");
        EXPECT_EQ(P(*g).activePopup, &N(*g, "Popups/Internet"));
        EXPECT_FALSE(P(*g).offer);
        ASSERT_EQ(g->Run("tap Popups/Internet/Ok Button\nwait 0.5"), "");
        EXPECT_FALSE(N(*g, "Popups/Internet").active);
        EXPECT_EQ(P(*g).activePopup, nullptr);
    }
}

}  // namespace
