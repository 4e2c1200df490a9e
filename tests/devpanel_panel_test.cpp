// The developer panel on the real scene, headless: its two tap stages in the settings window,
// its slide in and out, the unlock of every level, the readiness lights and the six test shows;
// and, with the release configuration, a panel that no tap opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ads/ads_controller.h"
#include "devpanel/cheat_controller.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"
#include "support/test_support.h"

namespace {

const char* kVersion = "Settings/SettingsPopup/Version";
const char* kTitleArea = "Settings/SettingsPopup/DevTitleArea";

struct PanelGame {
    std::unique_ptr<TestGame> t;
    Cheat_Controller* cheats = nullptr;
    ADS_Controller* ads = nullptr;
    int first = 0, second = 0;

    explicit PanelGame(GameOptions options = {}) {
        if (options.config.empty()) options.config = DevelopmentConfig();
        t = StartGame(options);
        if (!t->game) return;
        cheats = t->engine().Get<Cheat_Controller>();
        ads = t->engine().Get<ADS_Controller>();
        const auto panel = t->engine().Config().value("developerPanel", nlohmann::json::object());
        first = panel.value("firstStageTaps", 0);
        second = panel.value("secondStageTaps", 0);
    }
    void Run(const std::string& script) { ASSERT_EQ(t->Run(script), "") << script; }
    void Taps(const std::string& path, int n) {
        for (int i = 0; i < n; ++i) Run("tap " + path);
    }
    void OpenSettings() { Run("wait 1.2\npress Decor_Controller.SettingsButton\nwait 0.6"); }
    // Both stages from a fresh start; the panel has slid in when this returns.
    void OpenPanel() {
        OpenSettings();
        Taps(kVersion, first);
        Taps(kTitleArea, second);
        Run("wait 0.3");
    }
    Node& N(const std::string& path) { return t->engine().Root().Get(path); }
    bool PanelOpen() { return N("DevPanel/Panel").ActiveInHierarchy(); }
    SimulatedAds& sim() { return t->game->ads(); }
};

TEST(DevPanel, DevelopmentConfigurationHasTheLockOnWithSmallCounts) {
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    EXPECT_TRUE(g.t->engine().Config()["developerPanel"]["enabled"].get<bool>());
    EXPECT_GE(g.first, 2);
    EXPECT_GE(g.second, 2);
    EXPECT_FALSE(g.PanelOpen());
    EXPECT_EQ(g.N("DevPanel/Panel").position.x, Cheat_Controller::kHiddenX);
}

TEST(DevPanel, TwoStagesInTheSettingsWindowOpenThePanelAndCloseTheSettings) {
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenSettings();
    ASSERT_TRUE(g.N(kVersion).ActiveInHierarchy());

    g.Taps(kVersion, g.first - 1);
    EXPECT_FALSE(g.cheats->cheat);
    g.Taps(kVersion, 1);
    EXPECT_TRUE(g.cheats->cheat);
    // The version label pops to 1.2, turns violet and settles back.
    g.Run("wait 0.15");
    EXPECT_GT(g.N(kVersion).scale, 1.1f);
    EXPECT_NE(g.N(kVersion).text->color, Cheat_Controller::kUnlocked);
    g.Run("wait 0.3");
    EXPECT_FLOAT_EQ(g.N(kVersion).scale, 1.0f);
    EXPECT_EQ(g.N(kVersion).text->color, Cheat_Controller::kUnlocked);

    g.Taps(kTitleArea, g.second - 1);
    EXPECT_FALSE(g.PanelOpen());
    g.Taps(kTitleArea, 1);
    EXPECT_TRUE(g.cheats->cheatsactive);
    EXPECT_TRUE(g.PanelOpen());
    g.Run("wait 0.1");
    const float midway = g.N("DevPanel/Panel").position.x;
    EXPECT_GT(midway, Cheat_Controller::kHiddenX);
    EXPECT_LT(midway, Cheat_Controller::kShownX);
    EXPECT_EQ(midway, std::round(midway));  // the slide snaps to whole units
    g.Run("wait 0.3");
    EXPECT_EQ(g.N("DevPanel/Panel").position.x, Cheat_Controller::kShownX);
    EXPECT_EQ(g.t->Dump()["controllers"]["Cheat_Controller"]["cheatPoint"], 0);
    EXPECT_FALSE(g.N("Settings/SettingsPopup").ActiveInHierarchy());
    EXPECT_EQ(g.t->engine().Get<Decor_Controller>()->choseNumb, 3);
}

TEST(DevPanel, SecondStageTapsBeforeTheFirstStageDoNotCount) {
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenSettings();
    g.Taps(kTitleArea, g.second * 2);
    EXPECT_FALSE(g.cheats->cheat);
    EXPECT_FALSE(g.PanelOpen());
    EXPECT_EQ(g.t->Dump()["controllers"]["Cheat_Controller"]["cheatPoint"], 0);
    g.Taps(kVersion, g.first);
    g.Taps(kTitleArea, g.second - 1);
    EXPECT_FALSE(g.PanelOpen());
    g.Taps(kTitleArea, 1);
    EXPECT_TRUE(g.PanelOpen());
}

TEST(DevPanel, FirstStageTapsBeyondTheCountChangeNothing) {
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenSettings();
    g.Taps(kVersion, g.first);
    g.Run("wait 0.5");
    g.Taps(kVersion, g.first + 3);
    g.Run("wait 0.05");
    EXPECT_FLOAT_EQ(g.N(kVersion).scale, 1.0f);     // no second pop
    EXPECT_TRUE(g.cheats->cheat);
    EXPECT_EQ(g.t->Dump()["controllers"]["Cheat_Controller"]["cheatOnePoint"], 2 * g.first + 3);
}

TEST(DevPanel, ClosingHidesAtOnceStopsTheLightsAndTheSameTapsOpenItAgain) {
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenPanel();
    ASSERT_TRUE(g.PanelOpen());
    g.Run("press Cheat_Controller.ADcontrolButton");
    EXPECT_TRUE(g.cheats->ADcontrol);
    EXPECT_FALSE(g.N("DevPanel/Panel/ADcontrol").active);

    g.Run("press Cheat_Controller.CloseCheats");
    EXPECT_FALSE(g.PanelOpen());
    EXPECT_FALSE(g.cheats->cheatsactive);
    EXPECT_FALSE(g.cheats->ADcontrol);
    EXPECT_TRUE(g.N("DevPanel/Panel/ADcontrol").active);
    g.Run("wait 0.3");
    EXPECT_EQ(g.N("DevPanel/Panel").position.x, Cheat_Controller::kHiddenX);

    // The first stage holds for the rest of the run; the second opens it again.
    g.Run("press Decor_Controller.SettingsButton\nwait 0.6");
    g.Taps(kTitleArea, g.second);
    g.Run("wait 0.3");
    EXPECT_TRUE(g.PanelOpen());
    EXPECT_EQ(g.N("DevPanel/Panel").position.x, Cheat_Controller::kShownX);
    EXPECT_FALSE(g.cheats->ADcontrol);      // reopening does not restart the lights
    EXPECT_TRUE(g.N("DevPanel/Panel/ADcontrol").ActiveInHierarchy());
}

TEST(DevPanel, AllLevelsStoresEveryUnlockKeyAndOpensEveryCard) {
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenPanel();
    const auto storedBefore = g.t->game->store().All();
    const auto& packs = g.t->engine().Get<Level_Configuration>()->pack;
    ASSERT_EQ(packs.size(), 16u);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        g.Run("press Cheat_Controller.AllLevels\nwait 0.1");
        const auto& stored = g.t->game->store().All();
        int unlockKeys = 0;
        for (const auto& [key, value] : stored) {
            if (key.rfind("Unlock", 0) != 0) continue;
            ++unlockKeys;
            EXPECT_EQ(value, 1) << key;
        }
        EXPECT_EQ(unlockKeys, 64);
        for (std::size_t p = 0; p < packs.size(); ++p) {
            for (std::size_t l = 0; l < packs[p].levels.size(); ++l) {
                EXPECT_TRUE(stored.count("Unlock" + std::to_string(p) + " " + std::to_string(l))) << p << " " << l;
            }
        }
        // Nothing else changed.
        for (const auto& [key, value] : storedBefore) {
            if (key.rfind("Unlock", 0) == 0) continue;
            EXPECT_EQ(stored.at(key), value) << key;
        }
        EXPECT_EQ(stored.size(), storedBefore.size() + 64 - std::count_if(storedBefore.begin(), storedBefore.end(), [](const auto& kv) {
                                     return kv.first.rfind("Unlock", 0) == 0;
                                 }));
    }
}

TEST(DevPanel, AllLevelsOpensEveryCardOfTheGrid) {
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    const auto& cards = g.t->engine().Get<Gameplay_Controller>()->prewieCards;
    ASSERT_EQ(cards.size(), 64u);
    g.Run("wait 0.1");
    EXPECT_TRUE(cards[63]->Get("Image/Lock").active);   // locked before
    g.OpenPanel();
    g.Run("press Cheat_Controller.AllLevels\nwait 0.1");
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_FALSE(cards[i]->Get("Image/Lock").active) << i;
        EXPECT_TRUE(cards[i]->Get("Image/Unlock").active) << i;
    }
}

TEST(DevPanel, ReadinessLightsFollowEachFormat) {
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    const struct {
        const char* steer;      // network and format
        const char* light;      // the row whose light it drives
    } lights[] = {
        {"primary interstitial", "NaloInterstitial"}, {"primary rewarded", "NaloReward"}, {"primary banner", "NaloBanner"},
        {"secondary video", "VemiInterstitial"},      {"secondary rewardedVideo", "VemiReward"}, {"secondary display", "VemiBanner"},
    };
    auto colour = [&](const char* row) { return g.N(std::string("DevPanel/Panel/") + row + "/Light").text->color; };

    // Before the lights run, the rows keep the scene's colour.
    g.Run("wait 0.05");
    const Color rest = colour("NaloReward");
    EXPECT_NE(rest, Cheat_Controller::kReady);
    EXPECT_NE(rest, Cheat_Controller::kNotReady);
    g.cheats->cheatsactive = true;
    g.N("DevPanel/Panel").SetActive(true);
    g.Run("press Cheat_Controller.ADcontrolButton\nwait 0.05");
    for (const auto& l : lights) EXPECT_EQ(colour(l.light), Cheat_Controller::kNotReady) << l.light;   // still loading
    g.Run("wait 1.1");
    for (const auto& l : lights) EXPECT_EQ(colour(l.light), Cheat_Controller::kReady) << l.light;

    for (const auto& off : lights) {
        SCOPED_TRACE(off.steer);
        g.Run(std::string("ad ") + off.steer + " empty\nwait 0.02");
        for (const auto& l : lights) EXPECT_EQ(colour(l.light), &l == &off ? Cheat_Controller::kNotReady : Cheat_Controller::kReady) << l.light;
        g.Run(std::string("ad ") + off.steer + " ready\nwait 0.02");
        EXPECT_EQ(colour(off.light), Cheat_Controller::kReady);
    }

    // Closed, the lights stand still.
    g.Run("press Cheat_Controller.CloseCheats\nad primary rewarded empty\nwait 0.1");
    EXPECT_EQ(colour("NaloReward"), Cheat_Controller::kReady);
}

struct TestShow {
    const char* method;
    const char* format;     // what comes on screen
    const char* requested;  // the primary format asked for again afterwards, or ""
};

class DevPanelShows : public ::testing::TestWithParam<TestShow> {};

TEST_P(DevPanelShows, ShowsItsFormatAndLeavesTheRewardAlone) {
    const TestShow& s = GetParam();
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenPanel();
    g.ads->reward = "hint2";
    const int before = *s.requested ? g.sim().Requests(s.requested) : 0;
    g.Run(std::string("press Cheat_Controller.") + s.method);
    EXPECT_EQ(g.sim().OnScreenFormat(), s.format);
    EXPECT_TRUE(g.N("Ads/Overlay").ActiveInHierarchy());
    if (*s.requested) {
        EXPECT_EQ(g.sim().Requests(s.requested), before + 1);
    }
    EXPECT_EQ(g.ads->reward, "hint2");
    g.Run("ad skip\nwait 1.5");
    EXPECT_FALSE(g.sim().OnScreen());
    EXPECT_EQ(g.t->engine().Get<Gameplay_Controller>()->hintShowWordsCount, 1000);   // skipped: no grant
}

const TestShow kShows[] = {
    {"NaloInterstitial", "interstitial", "interstitial"}, {"NaloReward", "rewarded", "rewarded"}, {"NaloBanner", "banner", "banner"},
    {"VemiInterstitial", "video", ""},                    {"VemiReward", "rewardedVideo", ""},   {"VemiBanner", "display", ""},
};

INSTANTIATE_TEST_SUITE_P(DevPanel, DevPanelShows, ::testing::ValuesIn(kShows), [](const auto& info) { return std::string(info.param.method); });

TEST(DevPanel, TestShowsOfAdsThatAreNotReadyGoToTheNetworkAsTheyAre) {
    PanelGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("ad primary rewarded empty\nad secondary rewardedVideo empty");
    g.OpenPanel();
    g.Run("press Cheat_Controller.NaloReward\npress Cheat_Controller.VemiReward\nwait 0.05");
    EXPECT_FALSE(g.sim().OnScreen());
    EXPECT_EQ(std::count(g.sim().Log().begin(), g.sim().Log().end(), "secondary finish rewardedVideo failed"), 1);
}

TEST(DevPanel, TheReleaseConfigurationKeepsThePanelShut) {
    GameOptions release;
    release.config = AssetsDir() + "/config.release.json";
    PanelGame g(release);
    ASSERT_TRUE(g.t->game) << g.t->error;
    // The release file carries only what differs; the rest comes from the development one.
    EXPECT_FALSE(g.t->engine().Config()["developerPanel"]["enabled"].get<bool>());
    EXPECT_EQ(g.t->engine().Config()["moreGames"].size(), 5u);
    EXPECT_EQ(g.sim().Describe()["secondary"]["gameId"], g.t->engine().Config()["ads"]["secondary"]["gameId"]);

    g.OpenSettings();
    g.Taps(kVersion, 20);
    g.Taps(kTitleArea, 20);
    g.Run("wait 0.5");
    EXPECT_FALSE(g.cheats->cheat);
    EXPECT_FALSE(g.cheats->cheatsactive);
    EXPECT_FALSE(g.PanelOpen());
    EXPECT_FLOAT_EQ(g.N(kVersion).scale, 1.0f);
    EXPECT_NE(g.N(kVersion).text->color, Cheat_Controller::kUnlocked);
    // Even called directly, its operations do nothing.
    const auto stored = g.t->game->store().All();
    g.Run("call Cheat_Controller.AllLevels\ncall Cheat_Controller.NaloReward\ncall Cheat_Controller.VemiReward\nwait 0.1");
    EXPECT_EQ(g.t->game->store().All(), stored);
    EXPECT_FALSE(g.sim().OnScreen());
}

TEST(DevPanel, AConfigurationWithoutThePanelKeyKeepsItShut) {
    TempDir dir;
    std::ifstream in(AssetsDir() + "/config.json");
    nlohmann::json config = nlohmann::json::parse(in);
    config.erase("developerPanel");
    std::ofstream(dir.File("config.json")) << config.dump();
    GameOptions o;
    o.config = dir.File("config.json");
    PanelGame g(o);
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenSettings();
    g.Taps(kVersion, 10);
    g.Taps(kTitleArea, 10);
    EXPECT_FALSE(g.PanelOpen());
    EXPECT_FALSE(g.cheats->cheat);
}

TEST(DevPanel, ABrokenBaseConfigurationStopsTheStartWithAMessage) {
    TempDir dir;
    std::ofstream(dir.File("release.json")) << R"({"base": "missing.json"})";
    GameOptions o;
    o.config = dir.File("release.json");
    auto t = StartGame(o);
    EXPECT_EQ(t->game, nullptr);
    EXPECT_NE(t->error.find("missing.json"), std::string::npos) << t->error;
}

}  // namespace
