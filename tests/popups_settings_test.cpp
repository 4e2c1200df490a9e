// The settings popup on the real scene: the language buttons with their frame, the sound and
// vibration switches and their keys, the reset that keeps only the settings, and other games.
#include <gtest/gtest.h>

#include <map>

#include "popups/popups_controller.h"
#include "support/test_support.h"

namespace {

// Works the settings window by taps and direct calls, then compares what is shown with what the
// controller holds and what the store keeps. ShowOverlay puts the window up without its opening,
// and the tests tap from there. A switch that is on has no key, and one that is off stores 1.
// Tests about restarts and resets use a file in a temporary folder instead of the in-memory store,
// because they open the same data a second time.
std::unique_ptr<TestGame> Start(const std::string& store = ":memory:", const std::string& language = "en", bool online = true) {
    return StartScene({.store = store, .stored = {}, .language = language, .online = online});
}

Node& N(TestGame& g, const std::string& path) { return g.N(path); }

Popups_Controller& P(TestGame& g) { return *g.engine().Get<Popups_Controller>(); }

std::string Label(TestGame& g, const std::string& path) { return N(g, path).text->value; }

// Ends in a slash so that relative names can be appended. ProgressPopup, NoConnect and the
// BlackOut nodes lie outside this path and are named in full.
const std::string S = "Settings/SettingsPopup/";

// The settings overlay as the bar's settings button leaves it: window and dimmer shown, full size.
void ShowOverlay(TestGame& g) {
    // The nodes are set directly, with no growth to wait for, so a test may tap a button straight
    // after this call.
    N(g, "Settings/SettingsFade").SetActive(true);
    N(g, "Settings/SettingsPopup").SetActive(true);
    N(g, "Settings/SettingsPopup").scale = 1;
    P(g).SettingsLocalization();
}

TEST(PopupsSettings, SoundOffAndOnAgainWritesAndDeletesNoSound) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1"), "");
    ShowOverlay(*g);
    Popups_Controller& p = P(*g);
    ASSERT_TRUE(p.sound);
    ASSERT_EQ(g->Run("tap " + S + "Sound Switch"), "");
    EXPECT_FALSE(p.sound);
    EXPECT_FALSE(N(*g, S + "Sound Switch/On").active);
    EXPECT_TRUE(N(*g, S + "Sound Switch/Off").active);
    // The default of -1 tells a missing key from a stored 0 or 1.
    EXPECT_EQ(g->game->store().GetInt("NoSound", -1), 1);
    ASSERT_EQ(g->Run("tap " + S + "Sound Switch"), "");
    EXPECT_TRUE(p.sound);
    EXPECT_TRUE(N(*g, S + "Sound Switch/On").active);
    EXPECT_FALSE(N(*g, S + "Sound Switch/Off").active);
    // On is stored as the absence of the key, so a stored 0 would fail here.
    EXPECT_FALSE(g->game->store().HasKey("NoSound"));
    EXPECT_TRUE(g->platform.vibration.vibrations.empty()) << "the sound switch does not vibrate";
}

TEST(PopupsSettings, VibrationOffAndOnVibratesOnceForATenthOfASecond) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1"), "");
    ShowOverlay(*g);
    Popups_Controller& p = P(*g);
    ASSERT_EQ(g->Run("tap " + S + "Vibration Switch"), "");
    EXPECT_FALSE(p.vibration);
    EXPECT_FALSE(N(*g, S + "Vibration Switch/On").active);
    EXPECT_TRUE(N(*g, S + "Vibration Switch/Off").active);
    EXPECT_EQ(g->game->store().GetInt("NoVibration", -1), 1);
    EXPECT_TRUE(g->platform.vibration.vibrations.empty()) << "turning it off is silent";
    ASSERT_EQ(g->Run("tap " + S + "Vibration Switch"), "");
    EXPECT_TRUE(p.vibration);
    EXPECT_TRUE(N(*g, S + "Vibration Switch/On").active);
    EXPECT_FALSE(g->game->store().HasKey("NoVibration"));
    // The list covers both taps: a single entry of 100 means the first added nothing and the
    // second vibrated once.
    EXPECT_EQ(g->platform.vibration.vibrations, std::vector<int>{100});
}

TEST(PopupsSettings, TheSwitchesAreRestoredAtTheNextStart) {
    // Declared before the games, so it is destroyed after them and the folder outlasts each store
    // opened in it.
    TempDir dir;
    const std::string store = dir.File("store.db");
    {
        // The inner block destroys this game before the next one opens the same file.
        auto g = Start(store);
        ASSERT_EQ(g->Run("wait 1\ncall Popups_Controller.Sound\ncall Popups_Controller.Vibration"), "");
    }
    auto g = Start(store);
    Popups_Controller& p = P(*g);
    EXPECT_FALSE(p.sound);
    EXPECT_FALSE(p.vibration);
    EXPECT_FALSE(N(*g, S + "Sound Switch/On").active);
    EXPECT_TRUE(N(*g, S + "Sound Switch/Off").active);
    EXPECT_FALSE(N(*g, S + "Vibration Switch/On").active);
    EXPECT_TRUE(N(*g, S + "Vibration Switch/Off").active);
    // Both back on: the start after that plays sounds again and vibrates.
    ASSERT_EQ(g->Run("call Popups_Controller.Sound\ncall Popups_Controller.Vibration"), "");
    // Ends the second game before the third start. The reference p points into it and must not be
    // used from here on.
    g.reset();
    auto again = Start(store);
    EXPECT_TRUE(P(*again).sound);
    EXPECT_TRUE(P(*again).vibration);
    EXPECT_TRUE(N(*again, S + "Sound Switch/On").active);
    EXPECT_FALSE(N(*again, S + "Sound Switch/Off").active);
}

TEST(PopupsSettings, ChoosingALanguageRelabelsAtOnceStoresItAndMovesTheFrame) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1"), "");
    ShowOverlay(*g);
    EXPECT_EQ(Label(*g, S + "Title Text"), "Settings");
    EXPECT_EQ(N(*g, S + "Stroke").position, N(*g, S + "English Button").position);
    ASSERT_EQ(g->Run("tap " + S + "Russian Button"), "");
    // Russian is stored as 1 and English as 0, so choosing English writes a key instead of
    // removing it.
    EXPECT_EQ(g->game->store().GetInt("Language", -1), 1);
    EXPECT_EQ(N(*g, S + "Stroke").position, N(*g, S + "Russian Button").position);
    const std::map<std::string, std::string> russian = {
        {"Title Text", "Настройки"}, {"Sound Text", "Звук"},          {"Vibration Text", "Вибрация"},
        {"Language Text", "Язык"},   {"Panel/Progress/Text", "Сбросить прогресс"}, {"More Games", "Другие игры"}};
    for (const auto& [path, text] : russian) EXPECT_EQ(Label(*g, S + path), text) << path;
    ASSERT_EQ(g->Run("tap " + S + "English Button"), "");
    EXPECT_EQ(g->game->store().GetInt("Language", -1), 0);
    EXPECT_EQ(N(*g, S + "Stroke").position, N(*g, S + "English Button").position);
    EXPECT_EQ(Label(*g, S + "Sound Text"), "Sound");
    EXPECT_EQ(Label(*g, S + "Panel/Progress/Text"), "Reset progress");
    // The language already chosen goes through every step again.
    ASSERT_EQ(g->Run("tap " + S + "English Button"), "");
    EXPECT_EQ(g->game->store().GetInt("Language", -1), 0);
}

TEST(PopupsSettings, TheResetPopupOpensOverTheSettingsAndCancelCloses) {
    auto g = Start(":memory:", "ru");
    ASSERT_EQ(g->Run("wait 1"), "");
    ShowOverlay(*g);
    Popups_Controller& p = P(*g);
    // ShowOverlay bypasses the controller's own opening, so the guard's value is recorded here and
    // checked for being unchanged, not for being true or false.
    const bool closedBefore = p.closedOK;
    ASSERT_EQ(g->Run("tap " + S + "Panel/Progress"), "");
    EXPECT_TRUE(N(*g, "ProgressPopup").active);
    // Read before any time passes: the popup is already active but still at scale 0, and reaches 1
    // after the wait below.
    EXPECT_EQ(N(*g, "ProgressPopup").scale, 0);
    EXPECT_TRUE(N(*g, "BlackOut2").active);
    ASSERT_EQ(g->Run("wait 0.5"), "");
    EXPECT_FLOAT_EQ(N(*g, "ProgressPopup").scale, 1);
    EXPECT_FLOAT_EQ(N(*g, "BlackOut2").image->color.a, 1);
    EXPECT_EQ(p.closedOK, closedBefore) << "the reset popup has no part in the guard";
    EXPECT_EQ(p.activePopupinPopup, nullptr);
    EXPECT_EQ(Label(*g, "ProgressPopup/Title Text"), "Сбросить прогресс?");
    EXPECT_EQ(Label(*g, "ProgressPopup/Panel/Cancel/Text"), "Отмена");
    EXPECT_FALSE(Label(*g, "ProgressPopup/Text").empty());
    ASSERT_EQ(g->Run("tap ProgressPopup/Panel/Cancel\nwait 0.5"), "");
    EXPECT_FALSE(N(*g, "ProgressPopup").active);
    EXPECT_FALSE(N(*g, "BlackOut2").active);
    EXPECT_TRUE(N(*g, "Settings/SettingsPopup").active) << "the settings stay open beneath";
    EXPECT_FALSE(g->platform.application.quit);
}

TEST(PopupsSettings, TheResetKeepsOnlyTheLanguageAndTheSwitchesAndEndsTheGame) {
    struct Case {
        const char* name;
        // Serves both as the keys written before the reset and as the exact content expected after
        // it. A case without Language therefore also fails if the reset adds one.
        std::map<std::string, int> settings;
    };
    const Case cases[] = {
        {"Russian chosen, sound off", {{"Language", 1}, {"NoSound", 1}}},
        {"no language chosen, vibration and music off", {{"NoVibration", 1}, {"NoMusic", 1}}},
        {"English chosen, everything on", {{"Language", 0}}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string store = dir.File("store.db");
        {
            auto g = Start(store);
            ASSERT_EQ(g->Run("wait 1.5"), "");
            SettingsStore& s = g->game->store();
            // Written straight to the store, not through the switches, so the controller's sound
            // and vibration fields are not told of these values.
            for (const auto& [k, v] : c.settings) s.SetInt(k, v);
            s.SetInt("NowPack", 3);
            s.SetInt("NowLevel", 2);
            s.SetInt("Complete0 1", 1);
            s.SetInt("hintShowWordsCount", 7);
            ShowOverlay(*g);
            ASSERT_EQ(g->Run("tap " + S + "Panel/Progress\nwait 0.5\ntap ProgressPopup/Panel/Ok"), "");
            // Quitting is only a flag on the test platform, so the game object lives on and its
            // store can still be read below.
            EXPECT_TRUE(g->platform.application.quit);
            EXPECT_EQ(s.All(), c.settings) << "right after the reset";
        }
        // The next launch finds the same keys on disk.
        SettingsStore reopened(store);
        EXPECT_EQ(reopened.All(), c.settings);
    }
}

TEST(PopupsSettings, TheResetReachesTheDiskInOneStepThatNeverLosesTheSettings) {
    TempDir dir;
    const std::string store = dir.File("store.db");
    auto g = Start(store);
    ASSERT_EQ(g->Run("wait 1.5"), "");
    SettingsStore& s = g->game->store();
    s.SetInt("Language", 1);
    s.SetInt("NoVibration", 1);
    s.SetInt("NowPack", 2);
    const std::map<std::string, int> kept = {{"Language", 1}, {"NoVibration", 1}};
    // What the file holds at every durable write of the reset, as a crash right then would leave it.
    std::vector<std::map<std::string, int>> onDisk;
    // Opens the file a second time at each write, so it records what has reached the disk and not
    // what the running store holds in memory.
    s.afterWrite = [&] { onDisk.push_back(SettingsStore(store).All()); };
    ASSERT_EQ(g->Run("call Popups_Controller.OkProgress"), "");
    // The hook writes into onDisk, which is declared after the game and so destroyed before it.
    // Left in place, a write during the game's teardown would reach a dead vector.
    s.afterWrite = nullptr;
    for (const auto& state : onDisk) {
        EXPECT_EQ(state.count("Language"), 1u) << "a crash here would lose the language";
        EXPECT_EQ(state.count("NoVibration"), 1u) << "a crash here would lose the switch";
    }
    // Checked after the loop, so that with several writes each bad state is still reported, and
    // before onDisk[0] is read.
    ASSERT_EQ(onDisk.size(), 1u) << "one transaction";
    EXPECT_EQ(onDisk[0], kept);
    EXPECT_TRUE(g->platform.application.quit);
}

TEST(PopupsSettings, MoreGamesOpensOnlyTheStudiosPages) {
    auto g = Start();
    ASSERT_EQ(g->Run("wait 1"), "");
    const auto& table = g->engine().Config()["moreGames"];
    ASSERT_EQ(table.size(), 5u);
    ShowOverlay(*g);
    // Buttons count from 1 and the table from 0: Game (1) must open the first entry. The
    // comparison below checks the order as well as the pages.
    for (int k = 1; k <= 5; ++k) ASSERT_EQ(g->Run("tap " + S + "Game (" + std::to_string(k) + ")"), "");
    std::vector<std::string> expected;
    for (const auto& url : table) expected.push_back(url.get<std::string>());
    EXPECT_EQ(g->platform.store.opened, expected);
    // 0 and 6 are the nearest numbers outside 1 to 5. The calls must still run without an error,
    // and the notice must stay hidden.
    for (int k : {0, 6, -1, 1000}) ASSERT_EQ(g->Run("call Popups_Controller.MoreGames " + std::to_string(k)), "");
    EXPECT_EQ(g->platform.store.opened.size(), 5u) << "a number outside the table opens nothing";
    EXPECT_FALSE(N(*g, "NoConnect").active);
}

TEST(PopupsSettings, MoreGamesOfflineShowsTheNoticeInsteadOfAPage) {
    auto g = Start(":memory:", "en", false);
    ASSERT_EQ(g->Run("wait 1"), "");
    ShowOverlay(*g);
    ASSERT_EQ(g->Run("tap " + S + "Game (2)\nwait 0.5"), "");
    EXPECT_TRUE(g->platform.store.opened.empty());
    EXPECT_TRUE(N(*g, "NoConnect").active);
    EXPECT_TRUE(N(*g, "BlackOut3").active);
    EXPECT_EQ(Label(*g, "NoConnect/Title Text"), "No connection");
    ASSERT_EQ(g->Run("tap NoConnect/Close\nwait 0.5"), "");
    EXPECT_FALSE(N(*g, "NoConnect").active);
    EXPECT_FALSE(N(*g, "BlackOut3").active);
    EXPECT_TRUE(N(*g, "Settings/SettingsPopup").active);
}

}  // namespace
