// The simulated ad networks: loads answered on the game clock, house ads on the overlay, and the
// steering that tests and the headless driver use.
//
// Index of this file:
// [SECTION] Shared state, and the two ad objects
// [SECTION] The primary network
// [SECTION] Loads
// [SECTION] The secondary network
// [SECTION] The ad on screen
// [SECTION] Steering
#include "core/simulated_ads.h"

#include <algorithm>
#include <cmath>

#include "core/button.h"
#include "core/engine.h"

// [SECTION] Shared state, and the two ad objects
struct SimulatedAds::Slot {
    int format = 0;
    std::string unit;           // the ad unit a primary object loads for
    bool loaded = false;
    bool loading = false;
    bool retrying = false;      // a secondary placement waits to try again after a failure
    unsigned generation = 0;    // bumped by every load and steer, so stale answers are dropped
};

namespace {

constexpr std::size_t kLogLength = 300;
constexpr const char* kSteeredFailure = "the load was made to fail";

const char* FillName(SimulatedAds::Fill f) {
    switch (f) {
        case SimulatedAds::Fill::Auto: return "auto";
        case SimulatedAds::Fill::Ready: return "ready";
        case SimulatedAds::Fill::Empty: return "empty";
        case SimulatedAds::Fill::Fail: return "fail";
    }
    return "auto";
}

double Number(const nlohmann::json& j, const char* key, double fallback) {
    return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

std::string String(const nlohmann::json& j, const char* key, const std::string& fallback) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

nlohmann::json Section(const nlohmann::json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_object() ? j[key] : nlohmann::json::object();
}

void Say(Node* n, const std::string& value) {
    if (n && n->text) n->text->value = value;
}

std::string Seconds(double s) { return std::to_string(static_cast<int>(std::ceil(s - 1e-6))); }

}  // namespace

class SimulatedAds::Rewarded : public RewardBasedVideoAd {
public:
    Rewarded(SimulatedAds& owner, int format) : owner_(owner), slot(std::make_shared<Slot>()) { slot->format = format; }

    void LoadAd(const AdRequest&, const std::string& adUnitId) override {
        owner_.Record("primary rewarded LoadAd " + adUnitId);
        slot->unit = adUnitId;
        owner_.Load(slot);
    }
    bool IsLoaded() const override { return slot->loaded; }
    void Show() override {
        owner_.Record("primary rewarded Show");
        // A real network ignores a show with nothing loaded; so does this one.
        if (!slot->loaded || owner_.OnScreen()) return;
        slot->loaded = false;
        owner_.Present(slot->format, "");
    }

    SimulatedAds& owner_;
    std::shared_ptr<Slot> slot;
};

class SimulatedAds::Interstitial : public InterstitialAd {
public:
    Interstitial(SimulatedAds& owner, int format, std::string unit) : owner_(owner), slot(std::make_shared<Slot>()) {
        slot->format = format;
        slot->unit = std::move(unit);
    }

    void LoadAd(const AdRequest&) override {
        owner_.Record("primary " + owner_.formats_[slot->format].name + " LoadAd " + slot->unit);
        owner_.Load(slot);
    }
    bool IsLoaded() const override { return slot->loaded; }
    void Show() override {
        owner_.Record("primary " + owner_.formats_[slot->format].name + " Show");
        if (!slot->loaded || owner_.OnScreen()) return;
        slot->loaded = false;
        owner_.Present(slot->format, "");
    }
    const std::string& AdUnitId() const override { return slot->unit; }

    SimulatedAds& owner_;
    std::shared_ptr<Slot> slot;
};

SimulatedAds::SimulatedAds(Engine& engine) : engine_(engine) {
    const nlohmann::json ads = Section(engine.Config(), "ads");
    const nlohmann::json primary = Section(ads, "primary"), secondary = Section(ads, "secondary");
    const nlohmann::json simulation = Section(ads, "simulation");
    rewardedUnit_ = String(primary, "rewardedUnit", "");
    interstitialUnit_ = String(primary, "interstitialUnit", "");
    bannerUnit_ = String(primary, "bannerUnit", "");
    secondaryRetryDelay_ = std::max(0.1, Number(simulation, "secondaryRetryDelay", 15));
    random_.seed(static_cast<std::mt19937::result_type>(Number(simulation, "seed", 1)));

    // name, primary, rewarded, caption, length, skipAfter
    formats_ = {
        {"rewarded", true, true, "rewarded video", 1, 1, 5, 0},
        {"interstitial", true, false, "interstitial", 1, 1, 3, 3},
        {"banner", true, false, "second interstitial", 1, 1, 3, 3},
        {"rewardedVideo", false, true, "rewarded video", 1, 1, 5, 0},
        {"video", false, false, "interstitial video", 1, 1, 5, 3},
        {"display", false, false, "display ad", 1, 1, 3, 3},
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

    overlay_ = engine.Find("Ads/Overlay");
    if (overlay_) {
        icon_ = overlay_->Find("Card/Icon");
        title_ = overlay_->Find("Card/Title");
        line_ = overlay_->Find("Card/Line");
        install_ = overlay_->Find("Card/Install");
        caption_ = overlay_->Find("Caption");
        status_ = overlay_->Find("Status");
        close_ = overlay_->Find("Close");
        closeIcon_ = overlay_->Find("Close/Icon");
        closeCount_ = overlay_->Find("Close/Count");
        progress_ = overlay_->Find("Track/Head");
        if (Node* track = overlay_->Find("Track")) {
            progressFrom_ = -track->width / 2;
            progressTo_ = track->width / 2;
        }
        // The overlay belongs to the networks, not to a controller, so its buttons are wired here.
        if (close_ && close_->button) close_->button->onClick.push_back({"Ad_Overlay", "Close", std::nullopt, [this] { TapClose(); }});
        if (install_ && install_->button)
            install_->button->onClick.push_back({"Ad_Overlay", "Install", std::nullopt, [this] { TapInstall(); }});
        overlay_->SetActive(false);
    }
}

SimulatedAds::~SimulatedAds() = default;

AdNetworks SimulatedAds::Networks() { return {this, this, this, [this] { return OnScreen(); }}; }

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

std::string SimulatedAds::OnScreenFormat() const { return shown_.format < 0 ? "" : formats_[shown_.format].name; }

void SimulatedAds::Record(std::string entry) {
    log_.push_back(std::move(entry));
    while (log_.size() > kLogLength) log_.pop_front();
}

void SimulatedAds::Post(std::string entry, std::function<void()> deliver) {
    engine_.StartRoutine(Deliver(std::move(entry), std::move(deliver)));
}

Routine SimulatedAds::Deliver(std::string entry, std::function<void()> deliver) {
    co_await engine_.Wait(0);   // the next frame: never inside the call that caused it
    Record(entry);
    deliver();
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

// [SECTION] The ad on screen

void SimulatedAds::Present(int format, const std::string& placement) {
    Format& f = formats_[format];
    ++f.shows;
    ++showCount_;
    shown_ = {format, placement, showCount_, engine_.Now(), false, static_cast<int>((showCount_ - 1) % houseAds_.size())};
    if (overlay_) {
        overlay_->SetActive(true);
        if (progress_) {
            progress_->position.x = progressFrom_;
            engine_.Tween(*progress_, TweenProperty::AnchoredX, progressTo_, f.length);
        }
    }
    Paint();
    engine_.StartRoutine(Countdown(showCount_));
    if (f.primary && f.rewarded) {
        Post("primary rewarded opening", [this] { rewarded_->OnAdOpening.Raise(rewarded_.get(), {}); });
        Post("primary rewarded started", [this] { rewarded_->OnAdStarted.Raise(rewarded_.get(), {}); });
    } else if (!f.primary) {
        Post("secondary start " + placement, [this, placement] {
            for (auto* l : listeners_) l->OnAdsStart(placement);
        });
    }

}

Routine SimulatedAds::Countdown(unsigned id) {
    while (shown_.id == id && shown_.format >= 0 && !shown_.complete) {
        const Format& f = formats_[shown_.format];
        const double elapsed = engine_.Now() - shown_.startedAt;
        const double left = f.length - elapsed;
        if (left <= 1e-6) {
            Complete();
            co_return;
        }
        Paint();
        // Wake when the shown number changes (5, 4, 3 …) and when the close control unlocks.
        double step = left - (std::ceil(left - 1e-6) - 1);
        if (elapsed < f.skipAfter - 1e-6) step = std::min(step, f.skipAfter - elapsed);
        co_await engine_.Wait(std::max(step, 1e-3));
    }
}

void SimulatedAds::Complete() {
    if (shown_.format < 0 || shown_.complete) return;
    shown_.complete = true;
    const Format& f = formats_[shown_.format];
    if (f.primary && f.rewarded)
        Post("primary rewarded rewarded", [this] { rewarded_->OnAdRewarded.Raise(rewarded_.get(), {"reward", 1}); });
    Paint();
}

void SimulatedAds::End(ShowResult result) {
    if (shown_.format < 0) return;
    const int format = shown_.format;
    const std::string placement = shown_.placement;
    shown_.format = -1;
    shown_.placement.clear();
    shown_.complete = false;
    if (overlay_) overlay_->SetActive(false);
    const Format& f = formats_[format];
    if (f.primary && f.rewarded) {
        Post("primary rewarded closed", [this] { rewarded_->OnAdClosed.Raise(rewarded_.get(), {}); });
    } else if (f.primary) {
        Record("primary " + f.name + " closed " + ShowResultName(result));
    } else {
        if (result == ShowResult::Failed)
            Post("secondary error " + placement + ": the ad could not be played", [this, text = placement + ": the ad could not be played"] {
                for (auto* l : listeners_) l->OnAdsError(text);
            });
        Post("secondary finish " + placement + " " + ShowResultName(result), [this, placement, result] {
            for (auto* l : listeners_) l->OnAdsFinish(placement, result);
        });
        Load(placements_[format]);   // the network fetches the placement's next ad by itself
    }
}

void SimulatedAds::TapClose() {
    if (shown_.format < 0) return;
    const Format& f = formats_[shown_.format];
    const bool closable = shown_.complete || engine_.Now() - shown_.startedAt >= f.skipAfter - 1e-6;
    if (!closable) return;
    End(shown_.complete ? ShowResult::Finished : ShowResult::Skipped);
}

void SimulatedAds::TapInstall() {
    if (shown_.format < 0) return;
    if (shown_.game < static_cast<int>(storePages_.size())) {
        Record("opened " + storePages_[shown_.game]);
        engine_.Device().store->Open(storePages_[shown_.game]);
    }
    const Format& f = formats_[shown_.format];
    if (f.primary && f.rewarded)
        Post("primary rewarded leaving application", [this] { rewarded_->OnAdLeavingApplication.Raise(rewarded_.get(), {}); });
}

void SimulatedAds::Paint() {
    if (!overlay_ || shown_.format < 0) return;
    const Format& f = formats_[shown_.format];
    const HouseAd& house = houseAds_[shown_.game];
    const double elapsed = engine_.Now() - shown_.startedAt;
    const double left = std::max(0.0, f.length - elapsed);
    const bool closable = shown_.complete || elapsed >= f.skipAfter - 1e-6;

    if (icon_ && icon_->image) icon_->image->sprite.name = "icons/games_" + std::to_string(shown_.game % 5 + 1);
    Say(title_, house.title);
    Say(line_, house.line);
    Say(caption_, f.primary ? "Primary network · " + f.caption : "Secondary network · " + f.caption);
    std::string status;
    if (f.rewarded) status = shown_.complete ? "Reward earned!" : "Reward in " + Seconds(left) + " s";
    else if (!closable) status = "You can close the ad in " + Seconds(f.skipAfter - elapsed) + " s";
    else status = shown_.complete ? "Thanks for watching" : "You can close the ad now";
    Say(status_, status);
    if (close_ && close_->button) close_->button->interactable = closable;
    if (closeIcon_) closeIcon_->SetActive(closable);
    if (closeCount_) {
        closeCount_->SetActive(!closable);
        Say(closeCount_, Seconds(f.skipAfter - elapsed));
    }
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

std::string SimulatedAds::EndShownAd(const std::string& how) {
    if (how != "finish" && how != "skip" && how != "fail") return "ad needs finish, skip or fail";
    if (shown_.format < 0) return "no ad is on screen";
    Record("steer " + how);
    if (how == "finish") {
        Complete();
        End(ShowResult::Finished);
    } else if (how == "skip") {
        End(shown_.complete ? ShowResult::Finished : ShowResult::Skipped);
    } else {
        End(ShowResult::Failed);
    }
    return {};
}

nlohmann::ordered_json SimulatedAds::Describe() const {
    auto slotJson = [&](int i) {
        const Format& f = formats_[i];
        const auto slot = CurrentSlot(i);
        nlohmann::ordered_json j;
        if (f.primary) j["unit"] = slot ? nlohmann::ordered_json(slot->unit) : nlohmann::ordered_json(nullptr);
        j["loaded"] = slot && slot->loaded && (f.primary || initialized_);
        j["loading"] = slot && slot->loading;
        j["fill"] = FillName(f.fill);
        j["requests"] = f.requests;
        j["shows"] = f.shows;
        return j;
    };
    nlohmann::ordered_json j;
    nlohmann::ordered_json primary, placements;
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        if (formats_[i].primary) primary[formats_[i].name] = slotJson(static_cast<int>(i));
        else placements[formats_[i].name] = slotJson(static_cast<int>(i));
    }
    j["primary"] = primary;
    j["secondary"] = {{"initialized", initialized_},
                      {"gameId", gameId_},
                      {"testMode", testMode_},
                      {"listeners", listeners_.size()},
                      {"placements", placements}};
    if (shown_.format < 0) {
        j["onScreen"] = nullptr;
    } else {
        const Format& f = formats_[shown_.format];
        const double elapsed = engine_.Now() - shown_.startedAt;
        j["onScreen"] = {{"network", f.primary ? "primary" : "secondary"},
                         {"format", f.name},
                         {"elapsed", std::round(elapsed * 1000) / 1000},
                         {"length", f.length},
                         {"complete", shown_.complete},
                         {"closable", shown_.complete || elapsed >= f.skipAfter - 1e-6},
                         {"houseAd", houseAds_[shown_.game].title}};
    }
    auto log = nlohmann::ordered_json::array();
    const std::size_t from = log_.size() > 40 ? log_.size() - 40 : 0;
    for (std::size_t i = from; i < log_.size(); ++i) log.push_back(log_[i]);
    j["log"] = log;
    return j;
}
