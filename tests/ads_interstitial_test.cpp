// The ad service's start-up, its interstitial chains and its loads, on the real scene headless:
// what it asks of both networks at start, the fallbacks of ShowInterstitial and ShowBanner, the
// re-requests after a failed load and after the player leaves through an ad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "support/test_support.h"

namespace {

struct AdsGame {
    std::unique_ptr<TestGame> t;
    ADS_Controller* ads = nullptr;

    AdsGame() {
        GameOptions options;
        options.config = DevelopmentConfig();   // some cases show ads through the developer panel
        t = StartGame(options);
        if (t->game) ads = t->engine().Get<ADS_Controller>();
    }
    void Run(const std::string& script) { ASSERT_EQ(t->Run(script), "") << script; }
    SimulatedAds& sim() { return t->game->ads(); }
    const nlohmann::json& Ads() { return t->engine().Config()["ads"]; }
    std::string Unit(const char* key) { return Ads()["primary"][key].get<std::string>(); }
    int Logged(const std::string& entry) { return static_cast<int>(std::count(sim().Log().begin(), sim().Log().end(), entry)); }
    bool OverlayShown() { return t->engine().Find("Ads/Overlay")->ActiveInHierarchy(); }
    struct Requests {
        int rewarded, interstitial, banner;
        bool operator==(const Requests&) const = default;
    };
    Requests Asked() { return {sim().Requests("rewarded"), sim().Requests("interstitial"), sim().Requests("banner")}; }
};

void PrintTo(const AdsGame::Requests& r, std::ostream* os) {
    *os << "{rewarded " << r.rewarded << ", interstitial " << r.interstitial << ", banner " << r.banner << "}";
}

TEST(AdsStartUp, InitialisesBothNetworksSubscribesAndRequestsOneOfEach) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    const std::string gameId = g.Ads()["secondary"]["gameId"].get<std::string>();
    const std::vector<std::string> expected = {
        "secondary AddListener",
        "secondary Initialize " + gameId + " live",
        "primary RewardBasedVideoInstance",
        "primary rewarded LoadAd " + g.Unit("rewardedUnit"),
        "primary CreateInterstitial " + g.Unit("interstitialUnit"),
        "primary interstitial LoadAd " + g.Unit("interstitialUnit"),
        "primary CreateInterstitial " + g.Unit("bannerUnit"),
        "primary banner LoadAd " + g.Unit("bannerUnit"),
    };
    EXPECT_EQ(std::vector<std::string>(g.sim().Log().begin(), g.sim().Log().end()), expected);

    RewardBasedVideoAd& video = *g.ads->rewardBasedVideo;
    for (std::size_t handlers : {video.OnAdLoaded.Count(), video.OnAdFailedToLoad.Count(), video.OnAdOpening.Count(),
                                 video.OnAdStarted.Count(), video.OnAdClosed.Count(), video.OnAdRewarded.Count(),
                                 video.OnAdLeavingApplication.Count()})
        EXPECT_EQ(handlers, 1u);
    EXPECT_EQ(g.ads->interstitial->AdUnitId(), g.Unit("interstitialUnit"));
    EXPECT_EQ(g.ads->banner->AdUnitId(), g.Unit("bannerUnit"));

    // Nothing is ready at once; everything is after the configured load delay.
    EXPECT_FALSE(video.IsLoaded());
    EXPECT_FALSE(g.sim().IsReady("rewardedVideo"));
    g.Run("wait 1.1");
    EXPECT_TRUE(video.IsLoaded());
    EXPECT_TRUE(g.ads->interstitial->IsLoaded());
    EXPECT_TRUE(g.ads->banner->IsLoaded());
    for (const char* p : {"rewardedVideo", "video", "display"}) EXPECT_TRUE(g.sim().IsReady(p)) << p;
    const auto dump = g.t->Dump();
    EXPECT_EQ(dump["ads"]["secondary"]["testMode"], false);
    EXPECT_EQ(dump["controllers"]["ADS_Controller"]["reward"], "");
}

// The desktop loop sleeps while the game is idle: once everything has loaded, the networks
// leave nothing waiting on the clock.
TEST(AdsStartUp, OnceEverythingHasLoadedNothingWaitsOnTheClock) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    EXPECT_LT(g.t->engine().NextWake(), 2.0);   // the first loads are due
    g.Run("wait 3");
    EXPECT_TRUE(g.t->engine().Idle());
    EXPECT_TRUE(std::isinf(g.t->engine().NextWake())) << g.t->engine().NextWake();
    // An ad on screen keeps its countdown on the clock; once closed the game is idle again.
    g.Run("call ADS_Controller.ShowInterstitial\nwait 0.5");
    EXPECT_LT(g.t->engine().NextWake(), g.t->engine().Now() + 1.01);
    g.Run("ad finish\nwait 1.5");
    EXPECT_TRUE(std::isinf(g.t->engine().NextWake())) << g.t->engine().NextWake();
}

TEST(AdsInterstitial, ShowsThePrimaryInterstitialAndRequestsANewObject) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("wait 1.1");
    const InterstitialAd* before = g.ads->interstitial.get();
    g.Run("call ADS_Controller.ShowInterstitial");
    EXPECT_EQ(g.sim().OnScreenFormat(), "interstitial");
    EXPECT_TRUE(g.OverlayShown());
    EXPECT_NE(g.ads->interstitial.get(), before);
    EXPECT_FALSE(g.ads->interstitial->IsLoaded());
    EXPECT_EQ(g.sim().Requests("interstitial"), 2);
    EXPECT_EQ(g.sim().Shows("video"), 0);

    // The close control unlocks only after the countdown.
    const double skipAfter = g.Ads()["simulation"]["formats"]["interstitial"]["skipAfter"].get<double>();
    g.Run("wait 1\ntap Ads/Overlay/Close");
    EXPECT_TRUE(g.OverlayShown());
    EXPECT_TRUE(g.t->engine().Find("Ads/Overlay/Close/Count")->active);
    g.Run("wait " + std::to_string(skipAfter) + "\ntap Ads/Overlay/Close");
    EXPECT_FALSE(g.OverlayShown());
    EXPECT_TRUE(g.ads->interstitial->IsLoaded());   // the next one loaded meanwhile
}

struct ChainCase {
    const char* name;
    std::vector<std::string> steer;     // driver lines before the call
    std::string call;
    std::string shown;                  // the format on screen afterwards, "" for none
    AdsGame::Requests extra;            // requests beyond the three of start-up
};

class AdsChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(AdsChain, FallsBackInOrder) {
    const ChainCase& c = GetParam();
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    for (const auto& line : c.steer) g.Run(line);
    g.Run("wait 1.1");
    g.ads->reward = "hint1";
    g.Run("call " + c.call);
    EXPECT_EQ(g.sim().OnScreenFormat(), c.shown);
    EXPECT_EQ(g.OverlayShown(), !c.shown.empty());
    const AdsGame::Requests expected{1 + c.extra.rewarded, 1 + c.extra.interstitial, 1 + c.extra.banner};
    EXPECT_EQ(g.Asked(), expected);
    EXPECT_EQ(g.ads->reward, c.call == "ADS_Controller.ShowBanner 1" ? "" : "hint1");
}

const ChainCase kChains[] = {
    {"InterstitialFromThePrimary", {}, "ADS_Controller.ShowInterstitial", "interstitial", {0, 1, 0}},
    {"InterstitialFallsBackToVideo", {"ad primary interstitial empty"}, "ADS_Controller.ShowInterstitial", "video", {0, 1, 0}},
    {"InterstitialFallsBackToTheBanner",
     {"ad primary interstitial empty", "ad secondary video empty"}, "ADS_Controller.ShowInterstitial", "banner", {0, 1, 1}},
    {"InterstitialFallsBackToDisplay",
     {"ad primary interstitial empty", "ad secondary video empty", "ad primary banner empty"}, "ADS_Controller.ShowInterstitial", "display", {0, 1, 1}},
    {"NothingReadyEndsInShowBannerFalse",
     {"ad primary interstitial empty", "ad secondary video empty", "ad primary banner empty", "ad secondary display empty"},
     "ADS_Controller.ShowInterstitial", "", {0, 1, 1}},
    {"BannerFromThePrimary", {}, "ADS_Controller.ShowBanner 0", "banner", {0, 0, 1}},
    {"BannerFallsBackToDisplay", {"ad primary banner empty"}, "ADS_Controller.ShowBanner 0", "display", {0, 0, 1}},
    {"TrueBannerClearsTheReward", {}, "ADS_Controller.ShowBanner 1", "banner", {0, 0, 1}},
};

INSTANTIATE_TEST_SUITE_P(Ads, AdsChain, ::testing::ValuesIn(kChains), [](const auto& info) { return std::string(info.param.name); });

TEST(AdsLoads, AFailedVideoLoadAsksForAllThreeAtOnceThenBacksOff) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("wait 1.1");
    ASSERT_EQ(g.Asked(), (AdsGame::Requests{1, 1, 1}));
    const InterstitialAd* interstitialBefore = g.ads->interstitial.get();

    // The network fails the rewarded video: the notification comes in the next frame, and all
    // three are asked for again at once.
    g.Run("ad primary rewarded fail");
    EXPECT_EQ(g.Asked(), (AdsGame::Requests{1, 1, 1}));
    g.Run("wait 0.02");
    EXPECT_EQ(g.Logged("primary rewarded failed to load: the load was made to fail"), 1);
    EXPECT_EQ(g.Asked(), (AdsGame::Requests{2, 2, 2}));
    EXPECT_NE(g.ads->interstitial.get(), interstitialBefore);
    EXPECT_EQ(g.t->Dump()["controllers"]["ADS_Controller"]["failedLoads"], 1);

    // The second failure in a row waits the next step of the back-off before asking again.
    const double delay = g.Ads()["simulation"]["formats"]["rewarded"]["loadDelay"].get<double>();
    const double backoff = g.Ads()["retryDelays"][1].get<double>();
    ASSERT_GT(backoff, 0.1);
    g.Run("wait " + std::to_string(delay + 0.05));
    EXPECT_EQ(g.Logged("primary rewarded failed to load: the load was made to fail"), 2);
    EXPECT_EQ(g.Asked(), (AdsGame::Requests{2, 2, 2}));
    g.Run("wait " + std::to_string(backoff));
    EXPECT_EQ(g.Asked(), (AdsGame::Requests{3, 3, 3}));

    // A load that succeeds ends the run: the next failure is asked again at once.
    g.Run("ad primary rewarded ready\nwait 0.02");
    EXPECT_EQ(g.t->Dump()["controllers"]["ADS_Controller"]["failedLoads"], 0);
    EXPECT_TRUE(g.ads->rewardBasedVideo->IsLoaded());
    const auto before = g.Asked();
    g.Run("ad primary rewarded fail\nwait 0.02");
    EXPECT_EQ(g.Asked(), (AdsGame::Requests{before.rewarded + 1, before.interstitial + 1, before.banner + 1}));
}

TEST(AdsLoads, OfflineLoadsFailAndRetryUntilTheNetworkReturns) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("network off\nwait 1.1");
    EXPECT_FALSE(g.ads->rewardBasedVideo->IsLoaded());
    EXPECT_GE(g.Logged("primary rewarded failed to load: no connection"), 1);
    // A minute offline asks a handful of times, not once a frame.
    g.Run("wait 60");
    EXPECT_LE(g.sim().Requests("rewarded"), 10);
    EXPECT_GE(g.sim().Requests("rewarded"), 5);
    g.Run("network on\nwait 65");
    EXPECT_TRUE(g.ads->rewardBasedVideo->IsLoaded());
    EXPECT_TRUE(g.ads->interstitial->IsLoaded());
    EXPECT_TRUE(g.sim().IsReady("rewardedVideo"));
}

TEST(AdsLoads, LeavingTheGameThroughAnAdAsksForAllThreeAgain) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("wait 1.1\ncall Cheat_Controller.NaloReward");
    ASSERT_EQ(g.sim().OnScreenFormat(), "rewarded");
    const auto before = g.Asked();
    g.Run("tap Ads/Overlay/Card/Install");
    ASSERT_EQ(g.t->platform.store.opened.size(), 1u);
    EXPECT_EQ(g.t->platform.store.opened[0], g.t->engine().Config()["moreGames"][0].get<std::string>());
    g.Run("wait 0.02");
    EXPECT_EQ(g.Logged("primary rewarded leaving application"), 1);
    EXPECT_EQ(g.Asked(), (AdsGame::Requests{before.rewarded + 1, before.interstitial + 1, before.banner + 1}));
    EXPECT_TRUE(g.OverlayShown());  // the ad is still there when the player comes back
}

TEST(AdsLoads, DriverCommandsAreCheckedAndTheDumpShowsTheAdOnScreen) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    EXPECT_NE(g.t->Run("ad finish"), "");                       // nothing on screen
    EXPECT_NE(g.t->Run("ad primary video ready"), "");          // not a primary format
    EXPECT_NE(g.t->Run("ad secondary banner ready"), "");       // not a placement
    EXPECT_NE(g.t->Run("ad primary rewarded maybe"), "");
    EXPECT_NE(g.t->Run("ad tertiary rewarded ready"), "");
    EXPECT_NE(g.t->Run("ad primary rewarded"), "");
    g.Run("wait 1.1\ncall Cheat_Controller.VemiBanner\nwait 1");
    const auto shown = g.t->Dump()["ads"]["onScreen"];
    EXPECT_EQ(shown["network"], "secondary");
    EXPECT_EQ(shown["format"], "display");
    EXPECT_EQ(shown["complete"], false);
    EXPECT_EQ(g.t->Node("Ads/Overlay/Caption")["text"], "Secondary network · display ad");
}

}  // namespace
