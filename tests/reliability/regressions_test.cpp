// Faults that monkey play, the fuzzers and the crash runs found, each cut down to the few
// moves that show it, so that they stay fixed.
#include <gtest/gtest.h>

#include <filesystem>

#include "gameplay/gameplay_controller.h"
#include "menus/decor_controller.h"
#include "reliability/invariants.h"
#include "support/test_support.h"

namespace {

using reliability::InvariantContext;

struct Played {
    std::unique_ptr<TestGame> t;
    std::string problem;
};

Played PlayScript(const std::string& script) {
    Played p;
    p.t = StartGame(GameOptions{});
    if (!p.t->game) {
        p.problem = p.t->error;
        return p;
    }
    p.problem = p.t->Run(script);
    return p;
}

std::string Joined(const std::vector<std::string>& broken) {
    std::string all;
    for (const auto& b : broken) all += b + "\n";
    return all;
}

// The game at rest after a script: every rule of rest holds.
void ExpectSoundRest(TestGame& t) {
    ASSERT_TRUE(reliability::AtRest(t)) << "the game did not come to rest";
    EXPECT_EQ(Joined(reliability::CheckAlways(t, InvariantContext{})), "");
    EXPECT_EQ(Joined(reliability::CheckAtRest(t, InvariantContext{})), "");
}

// A game on a store file whose every durable write, once Copy is called, is copied aside: each
// copy is a state that a kill at that moment would leave behind.
struct CopiedWrites {
    TempDir dir;
    GameOptions options;
    std::unique_ptr<TestGame> t;
    int writes = 0;

    CopiedWrites() {
        options.store = dir.File("progress.db");
        t = StartGame(options);
    }
    void Copy() {
        namespace fs = std::filesystem;
        t->game->store().afterWrite = [this] {
            const std::string image = dir.File("image-" + std::to_string(++writes));
            fs::create_directory(image);
            for (const char* suffix : {"", "-wal"})
                if (fs::exists(options.store + suffix)) fs::copy_file(options.store + suffix, image + "/progress.db" + suffix);
        };
    }
    void Stop() { t->game->store().afterWrite = nullptr; }
    // The first pack solved with the show-answer hint, every write copied, then `after` played.
    std::string SolveFirstPack(const std::string& after) {
        if (std::string p = t->Run("wait 1"); !p.empty()) return p;
        Copy();
        for (int level = 0; level < 4; ++level)
            if (std::string p = t->Run("tap Gameplay/PlayArea/Hint3\nwait 1.5"); !p.empty()) return p;
        std::string p = t->Run(after);
        Stop();
        return p;
    }
    std::string Image(int w) const { return dir.File("image-" + std::to_string(w)) + "/progress.db"; }
};

// A swipe between levels ended in the middle of a slide of the bar and gave the bar its taps
// back too early; a second bar tap then started another slide over the first one, and their
// two completions hid both panels: the player was left looking at an empty screen.
TEST(Regressions, ABarTapWhileThePicturesSlideLeavesOnePanelShown) {
    auto p = PlayScript(
        "wait 1\n"
        "drag 600 800 300 800 0.05\n"   // the pictures start to slide
        "wait 0.15\n"
        "tap Bar/Levels Button\n"       // the bar starts its own slide
        "wait 0.15\n"                   // the pictures arrive first
        "tap Bar/Hint Button\n"         // refused while the bar still slides
        "wait 2\n");
    ASSERT_EQ(p.problem, "");
    ExpectSoundRest(*p.t);
    EXPECT_EQ(p.t->engine().Get<Decor_Controller>()->choseNumb, 2);
    EXPECT_TRUE(p.t->engine().Get<Decor_Controller>()->levelPanel->ActiveInHierarchy());
}

// The settings window's close button kept working while a bar slide was already taking the
// window away: it moved the bar's highlight back to "play" over the level grid, and the next
// settings round trip left the play panel and the level grid shown on top of each other.
TEST(Regressions, ClosingTheSettingsDuringTheSlideAwayKeepsTheBarAndThePanelsTogether) {
    auto p = PlayScript(
        "wait 1\n"
        "tap Bar/Settings Button\n"
        "wait 0.5\n"
        "tap Bar/Levels Button\n"               // the slide to the grid takes the window along
        "tap Settings/SettingsPopup/Close\n"    // a second, late tap on the window's close
        "wait 2\n");
    ASSERT_EQ(p.problem, "");
    ExpectSoundRest(*p.t);
    EXPECT_EQ(p.t->engine().Get<Decor_Controller>()->choseNumb, 2) << "the highlight left the level grid it stands on";
    ASSERT_EQ(p.t->Run("tap Bar/Settings Button\nwait 0.5\ntap Bar/Gameplay Button\nwait 2\n"), "");
    ExpectSoundRest(*p.t);
    EXPECT_EQ(p.t->engine().Get<Decor_Controller>()->choseNumb, 3);
}

// A completion is written as several keys. They went to the store one by one, so a game killed
// between two of them kept the level completed but not counted in its pack: with all four
// levels completed and a count of three, the next pack could never open. Every state that the
// file passes through, copied at each durable write, must be a store that agrees with itself.
TEST(Regressions, ACompletionReachesTheFileWholeOrNotAtAll) {
    CopiedWrites c;
    ASSERT_TRUE(c.t->game) << c.t->error;
    auto& t = c.t;
    // The four levels of the first pack, the last of which opens the second pack.
    ASSERT_EQ(c.SolveFirstPack("wait 1"), "");
    EXPECT_TRUE(t->engine().Store().HasKey("Unlock1 3"));
    const int writes = c.writes;
    ASSERT_GT(writes, 0);
    for (int w = 1; w <= writes; ++w) {
        SettingsStore image(c.Image(w));
        ASSERT_EQ(image.SetAside(), "");
        EXPECT_EQ(Joined(reliability::CheckStore(image.All(), InvariantContext{})), "") << "after durable write " << w << " of " << writes;
    }
}

// The show-answer hint was paid in a write of its own after the completion's, and the current
// pack and level were two writes: a game killed between them kept the level solved with the
// hint unspent, or resumed on the right level of the wrong pack. Every state of the file, copied
// at each durable write, must hold a spent hint for each level it solved, and a current level
// that the player was shown, in the order they were shown.
TEST(Regressions, AHintAndTheCurrentLevelReachTheFileWithTheirWrites) {
    CopiedWrites c;
    ASSERT_TRUE(c.t->game) << c.t->error;
    auto& t = c.t;
    // The first pack by the show-answer hint, then a card of the second pack.
    ASSERT_EQ(c.SolveFirstPack("wait 1\ntap Levels/Scroll/Content/Card (6)\nwait 1"), "");
    const int writes = c.writes;
    ASSERT_EQ(t->engine().Store().GetInt("NowPack"), 1);
    ASSERT_EQ(t->engine().Store().GetInt("NowLevel"), 1);
    const std::vector<std::pair<int, int>> shown = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1}};
    std::size_t reached = 0;
    ASSERT_GT(writes, 0);
    for (int w = 1; w <= writes; ++w) {
        SCOPED_TRACE("after durable write " + std::to_string(w) + " of " + std::to_string(writes));
        SettingsStore image(c.Image(w));
        ASSERT_EQ(image.SetAside(), "");
        const auto& s = image.All();
        int solved = 0;
        for (int l = 0; l < 4; ++l) solved += s.count("Complete0 " + std::to_string(l)) ? 1 : 0;
        const int spent = s.count("showAnswerCount") ? 1000 - s.at("showAnswerCount") : 0;
        EXPECT_EQ(spent, solved) << "levels solved by the hint and hints paid for them";
        if (!s.count("NowPack")) continue;
        const std::pair<int, int> now{s.at("NowPack"), s.at("NowLevel")};
        std::size_t at = reached;
        while (at < shown.size() && shown[at] != now) ++at;
        EXPECT_LT(at, shown.size()) << "the current level " << now.first << " " << now.second << " was never shown, or not at this point";
        if (at < shown.size()) reached = at;
    }
}

// The grid's operation that turns a card's index into a level took any integer: index 0 left
// the current level at -1, and the next tap on a hint read before the catalogue's first record.
// Found by fuzzing the driver's scripts.
TEST(Regressions, AGridIndexOutsideTheGridLeavesTheCurrentLevelAlone) {
    for (const char* index : {"0", "-5", "65", "2000000000"}) {
        auto p = PlayScript(std::string("wait 1\ncall Gameplay_Controller.DefinitionPack ") + index +
                            "\ntap Gameplay/PlayArea/Hint2\ntap Gameplay/PlayArea/Keyboard/Keys/Key (0)\ncall Gameplay_Controller.ClickOnLevel " +
                            index + "\nwait 1");
        ASSERT_EQ(p.problem, "") << index;
        auto* g = p.t->engine().Get<Gameplay_Controller>();
        EXPECT_EQ(g->packNumb, 0) << index;
        EXPECT_EQ(g->lvlID, 0) << index;
        EXPECT_EQ(Joined(reliability::CheckAlways(*p.t, InvariantContext{})), "") << index;
    }
}

// A stored key-point count the game never writes was shown as it stood: "17/4" and a bar
// 748 units wide over a track of 176. (The store's own faults, a full disk and a read-only
// folder taken for damage, stay fixed in bad_data_test.cpp: FullDisk and UnwritableStore.)
TEST(Regressions, AKeyPointCountOutsideTheBarReadsAsNone) {
    for (int stored : {17, 4, -3}) {
        TempDir dir;
        {
            SettingsStore s(dir.File("progress.db"));
            s.SetInt("KeyPoint", stored);
        }
        GameOptions options;
        options.store = dir.File("progress.db");
        auto t = StartGame(options);
        ASSERT_TRUE(t->game) << t->error;
        auto* g = t->engine().Get<Gameplay_Controller>();
        EXPECT_EQ(g->keyPoint, 0) << stored;
        EXPECT_EQ(g->keyPointText->text->value, "0/4") << stored;
        EXPECT_EQ(g->progressBar->width, 0) << stored;
        // The next completion counts from there.
        ASSERT_EQ(t->Run("wait 1\ntap Gameplay/PlayArea/Hint3\nwait 0.1"), "");
        EXPECT_EQ(t->engine().Store().GetInt("KeyPoint"), 1) << stored;
    }
}

}  // namespace
