// The two ad networks as the game sees them. The primary network addresses its ads by ad-unit
// identifiers: one shared rewarded-video object with seven notifications, and interstitial
// objects made per identifier. The secondary network is initialised with a game identifier and
// addresses its ads by placement names, answering through a listener. Both deliver every
// notification on the main thread, in a frame after the call that caused it: a network posts it
// to the game's `AdHost` from whatever thread it has, and the engine runs it at the start of the
// next frame. Which backend provides each network is named by the configuration
// ("ads.primary.network", "ads.secondary.network"; "simulated" when absent).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
};

// What a full-screen ad needs of the game while it covers it.
struct AdCover {
    bool muteSounds = true;     // the game's sounds stay quiet
    bool holdClock = true;      // the game's clock stands: its timed steps, tweens and hooks wait
};

// The game's side of the seam, as every network meets it: the one way its notifications reach
// the game's main thread, and the pause that a full-screen ad asks for. The engine owns it.
class AdHost {
public:
    // Any thread: `notification` runs on the main thread at the start of the next frame, after
    // every one posted before it. One posted while the queue is emptied waits for the frame after.
    void Post(std::function<void()> notification);
    // Main thread: a full-screen ad covers the game from now on; returns the cover's id.
    int Cover(AdCover cover);
    void Uncover(int id);               // main thread: that ad went; an ended or unknown id does nothing
    bool Covered() const { return !covers_.empty(); }   // some ad covers the game now
    bool Muted() const;                 // a cover keeps the game's sounds quiet
    bool ClockHeld() const;             // a cover holds the game's clock

    // The engine's side. Runs what was posted before this call, in order; returns how many ran.
    int Deliver();
    bool Pending() const;               // something waits for the next frame
    // Called, on the posting thread, after each post: a backend's loop that sleeps wakes on it.
    void SetWake(std::function<void()> wake);

private:
    mutable std::mutex mutex_;          // guards queue_ and wake_: posts come from any thread
    std::deque<std::function<void()>> queue_;
    std::function<void()> wake_;
    std::map<int, AdCover> covers_;
    int nextCover_ = 1;
};

class Engine;

// One backend of the ad networks, as the configuration names it: one or both networks, made
// once the scene is loaded and kept until the game ends.
class AdBackend {
public:
    virtual ~AdBackend() = default;
    virtual PrimaryAdNetwork* Primary() = 0;        // null when this backend has no primary network
    virtual SecondaryAdNetwork* Secondary() = 0;    // null when it has no secondary one
    virtual AdSteering* Steering() { return nullptr; }   // the driver's `ad` commands, if it takes them
};

// The backends the configuration may name, by name ("simulated").
class AdBackendTypes {
public:
    using Factory = std::function<std::unique_ptr<AdBackend>(Engine& engine)>;
    void Register(const std::string& name, Factory make) { factories_[name] = std::move(make); }
    const Factory* Find(const std::string& name) const;     // null when no backend has that name
    std::string Names() const;                              // "a, b", for messages

private:
    std::map<std::string, Factory> factories_;
};
