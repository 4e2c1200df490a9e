// The play screen's start: the level it opens on, the restored key points and pack counts, the
// start-up grant of hints, taps on the level grid, and the refusal of a broken catalogue.
#include <gtest/gtest.h>

#include "fixtures/gameplay/play_fixture.h"

using namespace gameplay_test;

// Opening a level also stores it, so an empty store gains NowPack and NowLevel without any input.
TEST(GameplayStart, EmptyStoreOpensTheFirstLevelAndStoresIt) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    EXPECT_EQ(p.g->packNumb, 0);
    EXPECT_EQ(p.g->lvlID, 0);
    EXPECT_EQ(p.Get("NowPack"), 0);
    EXPECT_EQ(p.Get("NowLevel"), 0);
    EXPECT_EQ(p.g->lastPackNumb, 0);
    EXPECT_FALSE(p.g->scrollTrue);
    EXPECT_EQ(p.Field("trueAnswerArray"), nlohmann::json::parse(R"(["S","U","N"])"));
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["sprite"], "pictures/p0_0");
    EXPECT_EQ(p.Node(kPlay + "/KeyPoints/Count")["text"], "0/4");
    EXPECT_EQ(p.Node(kPlay + "/KeyPoints/Track/Bar")["width"], 0);
    // One preview card per level: 16 packs of 4.
    EXPECT_EQ(p.g->prewieCards.size(), 64u);
    EXPECT_EQ(p.Node("Levels/Scroll/Content")["y"], 0);
}

TEST(GameplayStart, StoredProgressResumesItsLevelAndAsksForTheScroll) {
    Play p;
    p.Start({{"NowPack", 5}, {"NowLevel", 2}, {"lastPackNumb", 4}, {"KeyPoint", 2}, {"CompleteCount3", 4}, {"CompleteCount5", 1}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    EXPECT_EQ(p.g->packNumb, 5);
    EXPECT_EQ(p.g->lvlID, 2);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["sprite"], "pictures/p5_2");
    EXPECT_EQ(p.g->lastPackNumb, 4);
    // The grid scrolls at once, hidden as it is, so that pack 4 is its third row.
    EXPECT_FALSE(p.g->scrollTrue);
    p.Wait(p.g->speed + 0.05);
    // Rows are 237 units high. Pack 4 becomes the third row when the two rows of packs 0 and 1
    // have scrolled past: 4 * 237 - 474 = 474.
    EXPECT_EQ(p.Node("Levels/Scroll/Content")["y"], 237 * 4 - 474);
    EXPECT_EQ(p.Node(kPlay + "/KeyPoints/Count")["text"], "2/4");
    // The bar grows 44 units per key point, so 2 points give 88.
    EXPECT_EQ(p.Node(kPlay + "/KeyPoints/Track/Bar")["width"], 88);
    EXPECT_EQ(p.Node(kPlay + "/KeyPoints/Track/Bar")["height"], 39);
    EXPECT_EQ(p.Catalogue().pack[3].completeCount, 4);
    EXPECT_EQ(p.Catalogue().pack[5].completeCount, 1);
    // A pack without a stored count reads as 0.
    EXPECT_EQ(p.Catalogue().pack[0].completeCount, 0);
}

// Pack 1 already lies within the first three rows, so nothing scrolls and the request stays set,
// whereas the stored pack 4 of the test above used it up.
TEST(GameplayStart, StoredProgressWithAnEarlyPackLeavesTheScrollPending) {
    Play p;
    p.Start({{"NowPack", 1}, {"NowLevel", 3}, {"lastPackNumb", 1}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    EXPECT_EQ(p.g->lvlID, 3);
    EXPECT_TRUE(p.g->scrollTrue);
}

TEST(GameplayStart, TheKeyPointBarFillsItsTrackFromTheLeft) {
    Play p;
    p.Start({{"NowPack", 0}, {"NowLevel", 0}, {"KeyPoint", 3}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    const auto bar = p.Node(kPlay + "/KeyPoints/Track/Bar");
    const auto track = p.Node(kPlay + "/KeyPoints/Track");
    EXPECT_EQ(bar["width"], 132);
    const double trackLeft = track["rect"][0].get<double>(), barLeft = bar["rect"][0].get<double>();
    // The gap at the left equals the gap above and below the bar, half of what the track's height
    // leaves over the bar's 39 units.
    EXPECT_NEAR(barLeft - trackLeft, (track["height"].get<double>() - 39) / 2, 0.01);
}

TEST(GameplayStart, StoredLevelOutsideTheCatalogueOpensTheFirstLevel) {
    struct Case {
        int pack, level;
    };
    // The valid ranges are 0 to 15 for packs and 0 to 3 for levels; each case breaks one of them,
    // just past the end or below zero. One bad number discards both: pack 3 with level 4 opens
    // pack 0, not level 0 of pack 3.
    for (const Case c : {Case{16, 0}, Case{3, 4}, Case{-1, 2}, Case{0, -3}}) {
        Play p;
        p.Start({{"NowPack", c.pack}, {"NowLevel", c.level}});
        ASSERT_TRUE(p.t->game) << p.t->error;
        EXPECT_EQ(p.g->packNumb, 0) << c.pack << " " << c.level;
        EXPECT_EQ(p.g->lvlID, 0) << c.pack << " " << c.level;
        // The bad pair is also overwritten in the store, so it does not come back at the next
        // start.
        EXPECT_EQ(p.Get("NowPack"), 0);
        EXPECT_EQ(p.Get("NowLevel"), 0);
        EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["sprite"], "pictures/p0_0");
    }
}

TEST(GameplayStart, TheGrantSetsEveryCounterAfterSevenTenthsOfASecond) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    // Just short of the 0.7 s delay: the counters are still 0 and the badge shows its plus. The
    // next 0.1 s crosses it, and the last 0.5 s lets the pop settle back to scale 1.
    p.Wait(0.65);
    EXPECT_EQ(p.g->hintDeleteButtonCount, 0);
    EXPECT_EQ(p.Node(kPlay + "/Hint1/Popup/Plus")["active"], true);
    p.Wait(0.1);
    EXPECT_EQ(p.g->hintDeleteButtonCount, 1000);
    EXPECT_EQ(p.g->hintShowWordsCount, 1000);
    EXPECT_EQ(p.g->hintShowAnswerCount, 1000);
    EXPECT_GT(p.Node(kPlay + "/Hint2/Popup")["scale"].get<double>(), 1.0);
    p.Wait(0.5);
    for (const char* h : {"/Hint1", "/Hint2", "/Hint3"}) {
        EXPECT_EQ(p.Node(kPlay + h + "/Popup")["scale"], 1) << h;
        EXPECT_EQ(p.Node(kPlay + h + "/Popup/Plus")["active"], false) << h;
        // 1000 is past what the badge shows as a figure, so the crown stands in for the text.
        EXPECT_EQ(p.Node(kPlay + h + "/Popup/Crown")["active"], true) << h;
        EXPECT_EQ(p.Node(kPlay + h + "/Popup/Text")["active"], false) << h;
    }
    // The start-up grant is not stored: the next start grants again.
    EXPECT_FALSE(p.Has("hintDeleteButtonCount"));
}

TEST(GameplayStart, AHintBeforeTheGrantFindsItsCounterEmpty) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    // At 0.3 s the grant is still to come, so the tap is handled as an empty counter: the kind is
    // recorded, but the level is not marked and no guide appears.
    p.Wait(0.3);
    p.Run("tap " + kPlay + "/Hint2");
    EXPECT_EQ(p.g->numberOfHint, 2);
    EXPECT_FALSE(p.LevelRecord(0, 0).hintShowWordsLevel);
    EXPECT_EQ(p.Node(Slot(0))["sprite"], "slots/empty");
}

TEST(GameplayStart, DefinitionPackMapsGridIndices) {
    struct Case {
        int index, pack, level;
    };
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    // Grid indices start at 1, so the pack is (index - 1) / 4 and the level is the remainder. For
    // 23, 22 / 4 gives pack 5 and leaves level 2.
    for (const Case c : {Case{1, 0, 0}, Case{4, 0, 3}, Case{5, 1, 0}, Case{23, 5, 2}, Case{64, 15, 3}}) {
        p.g->DefinitionPack(c.index);
        EXPECT_EQ(p.g->packNumb, c.pack) << c.index;
        EXPECT_EQ(p.g->lvlID, c.level) << c.index;
    }
}

TEST(GameplayStart, AGridTapOpensAnUnlockedLevelOnly) {
    Play p;
    // Unlock keys are built like the other per-level keys, pack number then level: level 0 of pack
    // 1 and level 3 of pack 15 are open.
    p.Start({{"Unlock1 0", 1}, {"Unlock15 3", 1}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Run("call Gameplay_Controller.ClickOnLevel 6");   // level 1 of pack 1: locked
    // DefinitionPack writes packNumb and lvlID itself, so a refused tap must still end with the
    // values of the level on screen, or the next move would start from the wrong place.
    EXPECT_EQ(p.g->packNumb, 0);
    EXPECT_EQ(p.g->lvlID, 0);
    EXPECT_EQ(p.Get("NowPack"), 0);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["sprite"], "pictures/p0_0");

    p.Run("call Gameplay_Controller.ClickOnLevel 5");
    EXPECT_EQ(p.g->packNumb, 1);
    EXPECT_EQ(p.g->lvlID, 0);
    // lastPackNumb takes the pack being left, not the one opened: 0 here, then 1 after the jump to
    // index 64.
    EXPECT_EQ(p.g->lastPackNumb, 0);
    EXPECT_EQ(p.Get("NowPack"), 1);
    EXPECT_EQ(p.Get("NowLevel"), 0);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["sprite"], "pictures/p1_0");

    p.Run("call Gameplay_Controller.ClickOnLevel 64");
    EXPECT_EQ(p.g->packNumb, 15);
    EXPECT_EQ(p.g->lvlID, 3);
    EXPECT_EQ(p.g->lastPackNumb, 1);
    EXPECT_EQ(p.g->lastLlvID, 0);
}

TEST(GameplayStart, AGridIndexPastTheCatalogueChangesNothing) {
    Play p;
    // Index 65 maps to pack 16, level 0. Storing that unlock makes sure the tap is refused for
    // lying past the last pack, not for being locked.
    p.Start({{"Unlock16 0", 1}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Run("call Gameplay_Controller.ClickOnLevel 65\ncall Gameplay_Controller.ClickOnLevel 0");
    EXPECT_EQ(p.g->packNumb, 0);
    EXPECT_EQ(p.g->lvlID, 0);
}

TEST(GameplayStart, LoadOnlyAddsStoredFlags) {
    Play p;
    p.Start({{"hintShowWordsLevel0 1", 1}});
    ASSERT_TRUE(p.t->game) << p.t->error;
    Levels& record = p.LevelRecord(0, 0);
    // This flag is set in memory only and has no stored key. Load must not read the missing key as
    // false and clear it, or the hint could be used twice on one level.
    record.hintDeleteButtonsLevel = true;   // set earlier in this run
    p.g->Load();
    EXPECT_TRUE(record.hintDeleteButtonsLevel);
    EXPECT_FALSE(record.levelComplete);
    // Load works on the level that packNumb and lvlID point to, so the stored flag of level 1 is
    // applied once lvlID says 1.
    p.g->lvlID = 1;
    p.g->Load();
    EXPECT_TRUE(p.LevelRecord(0, 1).hintShowWordsLevel);
}

TEST(GameplayStart, ABrokenCatalogueStopsTheGameNamingPackLevelAndRule) {
    const std::string good = ReadFile(Fixture("gameplay/levels.json"));
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> spoil;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"lower-case answer", [](nlohmann::json& c) { c[2]["levels"][1]["trueAnswer"] = "dog"; }, "pack 2 level 1: answer-alphabet"},
        {"answer past the slots", [](nlohmann::json& c) { c[4]["levels"][3]["trueAnswer"] = "ABCDEFGHIJ KLMNOPQRST"; }, "pack 4 level 3: answer-too-long"},
        {"keyboard past the keys",
         [](nlohmann::json& c) {
             // Eleven letters in one row are matched by eleven marks, so the case breaks the key
             // limit and not the rule on mark lengths.
             c[7]["levels"][0]["KeyboardUP"] = "CATDOGWPIBX";
             c[7]["levels"][0]["hintDeleteButtonsUP"] = "11111111111";
         },
         "pack 7 level 0: too-many-keys"},
        {"marks of the wrong length", [](nlohmann::json& c) { c[1]["levels"][2]["hintDeleteButtonsDOWN"] = "0"; }, "pack 1 level 2: marks-down-length"},
        {"a pack of three", [](nlohmann::json& c) { c[9]["levels"].erase(3); }, "pack 9: level-count"},
        {"no packs", [](nlohmann::json& c) { c = nlohmann::json::array(); }, "pack-count"},
    };
    for (const Case& c : cases) {
        // Each case spoils its own fresh copy of the valid catalogue, so the rule named in the
        // error can only come from that one change.
        nlohmann::json doc = nlohmann::json::parse(good);
        c.spoil(doc);
        Play p;
        p.Start({}, doc.dump());
        EXPECT_FALSE(p.t->game) << c.what;
        EXPECT_NE(p.t->error.find(c.expected), std::string::npos) << c.what << ": " << p.t->error;
        // The message has to name the catalogue file as well as the place and rule, since the game
        // does not start and the error is all there is to go on.
        EXPECT_NE(p.t->error.find("catalogue/levels.json"), std::string::npos) << c.what << ": " << p.t->error;
    }
}

// Uses the shipped catalogue in place of the test fixture, so a content mistake that breaks a
// loading rule fails here.
TEST(GameplayStart, TheGamesOwnCatalogueLoads) {
    TempDir dir;
    GameOptions options;
    options.store = dir.File("store.db");
    auto t = StartGame(options);
    ASSERT_TRUE(t->game) << t->error;
    EXPECT_EQ(t->engine().Get<Level_Configuration>()->pack.size(), 16u);
}

// The grid's content, standing in for the level panel's, so that the scroll can be watched alone.
static Node& TestContent(Play& p) {
    Node& view = p.t->engine().Root().AddChild(std::make_unique<Node>("TestView"));
    view.SetSize(600, 900);
    Node& content = view.AddChild(std::make_unique<Node>("Content"));
    // Room for 16 rows plus one full view gives 3792 units of travel, more than the furthest
    // target of 3081, so the end of the content does not affect the row arithmetic.
    content.SetSize(600, 16 * 237 + 900);
    view.scroll = ScrollView{&content};
    return content;
}

TEST(GameplayStart, TheGridScrollsSoThatTheNewestPackIsTheThirdRow) {
    struct Case {
        int lastPack;
        float y;
        bool scrolls;
    };
    // The target is (lastPack - 2) * 237, so 3 gives 237 and 15 gives 3081. 16 is held to the last
    // row, 15, and does not reach 3318. Below 3 nothing moves.
    for (const Case c : {Case{3, 237, true}, Case{15, 3081, true}, Case{16, 3081, true}, Case{2, 0, false}, Case{0, 0, false}}) {
        Play p;
        p.Start();
        ASSERT_TRUE(p.t->game) << p.t->error;
        Node& content = TestContent(p);
        p.g->scrollView = &content;
        p.g->lastPackNumb = c.lastPack;
        p.g->scrollTrue = true;
        p.g->ScrollView();
        // Only a scroll that happens uses up the request; for an early pack it stays pending.
        EXPECT_EQ(p.g->scrollTrue, !c.scrolls) << c.lastPack;
        p.Wait(p.g->speed + 0.05);
        EXPECT_EQ(content.position.y, c.y) << c.lastPack;
    }
}

TEST(GameplayStart, TheGridScrollStopsAtTheEndOfItsContent) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    Node& content = TestContent(p);
    // Pack 12 asks for 10 * 237 = 2370, which is past the travel of 2000 - 900 = 1100, so the
    // scroll has to stop at 1100.
    content.SetSize(600, 2000);   // a short grid: 1100 units of travel
    p.g->scrollView = &content;
    p.g->lastPackNumb = 12;
    p.g->scrollTrue = true;
    p.g->ScrollView();
    p.Wait(0.5);
    EXPECT_EQ(content.position.y, 1100);
}

TEST(GameplayStart, NoScrollIsAskedForWithoutARequest) {
    Play p;
    p.Start();
    ASSERT_TRUE(p.t->game) << p.t->error;
    Node& content = TestContent(p);
    p.g->scrollView = &content;
    // Pack 9 would scroll to 1659 if asked, so a content still at 0 shows that the cleared request
    // alone held it back.
    p.g->lastPackNumb = 9;
    p.g->scrollTrue = false;
    p.g->ScrollView();
    p.Wait(0.5);
    EXPECT_EQ(content.position.y, 0);
}
