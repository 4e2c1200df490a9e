// Stand-ins for the two ad networks, for development and tests: no real network can be reached
// from here. Each format loads after a delay set in the configuration and fills at a set rate
// (a seeded generator, so runs repeat) or fails; a shown ad is a house ad for one of the studio's
// other games, drawn on the overlay "Ads/Overlay" over everything, with a countdown and a close
// control, in the player's language. Every notification is posted to the game's `AdHost`, so it
// arrives on the main thread in a later frame than the call that caused it; an ad on screen
// covers the game through the same seam. Tests and the headless driver steer it.
//
// Its jobs, one file each: simulated_networks.cpp (the two networks' state, fills, delays and the
// steering), simulated_overlay.cpp (the ad on screen and the overlay it paints),
// simulated_log.cpp (what the game asked and the networks answered, and the dump).
//
// Configuration ("ads" of assets/config.json):
//   "primary":   {"rewardedUnit", "interstitialUnit", "bannerUnit"}  the ad-unit identifiers
//   "secondary": {"gameId", "testMode"}
//   "simulation": {"seed", "secondaryRetryDelay", "formats": {FORMAT: {"loadDelay", "fillRate",
//                 "length", "skipAfter"}}, "houseAds": [{"title", "line"}]}
#pragma once

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/ad_networks.h"
#include "core/sequences.h"

class Engine;
class Node;

class SimulatedAds : public AdBackend, public PrimaryAdNetwork, public SecondaryAdNetwork, public AdSteering {
public:
    // Reads the configuration and finds the overlay (a scene without one shows ads invisibly).
    explicit SimulatedAds(Engine& engine);
    ~SimulatedAds() override;
    SimulatedAds(const SimulatedAds&) = delete;
    SimulatedAds& operator=(const SimulatedAds&) = delete;

    // The backend: both networks, and the steering.
    PrimaryAdNetwork* Primary() override { return this; }
    SecondaryAdNetwork* Secondary() override { return this; }
    AdSteering* Steering() override { return this; }

    // The primary network.
    RewardBasedVideoAd& RewardBasedVideoInstance() override;
    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    // The secondary network.
    void AddListener(SecondaryAdListener* listener) override;
    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsReady(const std::string& placementId) const override;
    void Show(const std::string& placementId) override;
    // Steering.
    std::string Steer(const std::string& network, const std::string& format, const std::string& outcome) override;
    std::string EndShownAd(const std::string& how) override;
    nlohmann::ordered_json Describe() const override;

    // For tests: what the game asked for and what the networks answered, oldest first.
    const std::deque<std::string>& Log() const { return log_; }
    int Requests(const std::string& format) const;  // loads asked for, by format name
    int Shows(const std::string& format) const;     // ads put on screen, by format name
    bool OnScreen() const { return shown_.format >= 0; }
    std::string OnScreenFormat() const;             // "" when nothing is shown

    enum class Fill { Auto, Ready, Empty, Fail };
    // The load state of one ad object or placement.
    struct Slot {
        int format = 0;
        std::string unit;           // the ad unit a primary object loads for
        bool loaded = false;
        bool loading = false;
        bool retrying = false;      // a secondary placement waits to try again after a failure
        unsigned generation = 0;    // bumped by every load and steer, so stale answers are dropped
    };

private:
    class Rewarded;
    class Interstitial;
    struct Format {
        std::string name;           // "rewarded", "interstitial", "banner", "rewardedVideo", "video", "display"
        bool primary = true;
        bool rewarded = false;      // pays out when watched to its end
        std::string caption;        // the text key of what the overlay calls it
        double loadDelay = 1, fillRate = 1, length = 5, skipAfter = 0;
        Fill fill = Fill::Auto;
        int requests = 0, shows = 0;
    };
    struct OnScreenAd {
        int format = -1;            // index into formats_, -1 when nothing is shown
        std::string placement;      // the secondary network's name for it
        unsigned id = 0;            // a later show outdates the countdown of this one
        double startedAt = 0;
        bool complete = false;      // ran to its end
        int game = 0;               // which house ad
    };
    struct HouseAd {
        std::string title, line;
    };

    int FormatIndex(bool primary, const std::string& name) const;
    std::shared_ptr<Slot> CurrentSlot(int format) const;
    void Load(const std::shared_ptr<Slot>& slot);
    Routine AnswerLoad(std::shared_ptr<Slot> slot, unsigned generation);
    Routine RetryPlacement(std::shared_ptr<Slot> slot, double delay);
    void Loaded(const std::shared_ptr<Slot>& slot, bool deferred);
    void FailedToLoad(const std::shared_ptr<Slot>& slot, const std::string& message, bool deferred);
    void Post(std::string entry, std::function<void()> deliver);   // logged and delivered in the next frame
    void Record(std::string entry);
    void FindOverlay();

    void Present(int format, const std::string& placement);
    Routine Countdown(unsigned id);
    void Complete();
    void End(ShowResult result);
    void TapClose();
    void TapInstall();
    void Paint();                   // the overlay's texts and controls for the ad on screen

    Engine& engine_;
    std::vector<Format> formats_;
    std::unique_ptr<Rewarded> rewarded_;
    std::vector<std::weak_ptr<Slot>> latestInterstitial_;   // by format: the newest object's slot
    std::vector<std::shared_ptr<Slot>> placements_;         // by format, for the secondary formats
    std::vector<SecondaryAdListener*> listeners_;
    bool initialized_ = false;
    std::string gameId_;
    bool testMode_ = false;
    double secondaryRetryDelay_ = 15;
    std::string rewardedUnit_, interstitialUnit_, bannerUnit_;
    std::vector<HouseAd> houseAds_;
    std::vector<std::string> storePages_;
    std::mt19937 random_;
    OnScreenAd shown_;
    int cover_ = 0;                 // the ad on screen's cover of the game
    unsigned showCount_ = 0;
    std::deque<std::string> log_;

    Node* overlay_ = nullptr;
    Node* icon_ = nullptr;
    Node* title_ = nullptr;
    Node* line_ = nullptr;
    Node* caption_ = nullptr;
    Node* status_ = nullptr;
    Node* close_ = nullptr;
    Node* closeIcon_ = nullptr;
    Node* closeCount_ = nullptr;
    Node* install_ = nullptr;
    Node* installText_ = nullptr;
    Node* badge_ = nullptr;
    Node* note_ = nullptr;
    Node* progress_ = nullptr;
    float progressFrom_ = 0, progressTo_ = 0;
};
