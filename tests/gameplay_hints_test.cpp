// The hints: each alone, the first two together in both orders, their counters and badges,
// the empty counter that opens the no-hints popup, and the grants that refill them.
#include <gtest/gtest.h>

#include "fixtures/gameplay/play_fixture.h"

using namespace gameplay_test;

namespace {

// The colour of a hint button's picture once that hint has been used on the current level; an
// unused one stays kWhite.
const nlohmann::json kDisabled = nlohmann::json::parse("[0.45,0.49,0.51,0.4]");

// Keys that "SUN"'s marks ("1110000001" + "1111100000") remove.
bool Removed(int i) { return (i >= 3 && i <= 8) || i >= 15; }

// A game past the start-up grant, on "SUN".
void Ready(Play& p, const std::map<std::string, int>& stored = {}) {
    // A fatal assertion leaves only this helper, not the test that called it. The 1.2 s wait
    // outlasts the grant at 0.7 s and its badge animation, so each counter stands at 1000.
    // Clearing the played clips lets Clips() report just what the test itself causes.
    p.Start(stored);
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Wait(1.2);
    p.t->platform.audio.played.clear();
}

// The tap goes through the driver by scene path, so it meets the same button state as a player's
// finger.
void Tap(Play& p, const char* hint) { p.Run("tap " + kPlay + "/" + hint); }

}  // namespace

// Two letters are typed first so that the reset has something to undo: clickcount falls from 2 to
// 0 and slot 0 loses its S.
TEST(GameplayHints, DeleteKeysRemovesTheMarkedKeysOnce) {
    Play p;
    Ready(p);
    p.Type("SU");
    p.t->platform.audio.played.clear();
    Tap(p, "Hint1");
    EXPECT_EQ(p.Clips(), (std::vector<std::string>{"0:hint"}));
    // The board is reset, then the marked keys are removed.
    EXPECT_EQ(p.Field("clickcount"), 0);
    EXPECT_EQ(p.Node(Slot(0))["sprite"], "slots/empty");
    EXPECT_EQ(p.Node(Slot(0))["color"], kWhite);
    // Key i is character i of the two mark strings joined: a 1 keeps the key and a 0 removes it.
    // So 3 to 8 go from the first string and 15 to 19 from the second, while 9 to 14 stay.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(p.Node(Key(i))["interactable"], !Removed(i)) << i;
        EXPECT_EQ(p.Node(Key(i) + "/Word")["color"], Removed(i) ? kClearJson : kWhite) << i;
    }
    EXPECT_EQ(p.g->hintDeleteButtonCount, 999);
    // The grant itself is not stored, so this value was written by the use: 1000 - 1 = 999.
    EXPECT_EQ(p.Get("hintDeleteButtonCount"), 999);
    EXPECT_EQ(p.Node(kPlay + "/Hint1/Popup/Text")["text"], "999");
    // Use is recorded per level, under a key that ends in the pack number, a space and the level
    // number.
    EXPECT_EQ(p.Get("hintDeleteButtonsLevel0 0"), 1);
    EXPECT_TRUE(p.LevelRecord(0, 0).hintDeleteButtonsLevel);
    EXPECT_EQ(p.Node(kPlay + "/Hint1/Image")["color"], kDisabled);
    EXPECT_EQ(p.g->hintShowWordsCount, 1000);
    // A second use on the same level does nothing at all.
    p.Type("S");
    Tap(p, "Hint1");
    EXPECT_EQ(p.g->hintDeleteButtonCount, 999);
    // The refusal has to come before the board reset: the S typed just now is still counted, where
    // a reset would have left 0.
    EXPECT_EQ(p.Field("clickcount"), 1);
}

TEST(GameplayHints, ShowLettersReplacesTheTypedLettersWithGuides) {
    Play p;
    Ready(p);
    // The wrong order is deliberate. N sits in slot 0 and U in slot 1, so the guides S and N in
    // slots 0 and 2 cannot be leftovers of typing.
    p.Type("NU");
    p.t->platform.audio.played.clear();
    Tap(p, "Hint2");
    EXPECT_EQ(p.Clips(), (std::vector<std::string>{"0:hint"}));
    EXPECT_EQ(p.Field("clickcount"), 0);
    EXPECT_EQ(p.Node(Slot(0))["sprite"], "slots/S");
    EXPECT_EQ(p.Node(Slot(0))["color"], kRevealed);
    EXPECT_EQ(p.Node(Slot(1))["sprite"], "slots/empty");
    EXPECT_EQ(p.Node(Slot(1))["color"], kWhite);
    EXPECT_EQ(p.Node(Slot(2))["sprite"], "slots/N");
    // One entry per slot, true where a guide stands: S and N are shown and the middle U is left
    // for the player.
    EXPECT_EQ(p.Field("opacityWords"), nlohmann::json::parse("[true,false,true]"));
    // The keys typed before come back.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.Node(Key(i))["interactable"], true) << i;
    EXPECT_EQ(p.g->hintShowWordsCount, 999);
    EXPECT_EQ(p.Get("hintShowWordsCount"), 999);
    EXPECT_EQ(p.Get("hintShowWordsLevel0 0"), 1);
    EXPECT_EQ(p.Node(kPlay + "/Hint2/Image")["color"], kDisabled);
    EXPECT_EQ(p.Node(kPlay + "/Hint1/Image")["color"], kWhite);
    Tap(p, "Hint2");
    EXPECT_EQ(p.g->hintShowWordsCount, 999);
    // Typing replaces the guides; a delete brings a guide back, and the key that covered it.
    p.Type("S");
    EXPECT_EQ(p.Node(Slot(0))["color"], kLetter);
    p.Run("tap " + kPlay + "/Keyboard/Delete");
    EXPECT_EQ(p.Node(Slot(0))["sprite"], "slots/S");
    EXPECT_EQ(p.Node(Slot(0))["color"], kRevealed);
    // The input array holds the guide's letter again, not a blank, although nothing is typed in
    // that slot.
    EXPECT_EQ(p.Field("InputAnswerArray")[0], "S");
    EXPECT_EQ(p.Node(Key(0))["interactable"], true);
    // Guides do not count as typed letters, so the whole word still has to be entered over them to
    // complete the level.
    p.Type("SUN");
    EXPECT_TRUE(p.LevelRecord(0, 0).levelComplete);
}

// The second hint resets the board, which would wipe the guides, so it has to put them back. Doing
// that must neither charge the first hint again (998) nor play a second clip.
TEST(GameplayHints, DeleteKeysAfterShowLettersKeepsBothAndChargesOnlyItself) {
    Play p;
    Ready(p);
    Tap(p, "Hint2");
    p.Type("S");
    p.t->platform.audio.played.clear();
    Tap(p, "Hint1");
    EXPECT_EQ(p.Clips(), (std::vector<std::string>{"0:hint"}));
    EXPECT_EQ(p.Field("clickcount"), 0);
    EXPECT_EQ(p.Node(Slot(0))["sprite"], "slots/S");
    // A typed S and a guide S use the same sprite; only the colour tells them apart, kLetter for
    // typed and kRevealed for a guide.
    EXPECT_EQ(p.Node(Slot(0))["color"], kRevealed);
    EXPECT_EQ(p.Node(Slot(2))["color"], kRevealed);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.Node(Key(i))["interactable"], !Removed(i)) << i;
    EXPECT_EQ(p.g->hintShowWordsCount, 999);
    EXPECT_EQ(p.g->hintDeleteButtonCount, 999);
    // Redrawing guides fills slots without the player typing, and that must not be taken for a
    // right answer.
    EXPECT_FALSE(p.Field("pass").get<bool>());
}

// The reverse order: the reset made by the second hint gives back the key of the typed U, but must
// not give back the keys that the first hint removed.
TEST(GameplayHints, ShowLettersAfterDeleteKeysKeepsBothAndChargesOnlyItself) {
    Play p;
    Ready(p);
    Tap(p, "Hint1");
    p.Type("U");
    p.t->platform.audio.played.clear();
    Tap(p, "Hint2");
    EXPECT_EQ(p.Clips(), (std::vector<std::string>{"0:hint"}));
    EXPECT_EQ(p.Node(Slot(0))["sprite"], "slots/S");
    EXPECT_EQ(p.Node(Slot(1))["sprite"], "slots/empty");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.Node(Key(i))["interactable"], !Removed(i)) << i;
    EXPECT_EQ(p.g->hintDeleteButtonCount, 999);
    EXPECT_EQ(p.g->hintShowWordsCount, 999);
    EXPECT_FALSE(p.Field("pass").get<bool>());
}

// The answer fills seven slots, H O T, a space at 3, then D O G at 4 to 6. Both redraws have to
// step over slot 3, or the guides of the second word would land one slot off.
TEST(GameplayHints, BothHintsOnAPhraseKeepItsSpaceClear) {
    Play p;
    Ready(p);
    p.g->packNumb = 0;
    p.g->Level(1);   // "HOT DOG"
    Tap(p, "Hint2");
    Tap(p, "Hint1");
    EXPECT_EQ(p.Node(Slot(3))["color"], kClearJson);
    EXPECT_EQ(p.Node(Slot(0))["sprite"], "slots/H");
    EXPECT_EQ(p.Node(Slot(4))["sprite"], "slots/D");
    EXPECT_EQ(p.Node(Slot(6))["sprite"], "slots/G");
    // Six letters are enough for seven slots because typing skips the space.
    p.Type("HOTDOG");
    EXPECT_TRUE(p.LevelRecord(0, 1).levelComplete);
}

TEST(GameplayHints, ShowAnswerCompletesTheLevelAndShowsTheWholeAnswer) {
    Play p;
    Ready(p);
    p.g->packNumb = 0;
    p.g->Level(1);   // "HOT DOG"
    p.Type("HOT");
    p.t->platform.audio.played.clear();
    Tap(p, "Hint3");
    EXPECT_TRUE(p.LevelRecord(0, 1).levelComplete);
    EXPECT_EQ(p.Get("Complete0 1"), 1);
    EXPECT_EQ(p.Get("KeyPoint"), 1);
    // The completion clip is the only one heard; this hint does not play the clip of the other
    // two.
    EXPECT_EQ(p.Clips(), (std::vector<std::string>{"1:right"}));
    EXPECT_EQ(p.g->hintShowAnswerCount, 999);
    // The stored key differs from the field's name, so renaming either one breaks the link between
    // them.
    EXPECT_EQ(p.Get("showAnswerCount"), 999);
    // The player who gave up sees the word: the typed letters and the rest of the answer.
    for (const auto& [slot, face] : std::vector<std::pair<int, std::string>>{{0, "H"}, {2, "T"}, {4, "D"}, {5, "O"}, {6, "G"}})
        EXPECT_EQ(p.Node(Slot(slot))["sprite"], "slots/" + face) << slot;
    // A completed level refuses it.
    p.Wait(0.3);
    // After 0.3 s the solved level is still on screen, as the automatic move comes later. Had the
    // game moved on, this tap would solve the next level and leave 998 hints and 2 key points.
    Tap(p, "Hint3");
    EXPECT_EQ(p.g->hintShowAnswerCount, 999);
    EXPECT_EQ(p.Get("KeyPoint"), 1);
}

TEST(GameplayHints, ShowAnswerRefusesALevelCompletedInAnEarlierRun) {
    Play p;
    // Completion comes from the store alone here. A use that went through would raise the pack's
    // count to 2 and write a KeyPoint entry, which the checks below rule out.
    Ready(p, {{"NowPack", 0}, {"NowLevel", 2}, {"Complete0 2", 1}, {"CompleteCount0", 1}});
    Tap(p, "Hint3");
    EXPECT_EQ(p.g->hintShowAnswerCount, 1000);
    EXPECT_EQ(p.Catalogue().pack[0].completeCount, 1);
    EXPECT_FALSE(p.Has("KeyPoint"));
}

TEST(GameplayHints, AnEmptyCounterOpensTheNoHintsPopupForItsKind) {
    struct Case {
        const char* button;
        int kind;
    };
    for (const Case c : {Case{"Hint1", 1}, Case{"Hint2", 2}, Case{"Hint3", 3}}) {
        Play p;
        Ready(p);
        // Zeroed after the grant, which would otherwise refill them. With all three empty, the
        // kind recorded in numberOfHint can only come from the button tapped, not from which
        // counter ran out.
        p.g->hintDeleteButtonCount = p.g->hintShowWordsCount = p.g->hintShowAnswerCount = 0;
        Tap(p, c.button);
        EXPECT_EQ(p.g->numberOfHint, c.kind) << c.button;
        EXPECT_TRUE(p.Popups().activePopup) << c.button;
        EXPECT_FALSE(p.LevelRecord(0, 0).levelComplete);
        EXPECT_FALSE(p.LevelRecord(0, 0).hintShowWordsLevel);
        EXPECT_TRUE(p.Clips().empty());
    }
}

TEST(GameplayHints, TheLastUseShowsThePlusAndAGrantBringsTheCountBack) {
    Play p;
    Ready(p);
    p.g->hintShowWordsCount = 1;
    Tap(p, "Hint2");
    EXPECT_EQ(p.g->hintShowWordsCount, 0);
    EXPECT_EQ(p.Get("hintShowWordsCount"), 0);
    EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup/Text")["active"], false);
    EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup/Plus")["active"], true);
    // A watched video grants two after 0.7 s, with the badge's pop.
    p.g->PlusHint(2, 2);
    // The checks straddle the grant at 0.7 s: nothing at 0.65 s, the badge enlarged at 0.8 s, the
    // count in place by 1.0 s and the badge at rest by 1.3 s.
    p.Wait(0.65);
    EXPECT_EQ(p.g->hintShowWordsCount, 0);
    p.Wait(0.15);
    EXPECT_GT(p.Node(kPlay + "/Hint2/Popup")["scale"].get<double>(), 1.0);
    p.Wait(0.2);
    EXPECT_EQ(p.g->hintShowWordsCount, 2);
    // Unlike the start-up grant, this one is stored.
    EXPECT_EQ(p.Get("hintShowWordsCount"), 2);
    EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup/Text")["text"], "2");
    EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup/Text")["active"], true);
    EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup/Plus")["active"], false);
    p.Wait(0.3);
    EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup")["scale"], 1);
    EXPECT_EQ(p.g->hintDeleteButtonCount, 1000);
}

TEST(GameplayHints, AGrantOfAnUnknownKindChangesNothing) {
    Play p;
    Ready(p);
    const auto before = p.Store();
    // The amount comes first and the kind second. Kind 5 matches no counter, and the wait of 1.5 s
    // runs well past the 0.7 s delay, so a late change would show as well.
    p.g->PlusHint(2, 5);
    p.Wait(1.5);
    EXPECT_EQ(p.g->hintDeleteButtonCount, 1000);
    EXPECT_EQ(p.g->hintShowWordsCount, 1000);
    EXPECT_EQ(p.g->hintShowAnswerCount, 1000);
    EXPECT_EQ(p.Store(), before);
}

TEST(GameplayHints, AVideoIsAskedForOnlyForAKnownKind) {
    Play p;
    Ready(p);
    // Offline, asking for a video makes the notice appear, so the notice tells whether a request
    // was made: none for kind 0, one for kind 2.
    p.t->platform.network.reachable = false;   // the ad service shows its no-connection notice
    ASSERT_TRUE(p.Popups().noConnect);
    p.g->numberOfHint = 0;
    p.g->PlusHintFromAD();
    EXPECT_FALSE(p.Popups().noConnect->active);
    p.g->numberOfHint = 2;
    p.g->PlusHintFromAD();
    EXPECT_TRUE(p.Popups().noConnect->active);
}

// A refill shows a figure the badge has room for, or the crown alone: after the start's grant
// a rewarded video's two more made "1002", wrapped over the crown.
TEST(GameplayHints, ARefilledBadgeShowsAFigureItHasRoomForOrTheCrown) {
    struct Case {
        int before, after;
        bool figure;
    };
    // The cases sit on both sides of the limit: 997 + 2 = 999 still shows as a figure, while 998 +
    // 2 = 1000 gives way to the crown. The counter itself is not capped, as 1002 shows.
    for (const Case c : {Case{0, 2, true}, Case{997, 999, true}, Case{998, 1000, false}, Case{1000, 1002, false}}) {
        SCOPED_TRACE(c.before);
        Play p;
        Ready(p);
        p.g->hintShowWordsCount = c.before;
        p.g->PlusHint(2, 2);
        p.Wait(1.2);
        EXPECT_EQ(p.g->hintShowWordsCount, c.after);
        EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup/Text")["active"], c.figure);
        EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup/Crown")["active"], !c.figure);
        EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup/Plus")["active"], false);
        if (c.figure) {
            EXPECT_EQ(p.Node(kPlay + "/Hint2/Popup/Text")["text"], std::to_string(c.after));
        }
    }
}
