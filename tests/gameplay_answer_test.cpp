// Answer entry and checking: typing, spaces, delete, the wrong answer's flash, a right answer
// with everything it stores, the key points, and the completion of a pack.
#include <gtest/gtest.h>

#include "fixtures/gameplay/play_fixture.h"

using namespace gameplay_test;

namespace {

// Level takes only the level index, so packNumb has to be set first; in the other order the level
// would come from the pack that was open before.
void Open(Play& p, int pack, int level) {
    p.g->packNumb = pack;
    p.g->Level(level);
}

}  // namespace

TEST(GameplayAnswer, TypingFillsTheSlotsInOrderAndUsesTheKeys) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    // The default board is "SUN", three slots. Key 0 holds its S, so this one tap fills slot 0 and
    // uses up the key.
    p.Run("tap " + Key(0));   // S
    EXPECT_EQ(p.Node(Slot(0))["sprite"], "slots/S");
    EXPECT_EQ(p.Node(Slot(0))["color"], kLetter);
    EXPECT_EQ(p.Node(Key(0))["interactable"], false);
    EXPECT_EQ(p.Node(Key(0))["color"], kClearJson);
    EXPECT_EQ(p.Node(Key(0) + "/Word")["color"], kClearJson);
    EXPECT_EQ(p.Field("memorization")[0], 0);
    EXPECT_EQ(p.Field("haveClickOnKeyboard"), true);
    // The typed letter pops to 1.3 and settles back within twice the bar's speed.
    const double d = p.Decor().speed;
    // The samples avoid the exact turning points: the first falls 0.02 s before the peak, hence
    // the 0.01 tolerance, and the second at 2d + 0.03 s, just after the letter has settled.
    p.Wait(d - 0.02);
    EXPECT_NEAR(p.Node(Slot(0))["scale"].get<double>(), 1.3, 0.01);
    p.Wait(d + 0.05);
    EXPECT_EQ(p.Node(Slot(0))["scale"], 1);
    // A tap on a used key is refused by its button.
    p.Run("tap " + Key(0));
    // The two counters add up to the slots of the answer: one filled and two open out of three. A
    // refused second tap must leave both as they were.
    EXPECT_EQ(p.Field("clickcount"), 1);
    EXPECT_EQ(p.Field("pointscount"), 2);
}

TEST(GameplayAnswer, ASpaceIsPassedByOneTapAndOneDelete) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    Open(p, 0, 2);   // "AB CD"
    p.Type("ABC");
    // Three letters give a count of 4 because the space in slot 2 is passed along with them, and
    // the C lands in slot 3. One of the five slots is left.
    EXPECT_EQ(p.Field("clickcount"), 4);
    EXPECT_EQ(p.Field("pointscount"), 1);
    EXPECT_EQ(p.Field("InputAnswerArray")[2], " ");
    EXPECT_EQ(p.Field("InputAnswerArray")[3], "C");
    EXPECT_EQ(p.Node(Slot(3))["sprite"], "slots/C");
    EXPECT_EQ(p.Node(Slot(2))["color"], kClearJson);

    p.Run("tap " + kPlay + "/Keyboard/Delete");
    // Only C is taken back here. The space stays passed, so the count goes from 4 to 3 and not to
    // 2.
    EXPECT_EQ(p.Field("clickcount"), 3);
    EXPECT_EQ(p.Node(Slot(3))["sprite"], "slots/empty");
    EXPECT_EQ(p.Node(Slot(3))["color"], kWhite);
    EXPECT_EQ(p.Node(Key(2))["interactable"], true);   // C came back
    EXPECT_EQ(p.Node(Key(2))["color"], kWhite);
    p.Run("tap " + kPlay + "/Keyboard/Delete");
    // This delete steps back over the space and takes B as well, so the count falls from 3 to 1
    // and 5 - 1 = 4 slots are open again.
    EXPECT_EQ(p.Field("clickcount"), 1);
    EXPECT_EQ(p.Field("pointscount"), 4);
    EXPECT_EQ(p.Node(Slot(1))["sprite"], "slots/empty");
    EXPECT_EQ(p.Node(Key(1))["interactable"], true);   // B came back
    EXPECT_EQ(p.Node(Key(0))["interactable"], false);  // A still typed
}

TEST(GameplayAnswer, DeleteOnAnEmptyBoardDoesNothing) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Run("tap " + kPlay + "/Keyboard/Delete");
    // Nothing has been typed, so the count must stay at 0 and not go negative, with all three
    // slots still open and no sound or vibration.
    EXPECT_EQ(p.Field("clickcount"), 0);
    EXPECT_EQ(p.Field("pointscount"), 3);
    EXPECT_TRUE(p.t->platform.vibration.vibrations.empty());
    EXPECT_TRUE(p.Clips().empty());
}

TEST(GameplayAnswer, TheLastKeyOfARightAnswerPlaysRightButNoClick) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Type("SUN");
    // The third tap vibrates like the others, but its clip is the right answer's in place of the
    // click.
    EXPECT_EQ(p.Clips(), (std::vector<std::string>{"2:click", "2:click", "1:right"}));
    EXPECT_EQ(p.t->platform.vibration.vibrations, (std::vector<int>{50, 50, 50}));
}

TEST(GameplayAnswer, ASpaceJustBeforeTheLastSlotLetsTheLastKeyClick) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    Open(p, 1, 1);   // "UP 7": the tap after P passes the space and fills the last slot
    p.Type("UP");
    // Clearing the played clips leaves only those of the final key to compare.
    p.t->platform.audio.played.clear();
    p.TypeChar('7');
    EXPECT_EQ(p.Clips(), (std::vector<std::string>{"2:click", "1:right"}));
    EXPECT_TRUE(p.LevelRecord(1, 1).levelComplete);
    p.Wait(2);   // the keys wait for the move after the answer

    Open(p, 0, 2);   // "AB CD": the space comes before the fourth slot, not the last
    p.Type("ABC");
    p.t->platform.audio.played.clear();
    p.TypeChar('D');
    EXPECT_EQ(p.Clips(), (std::vector<std::string>{"1:right"}));
}

TEST(GameplayAnswer, AWrongAnswerFlashesAndSettlesAfterTwiceTheSpeed) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    Open(p, 0, 1);   // "HOT DOG"
    // Six letters fill seven slots, since the space in slot 3 is passed. Slots 5 and 6 then hold G
    // and O in place of O and G.
    p.Type("HOTDGO");   // the last two swapped
    EXPECT_EQ(p.Clips().back(), "2:wrong");
    // The flash covers each letter slot, including the four that hold the right letter. Only the
    // space, slot 3, stays clear.
    for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(p.Node(Slot(i))["color"], kWrong) << i;
    EXPECT_EQ(p.Node(Slot(3))["color"], kClearJson);
    const double d = p.Decor().speed;
    p.Wait(d - 0.02);
    for (int i : {0, 6}) EXPECT_NEAR(p.Node(Slot(i))["scale"].get<double>(), 1.3, 0.01) << i;
    EXPECT_EQ(p.Node(Slot(0))["color"], kWrong);
    EXPECT_EQ(p.Node(Slot(3))["scale"], 1);
    // After d seconds the slots take the letter colour and shrink back over d seconds.
    p.Wait(0.05);
    EXPECT_EQ(p.Node(Slot(0))["color"], kLetter);
    EXPECT_GT(p.Node(Slot(0))["scale"].get<double>(), 1.0);
    p.Wait(d);
    for (int i : {0, 1, 2, 4, 5, 6}) {
        EXPECT_EQ(p.Node(Slot(i))["scale"], 1) << i;
        EXPECT_EQ(p.Node(Slot(i))["color"], kLetter) << i;
    }
    EXPECT_EQ(p.Node(Slot(3))["color"], kClearJson);
    // The board stays full and the level unfinished.
    EXPECT_EQ(p.Field("pointscount"), 0);
    EXPECT_FALSE(p.LevelRecord(0, 1).levelComplete);
    EXPECT_FALSE(p.Has("Complete0 1"));
    EXPECT_EQ(p.Node(kPlay + "/Keyboard")["shown"], true);
}

TEST(GameplayAnswer, AKeyOnAFullBoardOnlyVibrates) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Type("SUA");   // wrong
    p.Wait(1);
    // Taken after the wrong answer's sounds, so that an equal size later proves the extra tap
    // added no clip.
    const auto clips = p.Clips().size();
    const auto typed = p.Typed();
    p.Run("tap " + Key(9));   // a usable key
    // Three vibrations come from typing SUA and the fourth from the tap that found no open slot.
    EXPECT_EQ(p.t->platform.vibration.vibrations.size(), 4u);
    EXPECT_EQ(p.Clips().size(), clips);
    EXPECT_EQ(p.Typed(), typed);
    EXPECT_EQ(p.Node(Key(9))["interactable"], true);
}

TEST(GameplayAnswer, DeleteThenRetypeGivesTheRightAnswer) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Type("SUA");
    p.Wait(1);
    // Delete opens the last slot again, so the N fills the board a second time and the answer is
    // checked anew.
    p.Run("tap " + kPlay + "/Keyboard/Delete");
    p.TypeChar('N');
    EXPECT_TRUE(p.LevelRecord(0, 0).levelComplete);
}

TEST(GameplayAnswer, ARightAnswerCompletesAndStoresTheLevel) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Wait(1);
    p.Type("SUN");
    const Levels& level = p.LevelRecord(0, 0);
    EXPECT_TRUE(level.levelComplete);
    // No hint was used in this test; completing the level is what marks all three as spent.
    EXPECT_TRUE(level.hintShowWordsLevel);
    EXPECT_TRUE(level.hintDeleteButtonsLevel);
    EXPECT_TRUE(level.hintShowAnswerLevel);
    EXPECT_EQ(p.Get("Complete0 0"), 1);
    EXPECT_EQ(p.Get("hintShowWordsLevel0 0"), 1);
    EXPECT_EQ(p.Get("hintDeleteButtonsLevel0 0"), 1);
    EXPECT_EQ(p.Get("CompleteCount0"), 1);
    EXPECT_EQ(p.Get("KeyPoint"), 1);
    // This is the pack's first completion, and one is not enough to unlock the next pack.
    EXPECT_FALSE(p.Has("lastPackNumb"));
    EXPECT_FALSE(p.Has("Unlock1 0"));
    EXPECT_EQ(p.Catalogue().pack[0].completeCount, 1);
    EXPECT_FALSE(p.Decor().canTouch);
    EXPECT_FALSE(p.g->visibleButtons);
    EXPECT_EQ(p.Node(kPlay + "/Keyboard")["active"], false);
    EXPECT_EQ(p.Node(kPlay + "/AfterAnswer")["shown"], true);
    EXPECT_EQ(p.Node(kPlay + "/AfterAnswer")["text"], "About SUN.");
    EXPECT_EQ(p.Node(kPlay + "/KeyPoints/Count")["text"], "1/4");
    EXPECT_EQ(p.Node(kPlay + "/KeyPoints/Track/Bar")["width"], 44);
    for (const char* h : {"/Hint1", "/Hint2", "/Hint3"})
        EXPECT_EQ(p.Node(kPlay + h + "/Image")["color"], nlohmann::json::parse("[0.45,0.49,0.51,0.4]")) << h;
    // The slots keep the answer.
    EXPECT_EQ(p.Node(Slot(2))["sprite"], "slots/N");
    // The next level slides in after 0.9 s and the slide; then the bar takes taps again.
    p.Wait(0.85);
    EXPECT_EQ(p.g->lvlID, 0);
    p.Wait(0.1);
    EXPECT_FALSE(p.g->swipe);
    p.Wait(0.3);
    EXPECT_TRUE(p.g->swipe);
    EXPECT_EQ(p.g->lvlID, 1);
    EXPECT_EQ(p.Get("NowLevel"), 1);
    EXPECT_TRUE(p.Decor().canTouch);
}

TEST(GameplayAnswer, KeyPointsRunOneTwoThreeZero) {
    struct Case {
        int before, after;
        const char* text;
        int width;
    };
    // Each point adds 44 to the bar's width, so three give 132. The fourth empties the bar, and
    // the stored count returns to 0 instead of reaching 4.
    for (const Case c : {Case{0, 1, "1/4", 44}, Case{1, 2, "2/4", 88}, Case{2, 3, "3/4", 132}, Case{3, 0, "0/4", 0}}) {
        Play p;
        p.Start({{"KeyPoint", c.before}});
        ASSERT_TRUE(p.t->game) << p.t->error;
        p.g->KeyPoint();
        EXPECT_EQ(p.g->keyPoint, c.after);
        EXPECT_EQ(p.Get("KeyPoint"), c.after);
        EXPECT_EQ(p.Node(kPlay + "/KeyPoints/Count")["text"], c.text);
        EXPECT_EQ(p.Node(kPlay + "/KeyPoints/Track/Bar")["width"], c.width);
    }
}

TEST(GameplayAnswer, TheThirdCompletionOfAPackMovesOnToTheNextLevel) {
    Play p;
    // Levels 0 and 1 are stored as complete, so finishing level 3 makes three and leaves level 2
    // open.
    p.Start({{"NowPack", 2}, {"NowLevel", 3}, {"CompleteCount2", 2}, {"Complete2 0", 1}, {"Complete2 1", 1}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Wait(1);
    p.Type("PIG");
    EXPECT_EQ(p.Catalogue().pack[2].completeCount, 3);
    EXPECT_EQ(p.Get("CompleteCount2"), 3);
    EXPECT_FALSE(p.Has("Unlock3 0"));
    // Level 3 wraps to level 0 of the same pack.
    p.Wait(0.9 + 0.27 + 0.1);
    EXPECT_EQ(p.g->packNumb, 2);
    // Level 0 was already complete, so the move goes by index and does not look for the unfinished
    // level 2.
    EXPECT_EQ(p.g->lvlID, 0);
}

TEST(GameplayAnswer, TheFourthCompletionUnlocksTheNextPackAndGoesToTheGrid) {
    Play p;
    // Level 1 is the only one of pack 2 still open, so finishing it brings the stored count from 3
    // to 4.
    p.Start({{"Unlock2 1", 1}, {"CompleteCount2", 3}, {"Complete2 0", 1}, {"Complete2 2", 1}, {"Complete2 3", 1}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Wait(1);
    p.Run("call Gameplay_Controller.ClickOnLevel 10");
    // These stop the test if the call opened another level, where DOG would not be the answer.
    ASSERT_EQ(p.g->packNumb, 2);
    ASSERT_EQ(p.g->lvlID, 1);
    p.Type("DOG");
    EXPECT_EQ(p.Catalogue().pack[2].completeCount, 4);
    EXPECT_EQ(p.Get("CompleteCount2"), 4);
    EXPECT_EQ(p.g->lastPackNumb, 3);
    EXPECT_EQ(p.Get("lastPackNumb"), 3);
    // All four levels of pack 3 open at once, while pack 4 stays locked.
    for (int l = 0; l < 4; ++l) EXPECT_EQ(p.Get("Unlock3 " + std::to_string(l)), 1) << l;
    EXPECT_FALSE(p.Has("Unlock4 0"));
    EXPECT_FALSE(p.Decor().canTouch);
    // The checks at 0.65 s and 0.75 s bracket the moment when the grid is asked for; touch is
    // still off at the first.
    p.Wait(0.65);
    EXPECT_FALSE(p.g->scrollTrue);
    EXPECT_FALSE(p.Decor().canTouch);
    p.Wait(0.1);
    // No slide: the level stays, and the level grid is asked for with the scroll pending.
    EXPECT_EQ(p.g->lvlID, 1);
    EXPECT_TRUE(p.g->swipe);
    EXPECT_TRUE(p.g->scrollTrue);
    // The grid is asked for at the pack just finished, 2, not at the newly unlocked 3.
    EXPECT_EQ(p.Decor().choseNumb, 2);
}
