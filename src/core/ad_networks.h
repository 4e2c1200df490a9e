// The two ad networks as the game sees them. The primary network addresses its ads by ad-unit
// identifiers: one shared rewarded-video object with seven notifications, and interstitial
// objects made per identifier. The secondary network is initialised with a game identifier and
// addresses its ads by placement names, answering through a listener. Both deliver every
// notification on the main thread, in a frame after the call that caused it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// An ad request with no targeting, keywords or test devices: the only kind the game sends.
struct AdRequest {
    static AdRequest Default() { return {}; }
};

struct AdEventArgs {};                  // the plain notifications carry nothing
struct AdFailedToLoadEventArgs {
    std::string message;                // why the network had no ad
};
struct RewardEventArgs {
    std::string type;                   // what the network's dashboard calls the reward
    double amount = 0;
};

// One notification of the primary network; handlers run in the order they subscribed.
template <class Sender, class Args> class AdEvent {
public:
    using Handler = std::function<void(Sender* sender, const Args& args)>;

    AdEvent& operator+=(Handler handler) {
        handlers_.push_back(std::move(handler));
        return *this;
    }
    // Runs every handler; a handler that subscribes another one does not see it run this time.
    void Raise(Sender* sender, const Args& args) const {
        const auto handlers = handlers_;
        for (const auto& h : handlers) h(sender, args);
    }
    std::size_t Count() const { return handlers_.size(); }

private:
    std::vector<Handler> handlers_;
};

// The primary network's one rewarded-video object, shared by the whole game.
class RewardBasedVideoAd {
public:
    virtual ~RewardBasedVideoAd() = default;

    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;  // answers later
    virtual bool IsLoaded() const = 0;      // a video is ready to show
    virtual void Show() = 0;                // shows the loaded video; does nothing without one

    AdEvent<RewardBasedVideoAd, AdEventArgs> OnAdLoaded;
    AdEvent<RewardBasedVideoAd, AdFailedToLoadEventArgs> OnAdFailedToLoad;
    AdEvent<RewardBasedVideoAd, AdEventArgs> OnAdOpening;
    AdEvent<RewardBasedVideoAd, AdEventArgs> OnAdStarted;
    AdEvent<RewardBasedVideoAd, AdEventArgs> OnAdClosed;
    AdEvent<RewardBasedVideoAd, RewardEventArgs> OnAdRewarded;
    AdEvent<RewardBasedVideoAd, AdEventArgs> OnAdLeavingApplication;
};

// A full-screen ad of one ad unit. It is good for one show; the game makes a new one for the next.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;

    virtual void LoadAd(const AdRequest& request) = 0;  // answers later
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;                            // does nothing unless loaded
    virtual const std::string& AdUnitId() const = 0;
};

class PrimaryAdNetwork {
public:
    virtual ~PrimaryAdNetwork() = default;
    virtual RewardBasedVideoAd& RewardBasedVideoInstance() = 0;   // the single shared object
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
};

// How a secondary-network ad ended.
enum class ShowResult { Failed, Skipped, Finished };
const char* ShowResultName(ShowResult result);    // "failed", "skipped", "finished"

class SecondaryAdListener {
public:
    virtual ~SecondaryAdListener() = default;
    virtual void OnAdsReady(const std::string& placementId) = 0;
    virtual void OnAdsError(const std::string& message) = 0;
    virtual void OnAdsStart(const std::string& placementId) = 0;
    virtual void OnAdsFinish(const std::string& placementId, ShowResult result) = 0;
};

class SecondaryAdNetwork {
public:
    virtual ~SecondaryAdNetwork() = default;
    virtual void AddListener(SecondaryAdListener* listener) = 0;          // kept for the whole run
    virtual void Initialize(const std::string& gameId, bool testMode) = 0; // starts filling the placements
    virtual bool IsReady(const std::string& placementId) const = 0;
    virtual void Show(const std::string& placementId) = 0;                // answers through the listener
};

// What a development build can do to its networks from outside: the driver's `ad` commands.
class AdSteering {
public:
    virtual ~AdSteering() = default;
    // network "primary" or "secondary", a format of that network, and "ready", "empty", "fail"
    // or "auto"; returns an empty string, or what is wrong with the request.
    virtual std::string Steer(const std::string& network, const std::string& format, const std::string& outcome) = 0;
    // Ends the ad on screen: "finish" (it runs to its end), "skip" (closed early) or "fail".
    virtual std::string EndShownAd(const std::string& how) = 0;
    virtual nlohmann::ordered_json Describe() const = 0;    // the networks' state, for the dump
};

// The networks that the game runs with; the game sets them before any start-up hook runs.
struct AdNetworks {
    PrimaryAdNetwork* primary = nullptr;
    SecondaryAdNetwork* secondary = nullptr;
    AdSteering* steering = nullptr;     // null with networks that cannot be steered
    std::function<bool()> covering;     // an ad covers the game now; null when none ever does
};
