// A stand-in for a real ad network, chosen by the configuration, that answers every request from a
// thread of its own, as a real network's library does: its notifications reach the controllers on
// the main thread, in the order it sent them, and a full-screen ad keeps the game quiet and still.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "ads/ads_controller.h"
#include "gameplay/gameplay_controller.h"
#include "support/test_support.h"

namespace {

// One notification as the main thread received it.
struct Delivery {
    int sent;                   // its number, given on the network's thread when it was sent
    std::thread::id thread;     // where it ran
};

class ThreadedAds : public AdBackend, public PrimaryAdNetwork, public SecondaryAdNetwork {
public:
    explicit ThreadedAds(Engine& engine) : host_(engine.AdSeam()), video_(*this), worker_([this] { Work(); }) {}
    ~ThreadedAds() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    PrimaryAdNetwork* Primary() override { return this; }
    SecondaryAdNetwork* Secondary() override { return this; }

    RewardBasedVideoAd& RewardBasedVideoInstance() override { return video_; }
    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override {
        auto ad = std::make_shared<Interstitial>(adUnitId);
        // The answer may come after the game dropped the object: it holds only a weak reference.
        Send([weak = std::weak_ptr<Interstitial>(ad)] {
            if (auto a = weak.lock()) a->loaded = true;
        });
        return ad;
    }

    void AddListener(SecondaryAdListener* listener) override { listeners_.push_back(listener); }
    void Initialize(const std::string&, bool) override {
        for (const char* placement : {"rewardedVideo", "video", "display"})
            Send([this, p = std::string(placement)] {
                ready_.push_back(p);
                for (auto* l : listeners_) l->OnAdsReady(p);
            });
    }
    bool IsReady(const std::string& placementId) const override {
        return std::find(ready_.begin(), ready_.end(), placementId) != ready_.end();
    }
    void Show(const std::string& placementId) override {
        Send([this, placementId] {
            cover_ = host_.Cover({});
            for (auto* l : listeners_) l->OnAdsStart(placementId);
        });
    }

    // What the test does with the network: the ad on screen ends (watched to its end), a burst of
    // notifications, and waiting until the network's thread has sent everything asked of it.
    void FinishVideo() {
        Send([this] { video_.OnAdRewarded.Raise(&video_, {"coins", 10}); });
        Send([this] {
            host_.Uncover(cover_);
            video_.OnAdClosed.Raise(&video_, {});
        });
    }
    void FinishPlacement(const std::string& placementId) {
        Send([this, placementId] {
            host_.Uncover(cover_);
            for (auto* l : listeners_) l->OnAdsFinish(placementId, ShowResult::Finished);
        });
    }
    void Burst(int count) {
        for (int i = 0; i < count; ++i)
            Send([this, i] {
                if (i % 2) video_.OnAdLoaded.Raise(&video_, {});
                else
                    for (auto* l : listeners_) l->OnAdsReady("video");
            });
    }
    void Quiet() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !working_; });
    }

    std::vector<Delivery> deliveries;   // main thread only
    std::atomic<int> sent{0};

private:
    class Video : public RewardBasedVideoAd {
    public:
        explicit Video(ThreadedAds& owner) : owner_(owner) {}
        void LoadAd(const AdRequest&, const std::string&) override {
            owner_.Send([this] {
                loaded_ = true;
                OnAdLoaded.Raise(this, {});
            });
        }
        bool IsLoaded() const override { return loaded_; }
        void Show() override {
            if (!loaded_) return;
            loaded_ = false;
            owner_.Send([this] {
                owner_.cover_ = owner_.host_.Cover({});
                OnAdOpening.Raise(this, {});
            });
            owner_.Send([this] { OnAdStarted.Raise(this, {}); });
        }

    private:
        ThreadedAds& owner_;
        bool loaded_ = false;   // main thread only: set by the delivered notification
    };
    class Interstitial : public InterstitialAd {
    public:
        explicit Interstitial(std::string unit) : unit_(std::move(unit)) {}
        void LoadAd(const AdRequest&) override {}
        bool IsLoaded() const override { return loaded; }
        void Show() override { loaded = false; }
        const std::string& AdUnitId() const override { return unit_; }
        bool loaded = false;

    private:
        std::string unit_;
    };

    // Hands the notification to the network's thread, which numbers it and posts it to the game.
    void Send(std::function<void()> notification) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(notification));
        }
        wake_.notify_all();
    }
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            working_ = true;
            lock.unlock();
            // A real network answers after a round trip; the main thread keeps running frames.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            const int number = ++sent;
            host_.Post([this, number, job = std::move(job)] {
                deliveries.push_back({number, std::this_thread::get_id()});
                job();
            });
            lock.lock();
            working_ = false;
            if (jobs_.empty()) idle_.notify_all();
        }
    }

    AdHost& host_;
    Video video_;
    std::vector<SecondaryAdListener*> listeners_;
    std::vector<std::string> ready_;
    int cover_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    bool working_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

struct ThreadedGame {
    TempDir dir;
    std::unique_ptr<TestGame> t;
    ThreadedAds* network = nullptr;
    ADS_Controller* ads = nullptr;
    Gameplay_Controller* play = nullptr;

    ThreadedGame() {
        // The development configuration with both networks named "threaded".
        std::ofstream(dir.File("config.json")) << nlohmann::json{
            {"base", DevelopmentConfig()},
            {"ads", {{"primary", {{"network", "threaded"}}}, {"secondary", {{"network", "threaded"}}}}}};
        GameOptions options;
        options.config = dir.File("config.json");
        t = StartGame(options, [this](SceneTypes& types) {
            types.adNetworks.Register("threaded", [this](Engine& engine) {
                auto made = std::make_unique<ThreadedAds>(engine);
                network = made.get();
                return made;
            });
        });
        if (!t->game) return;
        ads = t->engine().Get<ADS_Controller>();
        play = t->engine().Get<Gameplay_Controller>();
    }
    // The network's thread posts to the engine: it must be idle before the engine goes.
    ~ThreadedGame() {
        if (network) network->Quiet();
    }
    void Run(const std::string& script) { ASSERT_EQ(t->Run(script), "") << script; }
    // Everything the network was asked for has been sent and has reached the game.
    void Settle() {
        network->Quiet();
        Run("wait 0.02");
    }
};

TEST(AdsThreaded, EveryNotificationReachesTheControllersOnTheMainThreadInOrder) {
    ThreadedGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    ASSERT_NE(g.network, nullptr);
    EXPECT_EQ(g.t->engine().Ads().primary, static_cast<PrimaryAdNetwork*>(g.network));
    // The answers to the start-up requests arrive while the main thread runs frames.
    g.Run("wait 1.2");
    g.Settle();
    ASSERT_NE(g.ads->rewardBasedVideo, nullptr);
    EXPECT_TRUE(g.ads->rewardBasedVideo->IsLoaded());
    EXPECT_TRUE(g.ads->interstitial && g.ads->interstitial->IsLoaded());
    EXPECT_TRUE(g.network->IsReady("rewardedVideo"));

    // A burst sent while the frames go on, then a rewarded video watched to its end.
    g.network->Burst(400);
    for (int i = 0; i < 20; ++i) g.Run("wait 0.001");
    g.play->numberOfHint = 2;
    const int before = g.play->hintShowWordsCount;
    g.Run("call ADS_Controller.PlusHintFromAD");
    g.Settle();
    ASSERT_TRUE(g.t->engine().Changes().AdOnScreen());
    g.network->FinishVideo();
    g.Settle();
    EXPECT_FALSE(g.t->engine().Changes().AdOnScreen());
    g.Run("wait 1");
    EXPECT_EQ(g.play->hintShowWordsCount, before + 2) << "the rewarded notification reached ADS_Controller";

    const auto& got = g.network->deliveries;
    ASSERT_EQ(static_cast<int>(got.size()), g.network->sent.load());
    ASSERT_GT(got.size(), 400u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].sent, static_cast<int>(i) + 1) << "delivered out of the order sent";
        ASSERT_EQ(got[i].thread, std::this_thread::get_id()) << "notification " << got[i].sent;
    }
    EXPECT_EQ(g.t->engine().OffThreadEntries(), 0);
}

TEST(AdsThreaded, AFullScreenAdKeepsTheGameQuietAndItsClockStill) {
    ThreadedGame g;
    ASSERT_TRUE(g.t->game) << g.t->error;
    g.Run("wait 1.2");
    g.Settle();
    auto& played = g.t->platform.audio.played;
    Engine& engine = g.t->engine();

    // Open: the secondary network's rewarded placement, asked for from the no-hints popup.
    g.ads->rewardBasedVideo->Show();   // the primary video goes, so the fallback is taken
    g.Settle();
    g.network->FinishVideo();
    g.Settle();
    g.Run("wait 1");
    ASSERT_FALSE(engine.Changes().AdOnScreen());
    g.play->numberOfHint = 1;
    const int before = g.play->hintDeleteButtonCount;
    g.Run("call ADS_Controller.PlusHintFromAD");
    g.Settle();
    ASSERT_TRUE(engine.Changes().AdOnScreen());

    // Covered: the clock stands however many frames pass, a started routine waits, and a sound
    // the game plays is not heard.
    const double at = engine.Now();
    bool stepped = false;
    engine.StartRoutine([](Engine& e, bool& flag) -> Routine {
        co_await e.Wait(0.1);
        flag = true;
    }(engine, stepped));
    const std::size_t heard = played.size();
    engine.Device().audio->PlayOnce(AudioSource{0}, AudioClip{"click"});
    g.Run("wait 2");
    EXPECT_EQ(engine.Now(), at);
    EXPECT_FALSE(stepped);
    EXPECT_EQ(played.size(), heard);
    EXPECT_TRUE(engine.Idle()) << "a held game needs no frames";

    // The ad ends: the clock runs on from where it stood, the routine steps, the reward comes.
    g.network->FinishPlacement("rewardedVideo");
    g.Settle();
    EXPECT_FALSE(engine.Changes().AdOnScreen());
    g.Run("wait 1");
    EXPECT_NEAR(engine.Now(), at + 62.0 / 60, 1e-9) << "two frames of the settling, then 60";
    EXPECT_TRUE(stepped);
    EXPECT_EQ(g.play->hintDeleteButtonCount, before + 2);
    engine.Device().audio->PlayOnce(AudioSource{0}, AudioClip{"click"});
    EXPECT_EQ(played.size(), heard + 1);
}

TEST(AdsThreaded, ANetworkNameTheGameDoesNotHaveStopsTheStartNamingIt) {
    TempDir dir;
    std::ofstream(dir.File("config.json")) << nlohmann::json{{"base", DevelopmentConfig()}, {"ads", {{"secondary", {{"network", "nowhere"}}}}}};
    GameOptions options;
    options.config = dir.File("config.json");
    auto t = StartGame(options);
    EXPECT_FALSE(t->game);
    EXPECT_EQ(t->error, dir.File("config.json") + ": \"ads.secondary.network\" names no ad network the game has (simulated), not \"nowhere\"");
}

}  // namespace
