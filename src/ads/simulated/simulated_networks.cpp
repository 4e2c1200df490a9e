// The simulated networks' state: the two ad objects of the primary network, the secondary
// network's placements, loads answered on the game clock at the configured delays and fill
// rates, and the steering that tests and the headless driver use.
//
// Index of this file:
// [SECTION] The configuration
// [SECTION] The primary network
// [SECTION] Loads
// [SECTION] The secondary network
// [SECTION] Steering
#include "ads/simulated/simulated_ads.h"

#include <algorithm>

#include "ads/simulated/simulated_ad_objects.h"
#include "core/engine.h"

// [SECTION] The configuration

namespace {

constexpr const char* kSteeredFailure = "the load was made to fail";

double Number(const nlohmann::json& j, const char* key, double fallback) {
    return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

std::string String(const nlohmann::json& j, const char* key, const std::string& fallback) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

nlohmann::json Section(const nlohmann::json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_object() ? j[key] : nlohmann::json::object();
}

}  // namespace

SimulatedAds::SimulatedAds(Engine& engine) : engine_(engine) {
    const nlohmann::json ads = Section(engine.Config(), "ads");
    const nlohmann::json primary = Section(ads, "primary"), secondary = Section(ads, "secondary");
    const nlohmann::json simulation = Section(ads, "simulation");
    rewardedUnit_ = String(primary, "rewardedUnit", "");
    interstitialUnit_ = String(primary, "interstitialUnit", "");
    bannerUnit_ = String(primary, "bannerUnit", "");
    secondaryRetryDelay_ = std::max(0.1, Number(simulation, "secondaryRetryDelay", 15));
    random_.seed(static_cast<std::mt19937::result_type>(Number(simulation, "seed", 1)));

    // name, primary, rewarded, the overlay's text key for it, load delay, fill rate, length, skipAfter
    formats_ = {
        {"rewarded", true, true, "ad rewarded video", 1, 1, 5, 0},
        {"interstitial", true, false, "ad interstitial", 1, 1, 3, 3},
        {"banner", true, false, "ad second interstitial", 1, 1, 3, 3},
        {"rewardedVideo", false, true, "ad rewarded video", 1, 1, 5, 0},
        {"video", false, false, "ad interstitial video", 1, 1, 5, 3},
        {"display", false, false, "ad display", 1, 1, 3, 3},
    };
    const nlohmann::json settings = Section(simulation, "formats");
    for (auto& f : formats_) {
        const nlohmann::json s = Section(settings, f.name.c_str());
        f.loadDelay = std::max(0.0, Number(s, "loadDelay", f.loadDelay));
        f.fillRate = std::clamp(Number(s, "fillRate", f.fillRate), 0.0, 1.0);
        f.length = std::max(0.1, Number(s, "length", f.length));
        f.skipAfter = std::clamp(Number(s, "skipAfter", f.skipAfter), 0.0, f.length);
    }

    if (simulation.contains("houseAds") && simulation["houseAds"].is_array())
        for (const auto& h : simulation["houseAds"]) houseAds_.push_back({String(h, "title", ""), String(h, "line", "")});
    if (houseAds_.empty()) houseAds_.push_back({"Picture Quiz Studio", "More puzzles from the makers of this game."});
    if (engine.Config().contains("moreGames") && engine.Config()["moreGames"].is_array())
        for (const auto& url : engine.Config()["moreGames"])
            if (url.is_string()) storePages_.push_back(url.get<std::string>());

    rewarded_ = std::make_unique<Rewarded>(*this, 0);
    latestInterstitial_.resize(formats_.size());
    placements_.resize(formats_.size());
    for (std::size_t i = 0; i < formats_.size(); ++i)
        if (!formats_[i].primary) {
            placements_[i] = std::make_shared<Slot>();
            placements_[i]->format = static_cast<int>(i);
        }

    FindOverlay();
}

SimulatedAds::~SimulatedAds() = default;

int SimulatedAds::FormatIndex(bool primary, const std::string& name) const {
    for (std::size_t i = 0; i < formats_.size(); ++i)
        if (formats_[i].primary == primary && formats_[i].name == name) return static_cast<int>(i);
    return -1;
}

int SimulatedAds::Requests(const std::string& format) const {
    for (const auto& f : formats_)
        if (f.name == format) return f.requests;
    return 0;
}

int SimulatedAds::Shows(const std::string& format) const {
    for (const auto& f : formats_)
        if (f.name == format) return f.shows;
    return 0;
}

// [SECTION] The primary network

RewardBasedVideoAd& SimulatedAds::RewardBasedVideoInstance() {
    Record("primary RewardBasedVideoInstance");
    return *rewarded_;
}

std::shared_ptr<InterstitialAd> SimulatedAds::CreateInterstitial(const std::string& adUnitId) {
    const int format = adUnitId == bannerUnit_ && !bannerUnit_.empty() ? FormatIndex(true, "banner") : FormatIndex(true, "interstitial");
    Record("primary CreateInterstitial " + adUnitId);
    auto made = std::make_shared<Interstitial>(*this, format, adUnitId);
    latestInterstitial_[format] = made->slot;
    return made;
}

// [SECTION] Loads

void SimulatedAds::Load(const std::shared_ptr<Slot>& slot) {
    ++formats_[slot->format].requests;
    slot->loading = true;
    engine_.StartRoutine(AnswerLoad(slot, ++slot->generation));
}

Routine SimulatedAds::AnswerLoad(std::shared_ptr<Slot> slot, unsigned generation) {
    co_await engine_.Wait(formats_[slot->format].loadDelay);
    // A newer load or a steer took over; or the game dropped the object, and this is its last owner.
    if (slot->generation != generation || slot.use_count() == 1) co_return;
    const Format& f = formats_[slot->format];
    const std::string& unit = slot->format == FormatIndex(true, "rewarded") ? rewardedUnit_
                              : slot->format == FormatIndex(true, "banner")  ? bannerUnit_
                                                                             : interstitialUnit_;
    std::string failure;
    switch (f.fill) {
        case Fill::Empty: co_return;   // nothing to give, and nothing said: the load just hangs
        case Fill::Ready: break;
        case Fill::Fail: failure = kSteeredFailure; break;
        case Fill::Auto:
            if (f.primary && slot->unit != unit) failure = "no such ad unit";
            else if (!engine_.Device().network->Reachable()) failure = "no connection";
            else if (std::uniform_real_distribution<double>(0.0, 1.0)(random_) >= f.fillRate) failure = "no fill";
            break;
    }
    if (failure.empty()) Loaded(slot, false);
    else FailedToLoad(slot, failure, false);
}

void SimulatedAds::Loaded(const std::shared_ptr<Slot>& slot, bool deferred) {
    slot->loaded = true;
    slot->loading = false;
    const Format& f = formats_[slot->format];
    std::string entry;
    std::function<void()> deliver;
    if (f.primary && f.rewarded) {
        entry = "primary rewarded loaded";
        deliver = [this] { rewarded_->OnAdLoaded.Raise(rewarded_.get(), {}); };
    } else if (f.primary) {
        entry = "primary " + f.name + " loaded";
        deliver = [] {};
    } else {
        entry = "secondary ready " + f.name;
        deliver = [this, name = f.name] {
            for (auto* l : listeners_) l->OnAdsReady(name);
        };
    }
    if (deferred) {
        Post(entry, deliver);
    } else {
        Record(entry);
        deliver();
    }
}

void SimulatedAds::FailedToLoad(const std::shared_ptr<Slot>& slot, const std::string& message, bool deferred) {
    slot->loaded = false;
    slot->loading = false;
    const Format& f = formats_[slot->format];
    std::string entry;
    std::function<void()> deliver;
    if (f.primary && f.rewarded) {
        entry = "primary rewarded failed to load: " + message;
        deliver = [this, message] { rewarded_->OnAdFailedToLoad.Raise(rewarded_.get(), {message}); };
    } else if (f.primary) {
        entry = "primary " + f.name + " failed to load: " + message;
        deliver = [] {};
    } else {
        entry = "secondary error " + f.name + ": " + message;
        deliver = [this, text = f.name + ": " + message] {
            for (auto* l : listeners_) l->OnAdsError(text);
        };
        // The secondary network refills its placements by itself; a steered failure stays failed.
        if (f.fill == Fill::Auto && initialized_ && !slot->retrying) {
            slot->retrying = true;
            engine_.StartRoutine(RetryPlacement(slot, secondaryRetryDelay_));
        }
    }
    if (deferred) {
        Post(entry, deliver);
    } else {
        Record(entry);
        deliver();
    }
}

Routine SimulatedAds::RetryPlacement(std::shared_ptr<Slot> slot, double delay) {
    co_await engine_.Wait(delay);
    slot->retrying = false;
    if (!slot->loaded && !slot->loading && formats_[slot->format].fill != Fill::Fail) Load(slot);
}

// [SECTION] The secondary network

void SimulatedAds::AddListener(SecondaryAdListener* listener) {
    Record("secondary AddListener");
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void SimulatedAds::Initialize(const std::string& gameId, bool testMode) {
    Record("secondary Initialize " + gameId + (testMode ? " test mode" : " live"));
    if (initialized_) return;
    initialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    for (auto& p : placements_)
        if (p) Load(p);
}

bool SimulatedAds::IsReady(const std::string& placementId) const {
    const int i = FormatIndex(false, placementId);
    return initialized_ && i >= 0 && placements_[i]->loaded;
}

void SimulatedAds::Show(const std::string& placementId) {
    Record("secondary Show " + placementId);
    const int i = FormatIndex(false, placementId);
    std::string problem;
    if (!initialized_) problem = "the network is not initialised";
    else if (i < 0) problem = "no such placement";
    else if (OnScreen()) problem = "another ad is on screen";
    else if (!placements_[i]->loaded) problem = "not ready";
    if (!problem.empty()) {
        Post("secondary error " + placementId + ": " + problem, [this, text = placementId + ": " + problem] {
            for (auto* l : listeners_) l->OnAdsError(text);
        });
        Post("secondary finish " + placementId + " failed", [this, placementId] {
            for (auto* l : listeners_) l->OnAdsFinish(placementId, ShowResult::Failed);
        });
        return;
    }
    placements_[i]->loaded = false;
    Present(i, placementId);
}

// [SECTION] Steering

std::shared_ptr<SimulatedAds::Slot> SimulatedAds::CurrentSlot(int format) const {
    const Format& f = formats_[format];
    if (f.primary && f.rewarded) return rewarded_->slot;
    if (f.primary) return latestInterstitial_[format].lock();
    return placements_[format];
}

std::string SimulatedAds::Steer(const std::string& network, const std::string& format, const std::string& outcome) {
    if (network != "primary" && network != "secondary") return "ad needs primary or secondary, or finish, skip or fail";
    const bool primary = network == "primary";
    const int i = FormatIndex(primary, format);
    if (i < 0)
        return primary ? "the primary network's formats are rewarded, interstitial and banner"
                       : "the secondary network's formats are rewardedVideo, video and display";
    Fill mode;
    if (outcome == "ready") mode = Fill::Ready;
    else if (outcome == "empty") mode = Fill::Empty;
    else if (outcome == "fail") mode = Fill::Fail;
    else if (outcome == "auto") mode = Fill::Auto;
    else return "ad " + network + " " + format + " needs ready, empty, fail or auto";

    Format& f = formats_[i];
    f.fill = mode;
    Record("steer " + network + " " + format + " " + outcome);
    const auto slot = CurrentSlot(i);
    // Before the game initialises the secondary network its placements have nothing; the mode
    // then takes effect on their first loads.
    if (!slot || (!primary && !initialized_)) return {};
    switch (mode) {
        case Fill::Ready:
            if (!slot->loaded) {
                ++slot->generation;
                Loaded(slot, true);
            }
            break;
        case Fill::Empty:
            ++slot->generation;
            slot->loaded = slot->loading = false;
            break;
        case Fill::Fail:
            ++slot->generation;
            FailedToLoad(slot, kSteeredFailure, true);
            break;
        case Fill::Auto:
            if (!primary && !slot->loaded && !slot->loading) Load(slot);
            break;
    }
    return {};
}
