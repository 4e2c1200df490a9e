// The level board: which slots and keys a level shows, their faces and colours, the hint
// tints, a completed level's look, the eyes overlay, and the layout of the answer rows.
#include <gtest/gtest.h>

#include "fixtures/gameplay/play_fixture.h"

using namespace gameplay_test;

namespace {

const nlohmann::json kDisabled = nlohmann::json::parse("[0.45,0.49,0.51,0.4]");

void Open(Play& p, int pack, int level) {
    p.g->packNumb = pack;
    p.g->Level(level);
}

}  // namespace

TEST(GameplayBoard, TwoWordsUseTheirSlotsAndMarkTheSpace) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    Open(p, 0, 2);   // "AB CD"
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.Node(Slot(i))["active"], i < 5) << i;
    EXPECT_EQ(p.Node(Slot(2))["color"], kClearJson);
    EXPECT_EQ(p.Node(Slot(1))["color"], kWhite);
    EXPECT_EQ(p.Node(Slot(1))["sprite"], "slots/empty");
    EXPECT_EQ(p.Field("space"), nlohmann::json::parse("[false,false,true,false,false]"));
    EXPECT_EQ(p.Field("pointscount"), 5);
    EXPECT_EQ(p.Field("clickcount"), 0);
    EXPECT_EQ(p.Get("NowLevel"), 2);
}

TEST(GameplayBoard, KeysShowTheirFacesInAlphabetOrder) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    Open(p, 1, 1);   // "7 UP" on "7UPABCDEFG" + "HIJKLMNOQR"
    EXPECT_EQ(p.Node(Key(0) + "/Word")["sprite"], "keys/7");
    EXPECT_EQ(p.Node(Key(1) + "/Word")["sprite"], "keys/U");
    EXPECT_EQ(p.Node(Key(19) + "/Word")["sprite"], "keys/R");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(p.Node(Key(i))["shown"], true) << i;
        EXPECT_EQ(p.Node(Key(i))["interactable"], true) << i;
    }
}

TEST(GameplayBoard, KeysPastAShortKeyboardAreHiddenAndIgnored) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    Open(p, 1, 2);   // 8 + 8 keys
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.Node(Key(i))["active"], i < 16) << i;
    const auto vibrations = p.t->platform.vibration.vibrations.size();
    p.g->ClickOnKey(17);
    p.g->ClickOnKey(-1);
    EXPECT_EQ(p.Field("clickcount"), 0);
    EXPECT_EQ(p.t->platform.vibration.vibrations.size(), vibrations);
    // The next level has the full keyboard again.
    Open(p, 1, 3);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.Node(Key(i))["shown"], true) << i;
}

TEST(GameplayBoard, TheDeleteKeysHintIsNotOfferedPastFifteenLetters) {
    struct Case {
        int pack, level;
        bool offered;
    };
    // 16 letters, 15 letters, 3 letters.
    for (const Case c : {Case{0, 3, false}, Case{1, 0, true}, Case{0, 0, true}}) {
        Play p;
        p.Start({{"hintDeleteButtonsLevel" + std::to_string(c.pack) + " " + std::to_string(c.level), 1}});
        ASSERT_TRUE(p.t->game) << p.t->error;
        p.g->packNumb = c.pack;
        p.g->Level(c.level);
        EXPECT_TRUE(p.LevelRecord(c.pack, c.level).hintDeleteButtonsLevel);
        EXPECT_EQ(p.Node(kPlay + "/Hint1/Image")["color"], kDisabled);
        EXPECT_EQ(p.Node(kPlay + "/Hint2/Image")["color"], kWhite);
        // The stored use lays its removed keys on again, except where the hint is not offered.
        bool anyRemoved = false;
        for (int i = 0; i < 20; ++i) anyRemoved |= p.Node(Key(i))["interactable"] == false;
        EXPECT_EQ(anyRemoved, c.offered) << c.pack << " " << c.level;
    }
    Play fresh;
    fresh.Start();
    ASSERT_TRUE(fresh.t->game) << fresh.t->error;
    Open(fresh, 1, 0);
    EXPECT_FALSE(fresh.LevelRecord(1, 0).hintDeleteButtonsLevel);
    EXPECT_EQ(fresh.Node(kPlay + "/Hint1/Image")["color"], kWhite);
    Open(fresh, 0, 3);
    EXPECT_TRUE(fresh.LevelRecord(0, 3).hintDeleteButtonsLevel);
    EXPECT_FALSE(fresh.Has("hintDeleteButtonsLevel0 3"));
}

TEST(GameplayBoard, ReopeningALevelLaysTheUsedHintsOnAgain) {
    Play p;
    p.Start({{"hintShowWordsLevel0 0", 1}, {"hintDeleteButtonsLevel0 0", 1}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    // "SUN", marks "S.N": slots 0 and 2 show their letters as guides.
    EXPECT_EQ(p.Node(Slot(0))["sprite"], "slots/S");
    EXPECT_EQ(p.Node(Slot(0))["color"], kRevealed);
    EXPECT_EQ(p.Node(Slot(1))["sprite"], "slots/empty");
    EXPECT_EQ(p.Node(Slot(1))["color"], kWhite);
    EXPECT_EQ(p.Node(Slot(2))["sprite"], "slots/N");
    EXPECT_EQ(p.Field("opacityWords"), nlohmann::json::parse("[true,false,true]"));
    // Marks "1110000001" + "1111100000": keys 3 to 8 and 15 to 19 are removed.
    for (int i = 0; i < 20; ++i) {
        const bool removed = (i >= 3 && i <= 8) || i >= 15;
        EXPECT_EQ(p.Node(Key(i))["interactable"], !removed) << i;
        EXPECT_EQ(p.Node(Key(i))["color"], removed ? kClearJson : kWhite) << i;
        EXPECT_EQ(p.Node(Key(i) + "/Word")["color"], removed ? kClearJson : kWhite) << i;
    }
    EXPECT_EQ(p.Node(kPlay + "/Hint1/Image")["color"], kDisabled);
    EXPECT_EQ(p.Node(kPlay + "/Hint2/Image")["color"], kDisabled);
    EXPECT_EQ(p.Node(kPlay + "/Hint3/Image")["color"], kWhite);
    EXPECT_EQ(p.Field("haveClickOnKeyboard"), true);
    // The next level opens with every key back.
    Open(p, 0, 1);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.Node(Key(i))["interactable"], true) << i;
}

TEST(GameplayBoard, ACompletedLevelShowsItsTextWithoutKeyboard) {
    Play p;
    p.Start({{"Complete0 1", 1}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Type("SU");
    const auto before = p.Node(Slot(0));
    Open(p, 0, 1);
    EXPECT_EQ(p.Node(kPlay + "/Keyboard")["active"], false);
    EXPECT_FALSE(p.g->visibleButtons);
    EXPECT_EQ(p.Node(kPlay + "/AfterAnswer")["shown"], true);
    EXPECT_EQ(p.Node(kPlay + "/AfterAnswer")["text"], "About HOT DOG.");
    for (const char* h : {"/Hint1", "/Hint2", "/Hint3"}) EXPECT_EQ(p.Node(kPlay + h + "/Image")["color"], kDisabled) << h;
    // Whatever the previous display left, the slots hold this level's own answer, "HOT DOG",
    // in the letter colour, its space clear, and no slot past it.
    EXPECT_NE(before["sprite"], "slots/H");
    const std::string answer = "HOT DOG";
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const auto slot = p.Node(Slot(i));
        EXPECT_EQ(slot["active"], i < static_cast<int>(answer.size()));
        if (i >= static_cast<int>(answer.size())) continue;
        if (answer[i] == ' ') {
            EXPECT_EQ(slot["color"], kClearJson);
        } else {
            EXPECT_EQ(slot["sprite"], std::string("slots/") + answer[i]);
            EXPECT_EQ(slot["color"], kLetter);
        }
    }
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["sprite"], "pictures/p0_1");
    // An unfinished level brings the keyboard back and hides the text.
    Open(p, 0, 2);
    EXPECT_EQ(p.Node(kPlay + "/Keyboard")["active"], true);
    EXPECT_TRUE(p.g->visibleButtons);
    EXPECT_EQ(p.Node(kPlay + "/AfterAnswer")["active"], false);
}

TEST(GameplayBoard, TheEyesSitOnTheirLevelsPictureOrWaitOutOfView) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Eyes")["x"], 805);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Eyes")["y"], 216.3);
    Open(p, 0, 1);   // eyes, X 12
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Eyes")["x"], 12);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Eyes")["y"], 216.3);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["x"], 12);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["active"], true);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Incoming")["active"], false);
    Open(p, 0, 2);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Eyes")["x"], 805);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["x"], 0);
}

TEST(GameplayBoard, AShortAnswerIsCentredOnOneLine) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    // The centres of the first and last slot lie evenly about the middle of the answer area.
    const auto area = p.Node(kPlay + "/Answer");
    const double mid = area["rect"][0].get<double>() + area["rect"][2].get<double>() / 2;
    auto centreX = [&](int i) {
        const auto r = p.Node(Slot(i))["rect"];
        return r[0].get<double>() + r[2].get<double>() / 2;
    };
    auto centreY = [&](int i) {
        const auto r = p.Node(Slot(i))["rect"];
        return r[1].get<double>() + r[3].get<double>() / 2;
    };
    EXPECT_NEAR(centreX(0) + centreX(2), 2 * mid, 0.5);
    EXPECT_EQ(p.Node(kPlay + "/Answer/Row1")["scale"], 1);
    // A phrase of 13 slots runs on into the second row's slots on the same line, scaled to fit.
    Open(p, 1, 3);   // "PIECE OF CAKE"
    EXPECT_NEAR(centreX(0) + centreX(12), 2 * mid, 0.5);
    EXPECT_NEAR(centreY(0), centreY(12), 0.01);
    EXPECT_NEAR(centreX(10) - centreX(9), centreX(1) - centreX(0), 0.01);
    EXPECT_LE(centreX(12) - centreX(0), area["rect"][2].get<double>());
    EXPECT_LT(p.Node(kPlay + "/Answer/Row1")["scale"].get<double>(), 1);
    // Sixteen slots and more take two lines at full size, broken between words and each centred
    // on its letters: a word is never split across the lines.
    Open(p, 1, 0);   // "ABCDEFG HIJKLMNO"
    EXPECT_GT(centreY(0), centreY(8) + 50);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(centreY(i), centreY(0), 0.01) << i;
    for (int i = 9; i <= 15; ++i) EXPECT_NEAR(centreY(i), centreY(8), 0.01) << i;
    EXPECT_NEAR(centreX(0) + centreX(6), 2 * mid, 0.5);
    EXPECT_NEAR(centreX(8) + centreX(15), 2 * mid, 0.5);
    EXPECT_EQ(p.Node(kPlay + "/Answer/Row2")["scale"], 1);
    // A row that ends in a space is centred on its letters, not on its slots.
    Open(p, 0, 3);   // "ABCDEFGHI JKLMNOP": slot 9, the last of row one, is the space
    EXPECT_NEAR(centreX(0) + centreX(8), 2 * mid, 0.5);
    EXPECT_NEAR(centreX(10) + centreX(16), 2 * mid, 0.5);
}

// A used-up hint must read as used up on a colour icon: the tint that the scene gives it takes
// at least half of the icon's strength (its alpha times its brightness) away.
TEST(GameplayBoard, ADisabledHintReadsPlainlyAsDisabled) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    auto strength = [](const Color& c) { return c.a * (0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b); };
    EXPECT_LE(strength(p.g->hintColorDisable), 0.5f * strength(p.g->hintColorActive));
}
