// Rewarded videos for hints on the real scene, headless on the virtual clock: asked for from the
// no-hints popup, shown by the primary network or the secondary one as a fallback, granted two
// hints of the asked kind once watched; offline, skipped and empty cases grant nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ads/ads_controller.h"
#include "gameplay/gameplay_controller.h"
#include "popups/popups_controller.h"
#include "support/test_support.h"

namespace {

struct Kind {
    int number;
    const char* method;     // the hint button's handler
    const char* button;     // the hint button under Gameplay/PlayArea
};
const Kind kKinds[] = {{1, "HintDeleteKeys", "Hint1"}, {2, "HintShowWords", "Hint2"}, {3, "HintShowAnswer", "Hint3"}};
void PrintTo(const Kind& k, std::ostream* os) { *os << "hint " << k.number; }

struct AdsGame {
    std::unique_ptr<TestGame> t;
    ADS_Controller* ads = nullptr;
    Gameplay_Controller* play = nullptr;
    Popups_Controller* popups = nullptr;

    AdsGame() {
        GameOptions options;
        options.config = DevelopmentConfig();   // some cases show ads through the developer panel
        t = StartGame(options);
        if (!t->game) return;
        ads = t->engine().Get<ADS_Controller>();
        play = t->engine().Get<Gameplay_Controller>();
        popups = t->engine().Get<Popups_Controller>();
    }
    void Run(const std::string& script) { ASSERT_EQ(t->Run(script), "") << script; }
    SimulatedAds& sim() { return t->game->ads(); }
    int& Count(int kind) {
        return kind == 1 ? play->hintDeleteButtonCount : kind == 2 ? play->hintShowWordsCount : play->hintShowAnswerCount;
    }
    bool Shown(const std::string& path) {
        Node* n = t->engine().Find(path);
        return n && n->ActiveInHierarchy();
    }
    double Length(const char* format) { return t->engine().Config()["ads"]["simulation"]["formats"][format]["length"].get<double>(); }
    int Logged(const std::string& entry) { return static_cast<int>(std::count(sim().Log().begin(), sim().Log().end(), entry)); }
    // Past the start-up grant and the first loads, with one hint kind run out, the no-hints popup
    // opened by tapping that hint and grown to its full size.
    void OpenNoHints(const Kind& k) {
        Run("wait 1.2");
        Count(k.number) = 0;
        Run(std::string("call Gameplay_Controller.") + k.method + "\nwait 0.4");
    }
};

Node* Find(AdsGame& g, const std::string& path) { return g.t->engine().Find(path); }

class RewardedByKind : public ::testing::TestWithParam<Kind> {};

TEST_P(RewardedByKind, PrimaryVideoClosesThePopupAtOnceAndGrantsTwoOnceWatched) {
    const Kind k = GetParam();
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenNoHints(k);
    ASSERT_EQ(g.popups->activePopup, Find(g, "Popups/NoHints"));
    ASSERT_TRUE(g.popups->offer);
    ASSERT_TRUE(g.ads->rewardBasedVideo->IsLoaded());
    ASSERT_TRUE(g.sim().IsReady("rewardedVideo"));
    const int loadsBefore = g.sim().Requests("rewarded");

    g.Run("press ADS_Controller.PlusHintFromAD");
    // The popup went at once, without its closing animation; offer stays as it was.
    Node* popup = Find(g, "Popups/NoHints");
    EXPECT_FALSE(popup->active);
    EXPECT_EQ(popup->scale, 0);
    EXPECT_FALSE(Find(g, "BlackOut")->active);
    EXPECT_EQ(g.popups->activePopup, nullptr);
    EXPECT_FALSE(g.popups->closedOK);
    EXPECT_TRUE(g.popups->offer);
    EXPECT_EQ(g.ads->reward, "hint" + std::to_string(k.number));
    // Both networks were ready: the primary one shows, and its next video is asked for at once.
    EXPECT_EQ(g.sim().OnScreenFormat(), "rewarded");
    EXPECT_EQ(g.sim().Shows("rewardedVideo"), 0);
    EXPECT_EQ(g.sim().Requests("rewarded"), loadsBefore + 1);
    EXPECT_TRUE(g.Shown("Ads/Overlay"));
    // No notification arrives inside the call that showed the ad.
    EXPECT_EQ(g.Logged("primary rewarded opening"), 0);
    g.Run("wait 0.02");
    EXPECT_EQ(g.Logged("primary rewarded opening"), 1);
    EXPECT_EQ(g.Logged("primary rewarded started"), 1);

    // The video runs to its end; the grant comes 0.7 s later with the button's pop.
    g.Run("wait " + std::to_string(g.Length("rewarded") + 0.05));
    EXPECT_EQ(g.Logged("primary rewarded rewarded"), 1);
    EXPECT_EQ(g.Count(k.number), 0);
    g.Run("wait 1.0");
    EXPECT_EQ(g.Count(k.number), 2);
    for (const Kind& other : kKinds) {
        if (other.number != k.number) {
            EXPECT_EQ(g.Count(other.number), 1000);
        }
    }
    const std::string hint = std::string("Gameplay/PlayArea/") + k.button + "/Popup/";
    EXPECT_FALSE(Find(g, hint + "Plus")->active);
    EXPECT_TRUE(Find(g, hint + "Text")->active);
    EXPECT_EQ(Find(g, hint + "Text")->text->value, "2");

    // The player closes the finished video; closing grants nothing more.
    EXPECT_TRUE(g.Shown("Ads/Overlay"));
    g.Run("tap Ads/Overlay/Close\nwait 1.5");
    EXPECT_FALSE(g.Shown("Ads/Overlay"));
    EXPECT_EQ(g.Logged("primary rewarded closed"), 1);
    EXPECT_EQ(g.Count(k.number), 2);
    EXPECT_EQ(g.ads->reward, "hint" + std::to_string(k.number));   // a grant does not clear it
}

INSTANTIATE_TEST_SUITE_P(Ads, RewardedByKind, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.method); });

TEST(AdsRewarded, FallsBackToTheSecondaryNetworkWhenThePrimaryHasNoVideo) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("ad primary rewarded empty");
    g.OpenNoHints(kKinds[1]);
    ASSERT_FALSE(g.ads->rewardBasedVideo->IsLoaded());
    const int loadsBefore = g.sim().Requests("rewarded");

    g.Run("press ADS_Controller.PlusHintFromAD");
    EXPECT_EQ(g.sim().OnScreenFormat(), "rewardedVideo");
    EXPECT_EQ(g.sim().Requests("rewarded"), loadsBefore + 1);   // the primary is asked to load again
    EXPECT_FALSE(Find(g, "Popups/NoHints")->active);
    EXPECT_EQ(g.popups->activePopup, nullptr);
    EXPECT_EQ(g.ads->reward, "hint2");

    g.Run("wait 0.02");
    EXPECT_EQ(g.Logged("secondary start rewardedVideo"), 1);
    g.Run("ad finish\nwait 0.02");
    EXPECT_EQ(g.Logged("secondary finish rewardedVideo finished"), 1);
    EXPECT_FALSE(g.Shown("Ads/Overlay"));
    g.Run("wait 1.0");
    EXPECT_EQ(g.Count(2), 2);
    EXPECT_EQ(g.Count(1), 1000);
    EXPECT_EQ(g.Count(3), 1000);
}

TEST(AdsRewarded, WithNoVideoAnywhereNothingIsShownAndThePopupStays) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("ad primary rewarded empty\nad secondary rewardedVideo empty");
    g.OpenNoHints(kKinds[2]);
    const int loadsBefore = g.sim().Requests("rewarded");

    g.Run("press ADS_Controller.PlusHintFromAD\nwait 2");
    EXPECT_FALSE(g.sim().OnScreen());
    EXPECT_EQ(g.popups->activePopup, Find(g, "Popups/NoHints"));
    EXPECT_TRUE(Find(g, "Popups/NoHints")->ActiveInHierarchy());
    EXPECT_TRUE(g.popups->closedOK);
    EXPECT_EQ(g.ads->reward, "hint3");                          // set whether or not an ad shows
    EXPECT_EQ(g.sim().Requests("rewarded"), loadsBefore + 1);   // so a later tap may find one
    EXPECT_EQ(g.Count(3), 0);

    // The primary network fills; the next tap shows its video.
    g.Run("ad primary rewarded ready\nwait 0.02\npress ADS_Controller.PlusHintFromAD");
    EXPECT_EQ(g.sim().OnScreenFormat(), "rewarded");
    EXPECT_EQ(g.popups->activePopup, nullptr);
}

TEST(AdsRewarded, OfflineShowsTheNoConnectionNoticeOverThePopupAndLeavesTheRewardAlone) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenNoHints(kKinds[0]);
    g.ads->reward = "hint3";    // left by an earlier video
    const int loadsBefore = g.sim().Requests("rewarded");

    g.Run("network off\npress ADS_Controller.PlusHintFromAD\nwait 0.4");
    EXPECT_TRUE(g.Shown("NoConnect"));
    EXPECT_TRUE(g.Shown("BlackOut3"));
    EXPECT_EQ(g.popups->activePopup, Find(g, "Popups/NoHints"));   // still open beneath
    EXPECT_TRUE(Find(g, "Popups/NoHints")->ActiveInHierarchy());
    EXPECT_EQ(g.ads->reward, "hint3");
    EXPECT_FALSE(g.sim().OnScreen());
    EXPECT_EQ(g.sim().Requests("rewarded"), loadsBefore);
    g.Run("wait 2");
    EXPECT_EQ(g.Count(1), 0);
    EXPECT_EQ(g.Count(3), 1000);
}

TEST(AdsRewarded, SkippedSecondaryVideoGrantsNothing) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("ad primary rewarded empty");
    g.OpenNoHints(kKinds[1]);
    g.Run("press ADS_Controller.PlusHintFromAD\nwait 1\nad skip\nwait 2");
    EXPECT_EQ(g.Logged("secondary finish rewardedVideo skipped"), 1);
    EXPECT_FALSE(g.Shown("Ads/Overlay"));
    EXPECT_EQ(g.Count(2), 0);
    // The secondary network fetched its next video by itself.
    EXPECT_TRUE(g.sim().IsReady("rewardedVideo"));
}

TEST(AdsRewarded, ClosingThePrimaryVideoEarlyGrantsNothing) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenNoHints(kKinds[0]);
    g.Run("press ADS_Controller.PlusHintFromAD\nwait 2\ntap Ads/Overlay/Close\nwait 2");
    EXPECT_FALSE(g.Shown("Ads/Overlay"));
    EXPECT_EQ(g.Logged("primary rewarded closed"), 1);
    EXPECT_EQ(g.Logged("primary rewarded rewarded"), 0);
    EXPECT_EQ(g.Count(1), 0);
}

// The primary network's rewarded event grants by `reward` alone; the event's own amount is ignored.
TEST(AdsRewarded, RewardedEventGrantsTheKindNamedByReward) {
    struct Case {
        std::string reward;
        int grantedKind;    // 0: nothing
    };
    for (const Case& c : {Case{"", 0}, Case{"hint1", 1}, Case{"hint2", 2}, Case{"hint3", 3}, Case{"hint4", 0}, Case{"coins", 0}}) {
        SCOPED_TRACE("reward \"" + c.reward + "\"");
        AdsGame g;
        ASSERT_TRUE(g.t->game) << g.t->error;
        g.Run("wait 1.2");
        g.ads->reward = c.reward;
        g.Run("call Cheat_Controller.NaloReward\nad finish\nwait 1.5");
        EXPECT_EQ(g.Logged("primary rewarded rewarded"), 1);
        for (const Kind& k : kKinds) EXPECT_EQ(g.Count(k.number), k.number == c.grantedKind ? 1002 : 1000);
        EXPECT_EQ(g.ads->reward, c.reward);
    }
}

// An interstitial placement that plays to its end is not a reward, even right after one.
TEST(AdsRewarded, OnlyAFinishedSecondaryRewardedVideoGrants) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("wait 1.2");
    g.ads->reward = "hint2";
    g.Run("call Cheat_Controller.VemiInterstitial\nad finish\nwait 1.5");
    EXPECT_EQ(g.Logged("secondary finish video finished"), 1);
    g.Run("call Cheat_Controller.VemiBanner\nad finish\nwait 1.5");
    EXPECT_EQ(g.Logged("secondary finish display finished"), 1);
    EXPECT_EQ(g.Count(2), 1000);

    g.Run("wait 1\ncall Cheat_Controller.VemiReward\nad finish\nwait 1.5");
    EXPECT_EQ(g.Count(2), 1002);

    // ShowBanner(true) clears the pending reward: the next finished video grants nothing.
    g.Run("call ADS_Controller.ShowBanner 1\nad finish\nwait 1.5");
    EXPECT_EQ(g.ads->reward, "");
    g.Run("wait 1\ncall Cheat_Controller.VemiReward\nad finish\nwait 1.5");
    EXPECT_EQ(g.Logged("secondary finish rewardedVideo finished"), 2);
    EXPECT_EQ(g.Count(2), 1002);
}

TEST(AdsRewarded, PlusHintFromAdAsksOnlyForTheThreeHintKinds) {
    for (int number : {0, 4, -1}) {
        SCOPED_TRACE(number);
        AdsGame g;
        ASSERT_TRUE(g.t->game) << g.t->error;
        g.Run("wait 1.2");
        g.play->numberOfHint = number;
        g.Run("call ADS_Controller.PlusHintFromAD\nwait 0.1");
        EXPECT_FALSE(g.sim().OnScreen());
        EXPECT_EQ(g.ads->reward, "");
    }
}

TEST(AdsRewarded, TheAskingPopupClosesOnlyForHintRewardsAndOnlyWhenOneIsOpen) {
    AdsGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.OpenNoHints(kKinds[0]);
    g.ads->ShowRewardAD("coins");
    EXPECT_EQ(g.sim().OnScreenFormat(), "rewarded");
    EXPECT_EQ(g.popups->activePopup, Find(g, "Popups/NoHints"));
    EXPECT_TRUE(Find(g, "Popups/NoHints")->active);
    g.Run("ad skip\nwait 1.2");

    AdsGame h;
    ASSERT_TRUE(h.t->game) << h.t->error;
    h.Run("wait 1.2");
    h.ads->ShowRewardAD("hint1");   // nothing open: nothing to close
    EXPECT_EQ(h.sim().OnScreenFormat(), "rewarded");
    EXPECT_EQ(h.popups->activePopup, nullptr);
    EXPECT_FALSE(Find(h, "BlackOut")->active);
}

}  // namespace
