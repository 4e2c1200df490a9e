// The level grid on the real scene: cards brought up to date from the stored progress (locked,
// open, completed, the eyes marker), the first pack opened at every start, the layout of the
// rows and their bindings, the reach of the scroll, and the scroll to the newest pack.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "core/button.h"
#include "gameplay/catalogue.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

struct GridGame {
    TempDir dir;
    std::unique_ptr<TestGame> t;
    Decor_Controller* decor = nullptr;
    Gameplay_Controller* gameplay = nullptr;
    std::vector<Pack> packs;

    explicit GridGame(const std::map<std::string, int>& stored = {}) {
        t = StartScene({.store = dir.File("store.db"), .stored = stored});
        if (!t->game) return;
        Engine& e = t->engine();
        decor = e.Get<Decor_Controller>();
        gameplay = e.Get<Gameplay_Controller>();
        packs = e.Get<Level_Configuration>()->pack;
    }

    void Run(const std::string& script) { ASSERT_EQ(t->Run(script), ""); }
    // Straight from the objects, as the dump writes them (a whole dump per check would be slow).
    json Node(const std::string& path) const { return json::parse(DumpNode(t->engine().Root().Get(path)).dump()); }
    int ChoseNumb() const { return decor->choseNumb; }
    bool Active(const std::string& path) const { return Node(path)["active"].get<bool>(); }
    static std::string Card(int index) { return "Levels/Scroll/Content/Card (" + std::to_string(index) + ")"; }

    enum class Look { Locked, Open, Completed };
    // Checks every child of the card that the grid sets, for the look expected.
    void ExpectCard(int pack, int level, Look look) const {
        const std::string c = Card(4 * pack + level + 1);
        SCOPED_TRACE(c);
        auto on = [&](const std::string& child) { return Active(c + "/" + child); };
        EXPECT_EQ(on("Image/Prewie"), look != Look::Locked);
        EXPECT_EQ(on("Image/Unlock"), look == Look::Open);
        EXPECT_EQ(on("Image/Complete"), look == Look::Completed);
        EXPECT_EQ(on("Image/Lock"), look == Look::Locked);
        EXPECT_EQ(on("Image/Shadow"), look == Look::Locked);
        EXPECT_EQ(on("Eyes"), look != Look::Locked && packs[pack].levels[level].eyes);
        if (look != Look::Locked) {
            EXPECT_EQ(Node(c + "/Image/Prewie")["sprite"], packs[pack].levels[level].picture.name);
        }
    }
};

std::map<std::string, int> PackKeys(const std::string& name, int pack, std::map<std::string, int> into = {}) {
    for (int l = 0; l < 4; ++l) into[name + std::to_string(pack) + " " + std::to_string(l)] = 1;
    return into;
}

TEST(MenusGrid, LaysOutOneRowOfFourPerPackEachBoundToItsLevel) {
    GridGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    const Node& content = g.t->engine().Root().Get("Levels/Scroll/Content");
    ASSERT_EQ(content.Children().size(), 64u);
    const Node& first = *content.Children()[0];
    for (int i = 0; i < 64; ++i) {
        const Node& card = *content.Children()[i];
        EXPECT_EQ(card.name, "Card (" + std::to_string(i + 1) + ")");
        EXPECT_FLOAT_EQ(card.position.x - first.position.x, 170.0f * (i % 4));
        EXPECT_FLOAT_EQ(card.position.y - first.position.y, -237.0f * (i / 4));
        ASSERT_TRUE(card.button);
        EXPECT_STREQ(card.button->ClassName(), "Custom_Button");
        ASSERT_EQ(card.button->onClick.size(), 1u);
        EXPECT_EQ(card.button->onClick[0].Describe(), "Gameplay_Controller.ClickOnLevel " + std::to_string(i + 1));
    }
    // The view ends above the bar, and a drag can reach the scroll to the last pack.
    const Node& view = g.t->engine().Root().Get("Levels/Scroll");
    EXPECT_FLOAT_EQ(view.position.y - view.height / 2, -490.0f);
    EXPECT_GE(content.height - view.height, 3081.0f);
    EXPECT_EQ(g.Active("Levels"), false);
}

TEST(MenusGrid, FirstStartOpensPackZeroAndLeavesTheRestLocked) {
    GridGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    ASSERT_EQ(g.packs.size(), 16u);
    const json store = g.t->Dump()["store"];
    for (int l = 0; l < 4; ++l) EXPECT_EQ(store["Unlock0 " + std::to_string(l)], 1);
    for (int p = 0; p < 16; ++p)
        for (int l = 0; l < 4; ++l) g.ExpectCard(p, l, p == 0 ? GridGame::Look::Open : GridGame::Look::Locked);
    EXPECT_EQ(g.Node("Levels/Scroll/Content")["y"], 0);
    EXPECT_EQ(g.Node("Bar/Progress/Text")["text"], "0/64");
}

TEST(MenusGrid, ShowsTheStoredProgress) {
    using Look = GridGame::Look;
    struct Case {
        const char* name;
        std::map<std::string, int> stored;
        std::map<std::pair<int, int>, Look> looks;  // the rest: open in pack 0, locked elsewhere
        const char* badge;
    };
    auto allOf = [](int packs, const char* key) {
        std::map<std::string, int> m;
        for (int p = 0; p < packs; ++p) m = PackKeys(key, p, m);
        return m;
    };
    std::map<std::string, int> pack0Done = PackKeys("Complete", 0, PackKeys("Unlock", 1));
    std::map<std::string, int> pack1Partly = PackKeys("Unlock", 1);
    pack1Partly["Complete1 2"] = 1;
    std::map<std::string, int> completedWithoutUnlock = {{"Complete0 3", 1}};
    const Case cases[] = {
        {"second level of pack 0 done", {{"Complete0 1", 1}}, {{{0, 1}, Look::Completed}}, "1/64"},
        {"pack 0 done, pack 1 open",
         pack0Done,
         {{{0, 0}, Look::Completed}, {{0, 1}, Look::Completed}, {{0, 2}, Look::Completed}, {{0, 3}, Look::Completed},
          {{1, 0}, Look::Open}, {{1, 1}, Look::Open}, {{1, 2}, Look::Open}, {{1, 3}, Look::Open}},
         "4/64"},
        {"pack 1 open with one done",
         pack1Partly,
         {{{1, 0}, Look::Open}, {{1, 1}, Look::Open}, {{1, 2}, Look::Completed}, {{1, 3}, Look::Open}},
         "1/64"},
        {"a completion shows whatever the unlock key says", completedWithoutUnlock, {{{0, 3}, Look::Completed}}, "1/64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridGame g(c.stored);
        ASSERT_TRUE(g.t->game) << g.t->error;
        for (int p = 0; p < 16; ++p)
            for (int l = 0; l < 4; ++l) {
                auto it = c.looks.find({p, l});
                g.ExpectCard(p, l, it != c.looks.end() ? it->second : p == 0 ? Look::Open : Look::Locked);
            }
        EXPECT_EQ(g.Node("Bar/Progress/Text")["text"], c.badge);
    }
    // Every level unlocked, as the developer panel leaves it: every card is open.
    GridGame all(allOf(16, "Unlock"));
    ASSERT_TRUE(all.t->game) << all.t->error;
    for (int p = 0; p < 16; ++p)
        for (int l = 0; l < 4; ++l) all.ExpectCard(p, l, Look::Open);
}

TEST(MenusGrid, AnUnlockedPackAfterALockedOneFillsItsOwnRow) {
    // Packs normally open in order; should the store ever hold pack 2 open with pack 1 locked,
    // pack 2's pictures still belong on its own row, where a tap opens them.
    GridGame g(PackKeys("Unlock", 2));
    ASSERT_TRUE(g.t->game) << g.t->error;
    for (int l = 0; l < 4; ++l) {
        g.ExpectCard(1, l, GridGame::Look::Locked);
        g.ExpectCard(2, l, GridGame::Look::Open);
    }
}

TEST(MenusGrid, EyesShowOnlyOnceTheLevelIsOpen) {
    GridGame probe;
    ASSERT_TRUE(probe.t->game) << probe.t->error;
    // A level with the eyes flag outside the first pack.
    int pack = -1, level = -1;
    for (int p = 1; p < 16 && pack < 0; ++p)
        for (int l = 0; l < 4; ++l)
            if (probe.packs[p].levels[l].eyes) {
                pack = p;
                level = l;
                break;
            }
    ASSERT_GE(pack, 1) << "the catalogue has no level with eyes past pack 0";
    const std::string eyes = GridGame::Card(4 * pack + level + 1) + "/Eyes";
    EXPECT_FALSE(probe.Active(eyes));
    GridGame open(PackKeys("Unlock", pack));
    ASSERT_TRUE(open.t->game) << open.t->error;
    EXPECT_TRUE(open.Active(eyes));
    for (int l = 0; l < 4; ++l) open.ExpectCard(pack, l, GridGame::Look::Open);
}

TEST(MenusGrid, LevelsBringsCardsForwardAfterACompletion) {
    GridGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.t->engine().Store().SetInt("Complete0 2", 1);
    for (const auto& [k, v] : PackKeys("Unlock", 1)) g.t->engine().Store().SetInt(k, v);
    g.Run("call Decor_Controller.Levels");
    g.ExpectCard(0, 2, GridGame::Look::Completed);
    g.ExpectCard(0, 1, GridGame::Look::Open);
    for (int l = 0; l < 4; ++l) g.ExpectCard(1, l, GridGame::Look::Open);
    g.ExpectCard(2, 0, GridGame::Look::Locked);
    EXPECT_EQ(g.Node("Bar/Progress/Text")["text"], "1/64");
}

TEST(MenusGrid, ADragScrollsTheGridAsFarAsTheLastPack) {
    GridGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("press Decor_Controller.LevelsButton\nwait 0.5");
    // Screen pixels, y up: a finger moving up pushes the content up.
    g.Run("drag 360 300 360 700 0.3\nwait 1");
    const double moved = g.Node("Levels/Scroll/Content")["y"].get<double>();
    EXPECT_GT(moved, 300);
    EXPECT_EQ(g.ChoseNumb(), 2);
    for (int i = 0; i < 8; ++i) g.Run("drag 360 200 360 1000 0.2\nwait 0.5");
    const double far = g.Node("Levels/Scroll/Content")["y"].get<double>();
    EXPECT_GE(far, 3081);
    // The last card is then inside the view.
    const json view = g.Node("Levels/Scroll")["rect"], last = g.Node(GridGame::Card(64))["rect"];
    EXPECT_GE(last[1].get<double>(), view[1].get<double>());
    EXPECT_LE(last[1].get<double>() + last[3].get<double>(), view[1].get<double>() + view[3].get<double>());
}

TEST(MenusGrid, ATapOnALockedCardChangesNothing) {
    GridGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("press Decor_Controller.LevelsButton\nwait 0.5\ntap " + GridGame::Card(9) + "\nwait 0.5");
    EXPECT_EQ(g.ChoseNumb(), 2);
    EXPECT_TRUE(g.Active("Levels"));
    EXPECT_FALSE(g.Active("Gameplay"));
    g.ExpectCard(2, 0, GridGame::Look::Locked);
}

TEST(MenusGrid, ATapOnAnOpenCardSlidesToPlay) {
    GridGame g(PackKeys("Unlock", 1));
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("press Decor_Controller.LevelsButton\nwait 0.5\ntap " + GridGame::Card(6) + "\nwait 0.05");
    // Level 1 of pack 1 is displayed, and the play panel comes in from the right.
    EXPECT_EQ(g.gameplay->packNumb, 1);
    EXPECT_EQ(g.gameplay->lvlID, 1);
    EXPECT_EQ(g.ChoseNumb(), 3);
    EXPECT_EQ(g.decor->canTouch, false);
    EXPECT_GT(g.Node("Gameplay")["x"].get<double>(), 0);
    g.Run("wait " + std::to_string(g.decor->speed + 0.1));
    EXPECT_EQ(g.decor->canTouch, true);
    EXPECT_FALSE(g.Active("Levels"));
    EXPECT_TRUE(g.Active("Gameplay"));
    EXPECT_EQ(g.Node("Gameplay")["x"], 0);
}

TEST(MenusGrid, TheSlideFromPlayScrollsToTheNewestPack) {
    struct Case {
        int lastPack;
        double y;
        bool stillPending;
    };
    for (const Case c : {Case{1, 0, true}, Case{2, 0, true}, Case{3, 237, false}, Case{15, 3081, false}}) {
        SCOPED_TRACE("lastPackNumb " + std::to_string(c.lastPack));
        GridGame g;
        ASSERT_TRUE(g.t->game) << g.t->error;
        g.gameplay->lastPackNumb = c.lastPack;
        g.gameplay->scrollTrue = true;
        g.Run("press Decor_Controller.LevelsButton\nwait " + std::to_string(g.decor->speed + g.gameplay->speed + 0.2));
        EXPECT_EQ(g.Node("Levels/Scroll/Content")["y"].get<double>(), c.y);
        EXPECT_EQ(g.gameplay->scrollTrue, c.stillPending);
    }
}

}  // namespace
