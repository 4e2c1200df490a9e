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
#include "reliability/crossed_sequences.h"
#include "reliability/invariants.h"
#include "support/test_support.h"

namespace {

using reliability::CrossedSequence;
using reliability::InvariantContext;

std::string Joined(const std::vector<std::string>& broken) {
    std::string all;
    for (const auto& b : broken) all += b + "\n";
    return all;
}

struct Frames {
    const char* mode;   // "exact" or "jitter:SEED"
};

// Plays the sequences of tests/reliability/crossed_sequences.cpp, stopping at each of their
// looks for the test to look at the game.
class CrossedInput : public ::testing::TestWithParam<Frames> {
protected:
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

    // A new game on the sequence's store, about to play its first step.
    void Begin(const CrossedSequence& s) {
        sequence = &s;
        next = 0;
        Start(s.stored);
    }
    // The single sequence of a group.
    void Begin(const std::string& group) {
        const auto found = reliability::SequencesOf(group);
        ASSERT_EQ(found.size(), 1u) << group;
        Begin(*found[0]);
    }
    // Plays on to the next look (true) or to the end (false).
    bool ToLook() {
        while (next < sequence->steps.size() && !HasFatalFailure()) {
            const std::string& step = sequence->steps[next++];
            if (step == "look") return true;
            Step(step);
        }
        return false;
    }
    // Plays on to the end; a look left on the way is one the test forgot.
    void ToEnd() { EXPECT_FALSE(ToLook()) << "a look at step " << next << " that the test does not take"; }
    // Plays each of the `count` sequences of a group, with `look` at its one look.
    void PlayEach(const std::string& group, std::size_t count, const std::function<void(const CrossedSequence&)>& look) {
        const auto sequences = reliability::SequencesOf(group);
        ASSERT_EQ(sequences.size(), count) << group;
        for (const CrossedSequence* s : sequences) {
            SCOPED_TRACE(s->name);
            Begin(*s);
            ASSERT_TRUE(ToLook());
            look(*s);
            ToEnd();
        }
    }

    TempDir dir;
    int starts = 0;
    std::unique_ptr<TestGame> t;
    Gameplay_Controller* g = nullptr;
    Decor_Controller* d = nullptr;
    Popups_Controller* p = nullptr;
    const CrossedSequence* sequence = nullptr;
    std::size_t next = 0;

private:
    void Step(const std::string& step) {
        SCOPED_TRACE("step " + std::to_string(next) + ": " + step);
        if (step == "rest") return ExpectSoundRest(sequence->context);
        if (step == "end ad") {
            if (t->game->ads().OnScreen()) Run("ad finish");
            return;
        }
        if (step.rfind("expect ", 0) == 0) {
            EXPECT_EQ(Joined(reliability::CheckExpectation(*t->game, step)), "");
            return;
        }
        if (step.rfind("answer", 0) == 0) {
            std::string error;
            const auto lines = reliability::AnswerLines(g->CurrentLevel(), step, error);
            ASSERT_EQ(error, "");
            for (const auto& line : lines) Run(line);
            return;
        }
        Run(step);
    }
};

// ---- a completed level shows its own answer, whichever way the player reaches it ----

TEST_P(CrossedInput, ACompletedLevelOpenedFromTheGridShowsItsOwnAnswer) {
    Begin("CompletedLevelFromTheGrid");   // levels 0 and 1 solved, then level 0 from the grid
    ASSERT_TRUE(ToLook());
    EXPECT_EQ(g->lvlID, 0);
    ToEnd();
}

TEST_P(CrossedInput, ACompletedLevelReachedByASwipeShowsItsOwnAnswer) {
    Begin("CompletedLevelBySwipe");
    ASSERT_TRUE(ToLook());
    ASSERT_EQ(g->lvlID, 2);
    ASSERT_TRUE(ToLook());
    EXPECT_EQ(g->lvlID, 1);
    ToEnd();
}

TEST_P(CrossedInput, TheMoveAfterARightAnswerOntoACompletedLevelShowsItsAnswer) {
    Begin("MoveAfterAnAnswerOntoACompletedLevel");
    ASSERT_TRUE(ToLook());
    EXPECT_EQ(g->lvlID, 1);
    ToEnd();
}

TEST_P(CrossedInput, AGameStartedOnACompletedLevelShowsItsAnswerInItsSlots) {
    PlayEach("StartedOnACompletedLevel", 4, [&](const CrossedSequence& s) { EXPECT_EQ(g->lvlID, s.stored.at("NowLevel")); });
}

TEST_P(CrossedInput, TheShowAnswerHintFillsTheSlotsWithTheWholeAnswer) {
    Begin("ShowAnswerFillsTheSlots");   // a letter typed, then the hint
    ASSERT_TRUE(ToLook());
    EXPECT_TRUE(Completed(0, 0));
    EXPECT_EQ(Joined(reliability::CheckBoard(*t)), "");
    ToEnd();
}

// ---- taps while something moves ----

// A right answer typed while the bar slides the play panel away used to queue the move after it:
// the move then ran on the grid, pulling the player back to play, or moved on from the level
// the player had picked meanwhile.
TEST_P(CrossedInput, AnAnswerTypedWhileTheBarSlidesAwayMovesNothingLater) {
    struct Where {
        int choseNumb, level;   // where the player must end
    };
    const std::map<std::string, Where> where{{"StaysOnTheGrid", {2, 0}}, {"PicksLevel3", {3, 2}}};
    PlayEach("AnswerWhileTheBarSlidesAway", where.size(), [&](const CrossedSequence& s) {
        EXPECT_EQ(d->choseNumb, where.at(s.name).choseNumb);
        EXPECT_EQ(g->lvlID, where.at(s.name).level);
    });
}

// A card tapped on the grid while the pictures still slid put the player on one level and then
// moved them on from it when the slide ended, with the grid still up.
TEST_P(CrossedInput, AGridCardTappedWhileThePicturesSlideIsRefused) {
    Begin("GridCardWhileThePicturesSlide");
    ASSERT_TRUE(ToLook());
    EXPECT_EQ(d->choseNumb, 2);
    EXPECT_EQ(g->lvlID, 1) << "the slide's own target, not a level the card and the slide made together";
    ToEnd();
}

// The show-answer hint tapped while the pictures slid completed the level being left, and the
// move after it carried the player two levels on.
TEST_P(CrossedInput, AHintTappedWhileThePicturesSlideIsRefused) {
    PlayEach("HintWhileThePicturesSlide", 3, [&](const CrossedSequence&) {
        EXPECT_EQ(g->lvlID, 1);
        EXPECT_FALSE(Completed(0, 0));
        EXPECT_EQ(g->hintShowAnswerCount + g->hintShowWordsCount + g->hintDeleteButtonCount, 3000) << "a refused hint costs nothing";
    });
}

// The settings button tapped around the no-hints notice's closing left a dimmed screen with no
// settings window: the notice's closing end hides every popup, the settings window among them.
TEST_P(CrossedInput, SettingsTappedAroundTheNoticesClosingOpensWholeOrNotAtAll) {
    // Whatever it showed, sound at rest, the bar leads on from it.
    PlayEach("SettingsAroundTheNoticesClosing", 5, [&](const CrossedSequence&) { EXPECT_EQ(d->choseNumb, 2); });
}

// Letters typed on the computer's keyboard reached the board behind a rewarded video and solved it.
TEST_P(CrossedInput, TheComputersKeyboardDoesNotReachTheBoardBehindAnAd) {
    Begin("KeyboardBehindAnAd");
    ASSERT_TRUE(ToLook());
    ASSERT_TRUE(t->game->ads().OnScreen());
    ASSERT_TRUE(ToLook());   // the answer typed while the ad plays
    EXPECT_FALSE(Completed(0, 0));
    ASSERT_TRUE(ToLook());   // with the ad gone the keyboard types again
    EXPECT_TRUE(Completed(0, 0));
    ToEnd();
}

// The reward button tapped while the notice still grew took the notice away at once, but the
// growth's end still marked a popup as closable: the next popup then closed during its opening.
TEST_P(CrossedInput, TheRewardButtonWhileTheNoticeGrowsLeavesNoStrayClose) {
    Begin("RewardButtonWhileTheNoticeGrows");
    ToEnd();
    if (p->activePopup) Run("tap Popups/NoHints/Close\nwait 1");
    // The next popup refuses a close while it grows, and stays open.
    Run("call Popups_Controller.ShowPopup 1\ncall Popups_Controller.ClosePopup\nwait 1");
    EXPECT_EQ(p->activePopup, &t->N("Popups/Internet"));
    EXPECT_TRUE(p->closedOK);
}

// The settings dimmer popped in at full strength when the overlay had last been left by a slide.
TEST_P(CrossedInput, TheSettingsDimmerFadesInAfterASlideTookTheOverlayAway) {
    Begin("SettingsDimmerAfterASlide");
    ASSERT_TRUE(ToLook());
    ASSERT_TRUE(d->SettingsFade->ActiveInHierarchy());
    EXPECT_LT(d->SettingsFade->image->color.a, 0.5f) << "the dimmer starts dark instead of fading in";
    ToEnd();
}

// After the hint panel's own close, the hints button kept its highlight and did nothing.
TEST_P(CrossedInput, TheHintsButtonReopensThePanelAfterItsClose) {
    Begin("HintsButtonAfterTheHintPanelsClose");
    ASSERT_TRUE(ToLook());
    EXPECT_FALSE(d->hints->ActiveInHierarchy());
    EXPECT_EQ(d->choseNumb, 4);
    ASSERT_TRUE(ToLook());
    EXPECT_TRUE(d->hints->ActiveInHierarchy());
    EXPECT_TRUE(d->darkFromHints->ActiveInHierarchy());
    ToEnd();
}

// A tap on the settings window while it shrank away still worked: its developer corner gave the
// highlight back a second time, to play, over the hint panel that the bar had opened meanwhile.
TEST_P(CrossedInput, TheSettingsWindowTakesNoTapsWhileItShrinks) {
    Begin("SettingsWindowWhileItShrinks");
    ASSERT_TRUE(ToLook());
    ASSERT_TRUE(p->sound);
    ASSERT_TRUE(ToLook());   // the bar's hint button and the shrinking window's switch
    EXPECT_TRUE(p->sound) << "the shrinking window's switch flipped";
    EXPECT_EQ(d->choseNumb, 4);
    ASSERT_TRUE(ToLook());   // open again, it answers at once
    EXPECT_FALSE(p->sound);
    ToEnd();
}

// Every sequence of the table belongs to one of the tests above.
TEST(CrossedSequences, EachGroupIsPlayedByATest) {
    const std::set<std::string> played = {"CompletedLevelFromTheGrid", "CompletedLevelBySwipe", "MoveAfterAnAnswerOntoACompletedLevel",
                                          "StartedOnACompletedLevel", "ShowAnswerFillsTheSlots", "AnswerWhileTheBarSlidesAway",
                                          "GridCardWhileThePicturesSlide", "HintWhileThePicturesSlide", "SettingsAroundTheNoticesClosing",
                                          "KeyboardBehindAnAd", "RewardButtonWhileTheNoticeGrows", "SettingsDimmerAfterASlide",
                                          "HintsButtonAfterTheHintPanelsClose", "SettingsWindowWhileItShrinks"};
    std::set<std::string> names;
    for (const CrossedSequence& s : reliability::CrossedSequences()) {
        EXPECT_TRUE(played.count(s.group)) << s.group << " is played by no test";
        EXPECT_TRUE(names.insert(s.TestName()).second) << s.TestName() << " twice";
        // After its last rest only rules are asked: the window test takes its end there.
        auto last = s.steps.end();
        while (last != s.steps.begin() && (last - 1)->rfind("expect ", 0) == 0) --last;
        EXPECT_TRUE(last != s.steps.begin() && *(last - 1) == "rest") << s.TestName() << " does not end at rest";
    }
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
