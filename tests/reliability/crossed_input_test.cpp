// What players do while the screen is still changing: taps that cross a slide of the bar, a move
// between levels, the move after a right answer, a popup that grows or shrinks, an ad on screen;
// and every way of reaching a completed level. Each case runs on frames of exactly 1/60 s and on
// seeded frames of random length with stalls, and must end in a state a player can make sense of.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/store_keys.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"
#include "popups/popups_controller.h"
#include "reliability/invariants.h"
#include "support/test_support.h"

namespace {

using reliability::InvariantContext;

const std::string kKey = "Gameplay/PlayArea/Keyboard/Keys/Key (";
const std::string kCard = "Levels/Scroll/Content/Card (";

std::string Joined(const std::vector<std::string>& broken) {
    std::string all;
    for (const auto& b : broken) all += b + "\n";
    return all;
}

// The driver lines that tap the keys of the current level's answer, from its first character to
// character `upTo` (exclusive), each with a key not used yet. `keys` types them on the computer's
// keyboard instead.
std::string TypeAnswer(TestGame& t, std::size_t upTo, bool keys = false) {
    auto* g = t.engine().Get<Gameplay_Controller>();
    const Levels& level = g->CurrentLevel();
    const std::string board = level.KeyboardUP + level.KeyboardDOWN;
    std::set<std::size_t> used;
    std::string lines;
    for (std::size_t i = 0; i < upTo && i < level.trueAnswer.size(); ++i) {
        const char c = level.trueAnswer[i];
        if (c == ' ') continue;
        if (keys) {
            lines += std::string("key ") + c + "\n";
            continue;
        }
        for (std::size_t k = 0; k < board.size(); ++k)
            if (board[k] == c && !used.count(k)) {
                used.insert(k);
                lines += "tap " + kKey + std::to_string(k) + ")\n";
                break;
            }
    }
    return lines;
}

struct Frames {
    const char* mode;   // "exact" or "jitter:SEED"
};

class CrossedInput : public ::testing::TestWithParam<Frames> {
protected:
    void SetUp() override { Start({}); }

    void Start(const std::map<std::string, int>& stored) {
        t = StartScene({.store = dir.File("store" + std::to_string(++starts) + ".db"), .stored = stored});
        ASSERT_TRUE(t->game) << t->error;
        ASSERT_TRUE(t->driver->SetFrames(GetParam().mode));
        g = t->engine().Get<Gameplay_Controller>();
        d = t->engine().Get<Decor_Controller>();
        p = t->engine().Get<Popups_Controller>();
    }
    void Run(const std::string& script) { ASSERT_EQ(t->Run(script), "") << script; }
    // Long enough for any move, popup or grant to end, then every rule of rest.
    void ExpectSoundRest(const InvariantContext& context = {}) {
        Run("wait 4");
        ASSERT_TRUE(reliability::AtRest(*t)) << "the game did not come to rest";
        EXPECT_EQ(Joined(reliability::CheckAlways(*t, context)), "");
        EXPECT_EQ(Joined(reliability::CheckAtRest(*t, context)), "");
    }
    bool Completed(int pack, int level) { return t->engine().Store().HasKey(store_keys::Complete(pack, level)); }
    // Completes the level on screen by typing its answer, and waits for the move that follows.
    void Solve() {
        Run(TypeAnswer(*t, std::string::npos));
        Run("wait 2");
    }

    TempDir dir;
    int starts = 0;
    std::unique_ptr<TestGame> t;
    Gameplay_Controller* g = nullptr;
    Decor_Controller* d = nullptr;
    Popups_Controller* p = nullptr;
};

// ---- a completed level shows its own answer, whichever way the player reaches it ----

TEST_P(CrossedInput, ACompletedLevelOpenedFromTheGridShowsItsOwnAnswer) {
    Run("wait 1");
    Solve();    // level 0, then the move to level 1
    Solve();    // level 1, then the move to level 2
    Run("tap Bar/Levels Button\nwait 1\ntap " + kCard + "1)\nwait 1");
    EXPECT_EQ(g->lvlID, 0);
    ExpectSoundRest();
}

TEST_P(CrossedInput, ACompletedLevelReachedByASwipeShowsItsOwnAnswer) {
    Run("wait 1");
    Solve();
    Solve();
    ASSERT_EQ(g->lvlID, 2);
    Run("drag 200 800 600 800 0.1\nwait 1");   // the finger moves right: the previous level
    EXPECT_EQ(g->lvlID, 1);
    ExpectSoundRest();
}

TEST_P(CrossedInput, TheMoveAfterARightAnswerOntoACompletedLevelShowsItsAnswer) {
    Run("wait 1\ntap Bar/Levels Button\nwait 1\ntap " + kCard + "2)\nwait 1");
    Solve();    // level 1, on to level 2
    Run("tap Bar/Levels Button\nwait 1\ntap " + kCard + "1)\nwait 1");
    Solve();    // level 0, on to level 1, which is completed
    EXPECT_EQ(g->lvlID, 1);
    ExpectSoundRest();
}

TEST_P(CrossedInput, AGameStartedOnACompletedLevelShowsItsAnswerInItsSlots) {
    for (int level = 0; level < 4; ++level) {
        std::map<std::string, int> stored{{"NowPack", 0}, {"NowLevel", level}, {"CompleteCount0", 1}, {"KeyPoint", 1}};
        for (const char* key : {"Complete0 ", "hintShowWordsLevel0 ", "hintDeleteButtonsLevel0 "}) stored[key + std::to_string(level)] = 1;
        Start(stored);
        EXPECT_EQ(g->lvlID, level);
        ExpectSoundRest({.freshStore = false});
    }
}

TEST_P(CrossedInput, TheShowAnswerHintFillsTheSlotsWithTheWholeAnswer) {
    Run("wait 1");
    Run(TypeAnswer(*t, 1));
    Run("tap Gameplay/PlayArea/Hint3\nwait 0.3");
    EXPECT_TRUE(Completed(0, 0));
    EXPECT_EQ(Joined(reliability::CheckBoard(*t)), "");
    ExpectSoundRest();
}

// ---- taps while something moves ----

// A right answer typed while the bar slides the play panel away used to queue the move after it:
// the move then ran on the grid, pulling the player back to play, or moved on from the level
// the player had picked meanwhile.
TEST_P(CrossedInput, AnAnswerTypedWhileTheBarSlidesAwayMovesNothingLater) {
    struct Case {
        const char* name;
        std::string after;     // what the player does once on the grid
        int choseNumb, level;  // where they must end
    };
    for (const Case& c : {Case{"stays on the grid", "", 2, 0}, Case{"picks level 3", "tap " + kCard + "3)\n", 3, 2}}) {
        SCOPED_TRACE(c.name);
        Start({});
        const std::size_t n = g->CurrentLevel().trueAnswer.size();
        Run("wait 1");
        Run(TypeAnswer(*t, n - 1));
        const std::string last = TypeAnswer(*t, n).substr(TypeAnswer(*t, n - 1).size());
        Run("tap Bar/Levels Button\nwait 0.05\n" + last + "wait 0.6\n" + c.after + "wait 3");
        EXPECT_EQ(d->choseNumb, c.choseNumb);
        EXPECT_EQ(g->lvlID, c.level);
        ExpectSoundRest();
    }
}

// A card tapped on the grid while the pictures still slid put the player on one level and then
// moved them on from it when the slide ended, with the grid still up.
TEST_P(CrossedInput, AGridCardTappedWhileThePicturesSlideIsRefused) {
    Run("wait 1\ndrag 600 800 300 800 0.05\ntap Bar/Levels Button\nwait 0.1\ntap " + kCard + "3)\nwait 2");
    EXPECT_EQ(d->choseNumb, 2);
    EXPECT_EQ(g->lvlID, 1) << "the slide's own target, not a level the card and the slide made together";
    ExpectSoundRest();
}

// The show-answer hint tapped while the pictures slid completed the level being left, and the
// move after it carried the player two levels on.
TEST_P(CrossedInput, AHintTappedWhileThePicturesSlideIsRefused) {
    for (const char* hint : {"Hint3", "Hint2", "Hint1"}) {
        SCOPED_TRACE(hint);
        Start({});
        Run(std::string("wait 1\ndrag 600 800 300 800 0.05\nwait 0.05\ntap Gameplay/PlayArea/") + hint + "\nwait 3");
        EXPECT_EQ(g->lvlID, 1);
        EXPECT_FALSE(Completed(0, 0));
        EXPECT_EQ(g->hintShowAnswerCount + g->hintShowWordsCount + g->hintDeleteButtonCount, 3000) << "a refused hint costs nothing";
        ExpectSoundRest();
    }
}

// The settings button tapped around the no-hints notice's closing left a dimmed screen with no
// settings window: the notice's closing end hides every popup, the settings window among them.
TEST_P(CrossedInput, SettingsTappedAroundTheNoticesClosingOpensWholeOrNotAtAll) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"while the notice closes", "wait 0.5\ntap Popups/NoHints/Close\nwait 0.1\ntap Bar/Settings Button\n"},
        {"while the notice grows", "wait 0.05\ntap Bar/Settings Button\n"},
        {"after closing it with play", "wait 0.5\ntap Bar/Gameplay Button\nwait 0.1\ntap Bar/Settings Button\n"},
        {"while the notice is open", "wait 0.5\ntap Bar/Settings Button\n"},
        {"twice, while open and closing", "wait 0.5\ntap Bar/Settings Button\nwait 0.1\ntap Bar/Settings Button\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({});
        // Before the grant, a hint's counter is 0: its button opens the no-hints notice.
        Run(std::string("wait 0.1\ntap Gameplay/PlayArea/Hint3\n") + c.script);
        ExpectSoundRest();
        // Whatever it showed, the bar leads on from it.
        Run("tap Bar/Levels Button\nwait 1");
        EXPECT_EQ(d->choseNumb, 2);
        ExpectSoundRest();
    }
}

// Letters typed on the computer's keyboard reached the board behind a rewarded video and solved it.
TEST_P(CrossedInput, TheComputersKeyboardDoesNotReachTheBoardBehindAnAd) {
    Run("wait 0.1\ntap Gameplay/PlayArea/Hint3\nwait 0.5\nad primary rewarded ready\nwait 0.1\ntap Popups/NoHints/Panel/Plus Hint Button (1)\nwait 0.1");
    ASSERT_TRUE(t->game->ads().OnScreen());
    Run("wait 1");   // the grant to every counter falls while the ad plays
    Run(TypeAnswer(*t, std::string::npos, true));
    EXPECT_FALSE(Completed(0, 0));
    Run("ad finish");
    ExpectSoundRest();
    // With the ad gone the keyboard types again.
    Run(TypeAnswer(*t, std::string::npos, true) + "wait 0.1");
    EXPECT_TRUE(Completed(0, 0));
}

// The reward button tapped while the notice still grew took the notice away at once, but the
// growth's end still marked a popup as closable: the next popup then closed during its opening.
TEST_P(CrossedInput, TheRewardButtonWhileTheNoticeGrowsLeavesNoStrayClose) {
    Run("ad primary rewarded ready\nwait 0.1\ntap Gameplay/PlayArea/Hint3\nwait 0.05\ntap Popups/NoHints/Panel/Plus Hint Button (1)\nwait 0.5");
    if (t->game->ads().OnScreen()) Run("ad finish");
    ExpectSoundRest();
    if (p->activePopup) Run("tap Popups/NoHints/Close\nwait 1");
    // The next popup refuses a close while it grows, and stays open.
    Run("call Popups_Controller.ShowPopup 1\ncall Popups_Controller.ClosePopup\nwait 1");
    EXPECT_EQ(p->activePopup, &t->N("Popups/Internet"));
    EXPECT_TRUE(p->closedOK);
}

// The settings dimmer popped in at full strength when the overlay had last been left by a slide.
TEST_P(CrossedInput, TheSettingsDimmerFadesInAfterASlideTookTheOverlayAway) {
    Run("wait 1\ntap Bar/Settings Button\nwait 0.5\ntap Bar/Levels Button\nwait 1\ntap Bar/Settings Button");
    ASSERT_TRUE(d->SettingsFade->ActiveInHierarchy());
    EXPECT_LT(d->SettingsFade->image->color.a, 0.5f) << "the dimmer starts dark instead of fading in";
    ExpectSoundRest();
}

// After the hint panel's own close, the hints button kept its highlight and did nothing.
TEST_P(CrossedInput, TheHintsButtonReopensThePanelAfterItsClose) {
    Run("wait 1\ntap Bar/Hint Button\nwait 0.5\ntap HintsDim\nwait 0.5");
    EXPECT_FALSE(d->hints->ActiveInHierarchy());
    EXPECT_EQ(d->choseNumb, 4);
    Run("tap Bar/Hint Button\nwait 0.5");
    EXPECT_TRUE(d->hints->ActiveInHierarchy());
    EXPECT_TRUE(d->darkFromHints->ActiveInHierarchy());
    ExpectSoundRest();
}

// A tap on the settings window while it shrank away still worked: its developer corner gave the
// highlight back a second time, to play, over the hint panel that the bar had opened meanwhile.
TEST_P(CrossedInput, TheSettingsWindowTakesNoTapsWhileItShrinks) {
    Run("wait 1\ntap Bar/Settings Button\nwait 0.5");
    ASSERT_TRUE(p->sound);
    Run("tap Bar/Hint Button\ntap Settings/SettingsPopup/Sound Switch\n");
    EXPECT_TRUE(p->sound) << "the shrinking window's switch flipped";
    EXPECT_EQ(d->choseNumb, 4);
    ExpectSoundRest();
    // Open again, it answers at once.
    Run("tap Bar/Settings Button\nwait 0.5\ntap Settings/SettingsPopup/Sound Switch");
    EXPECT_FALSE(p->sound);
}

INSTANTIATE_TEST_SUITE_P(Frames, CrossedInput,
                         ::testing::Values(Frames{"exact"}, Frames{"jitter:1"}, Frames{"jitter:2"}, Frames{"jitter:7"}),
                         [](const ::testing::TestParamInfo<Frames>& info) {
                             std::string name = info.param.mode;
                             for (char& c : name)
                                 if (c == ':') c = '_';
                             return name;
                         });

}  // namespace
