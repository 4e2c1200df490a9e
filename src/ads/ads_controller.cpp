// The ad service: keeps one ad of each format loaded ahead, shows rewarded videos for hints with
// the primary network first and the secondary as a fallback, and the two interstitial chains.
#include "ads/ads_controller.h"

#include "core/engine.h"
#include "gameplay/gameplay_controller.h"
#include "popups/popups_controller.h"

namespace {

const char* kRewardedPlacement = "rewardedVideo";
const char* kVideoPlacement = "video";
const char* kDisplayPlacement = "display";

std::string Setting(const nlohmann::json& section, const char* key) {
    return section.is_object() && section.contains(key) && section[key].is_string() ? section[key].get<std::string>() : std::string();
}

int HintKind(const std::string& rewardID) {
    if (rewardID == "hint1") return 1;
    if (rewardID == "hint2") return 2;
    if (rewardID == "hint3") return 3;
    return 0;
}

}  // namespace

void ADS_Controller::Reflect(Fields& f) {
    f.State("rewardBasedVideo", rewardBasedVideo);
    f.State("interstitial", interstitial);
    f.State("banner", banner);
    f.Field("bridge", bridge);
    f.State("reward", reward);
    f.State("failedLoads", failedLoads_);
}

void ADS_Controller::Bind(Methods& m) {
    m.Add("LoadRewardBasedAd", [this] { LoadRewardBasedAd(); });
    m.Add("RequestInterstitial", [this] { RequestInterstitial(); });
    m.Add("RequestBanner", [this] { RequestBanner(); });
    m.Add("PlusHintFromAD", [this] { PlusHintFromAD(); });
    m.Add("ShowInterstitial", [this] { ShowInterstitial(); });
    m.AddInt("ShowBanner", [this](int trueBanner) { ShowBanner(trueBanner != 0); });
}

void ADS_Controller::Start() {
    const nlohmann::json& config = engine->Config();
    const nlohmann::json ads = config.contains("ads") ? config["ads"] : nlohmann::json::object();
    const nlohmann::json primary = ads.value("primary", nlohmann::json::object());
    const nlohmann::json secondary = ads.value("secondary", nlohmann::json::object());
    rewardedUnit_ = Setting(primary, "rewardedUnit");
    interstitialUnit_ = Setting(primary, "interstitialUnit");
    bannerUnit_ = Setting(primary, "bannerUnit");
    gameId_ = Setting(secondary, "gameId");
    testMode_ = secondary.is_object() && secondary.value("testMode", false);
    if (ads.contains("retryDelays") && ads["retryDelays"].is_array() && !ads["retryDelays"].empty()) {
        retryDelays_.clear();
        for (const auto& d : ads["retryDelays"]) retryDelays_.push_back(d.is_number() ? std::max(0.0, d.get<double>()) : 0.0);
    }

    const AdNetworks& networks = engine->Ads();
    if (!networks.primary || !networks.secondary) return;   // a scene run without ad networks
    networks.secondary->AddListener(this);
    networks.secondary->Initialize(gameId_, testMode_);
    rewardBasedVideo = &networks.primary->RewardBasedVideoInstance();
    rewardBasedVideo->OnAdClosed += [this](RewardBasedVideoAd* s, const AdEventArgs& a) { HandleOnAdClosed(s, a); };
    rewardBasedVideo->OnAdFailedToLoad += [this](RewardBasedVideoAd* s, const AdFailedToLoadEventArgs& a) { HandleOnAdFailedToLoad(s, a); };
    rewardBasedVideo->OnAdLeavingApplication += [this](RewardBasedVideoAd* s, const AdEventArgs& a) { HandleOnAdLeavingApplication(s, a); };
    rewardBasedVideo->OnAdLoaded += [this](RewardBasedVideoAd* s, const AdEventArgs& a) { HandleOnAdLoaded(s, a); };
    rewardBasedVideo->OnAdOpening += [this](RewardBasedVideoAd* s, const AdEventArgs& a) { HandleOnAdOpening(s, a); };
    rewardBasedVideo->OnAdRewarded += [this](RewardBasedVideoAd* s, const RewardEventArgs& a) { HandleOnAdRewarded(s, a); };
    rewardBasedVideo->OnAdStarted += [this](RewardBasedVideoAd* s, const AdEventArgs& a) { HandlerOnAdStarted(s, a); };
    RequestAll();
}

void ADS_Controller::LoadRewardBasedAd() {
    if (rewardBasedVideo) rewardBasedVideo->LoadAd(AdRequest::Default(), rewardedUnit_);
}

void ADS_Controller::RequestInterstitial() {
    const AdNetworks& networks = engine->Ads();
    if (!networks.primary) return;
    // An interstitial object is good for one ad: every request starts from a new one.
    interstitial = networks.primary->CreateInterstitial(interstitialUnit_);
    interstitial->LoadAd(AdRequest::Default());
}

void ADS_Controller::RequestBanner() {
    const AdNetworks& networks = engine->Ads();
    if (!networks.primary) return;
    banner = networks.primary->CreateInterstitial(bannerUnit_);
    banner->LoadAd(AdRequest::Default());
}

void ADS_Controller::RequestAll() {
    LoadRewardBasedAd();
    RequestInterstitial();
    RequestBanner();
}

void ADS_Controller::PlusHintFromAD() {
    const int kind = bridge->GAMEPLAY->numberOfHint;
    if (kind >= 1 && kind <= 3) ShowRewardAD("hint" + std::to_string(kind));
}

void ADS_Controller::ShowRewardAD(const std::string& rewardID) {
    // The asking popup still grows or already shrinks: the video would take it away in the
    // middle of its animation, whose end then marks a popup closable that is not there.
    if (!engine->Changes().PopupsStill()) return;
    if (!engine->Device().network->Reachable()) {
        bridge->POPUP->InternetPopupInPopup();
        return;
    }
    reward = rewardID;
    SecondaryAdNetwork* secondary = engine->Ads().secondary;
    if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
        CloseAskingPopup(rewardID);
        rewardBasedVideo->Show();
        LoadRewardBasedAd();   // the next video loads while this one plays
        return;
    }
    LoadRewardBasedAd();
    if (secondary && secondary->IsReady(kRewardedPlacement)) {
        CloseAskingPopup(rewardID);
        secondary->Show(kRewardedPlacement);
    }
    // Neither network has a video: the no-hints popup stays open, and a later tap may find one.
}

void ADS_Controller::CloseAskingPopup(const std::string& rewardID) {
    // The video takes the whole screen at once, so the popup goes without its closing animation.
    if (HintKind(rewardID) == 0 || !bridge->POPUP->activePopup) return;
    bridge->POPUP->CloseImmediately();
}

void ADS_Controller::ShowInterstitial() {
    if (interstitial && interstitial->IsLoaded()) {
        interstitial->Show();
        RequestInterstitial();
        return;
    }
    RequestInterstitial();
    SecondaryAdNetwork* secondary = engine->Ads().secondary;
    if (secondary && secondary->IsReady(kVideoPlacement)) {
        secondary->Show(kVideoPlacement);
        return;
    }
    ShowBanner(false);
}

void ADS_Controller::ShowBanner(bool trueBanner) {
    if (trueBanner) reward = "";
    if (banner && banner->IsLoaded()) {
        banner->Show();
        RequestBanner();
        return;
    }
    RequestBanner();
    SecondaryAdNetwork* secondary = engine->Ads().secondary;
    if (secondary && secondary->IsReady(kDisplayPlacement)) secondary->Show(kDisplayPlacement);
}

void ADS_Controller::Grant() {
    // The grant is two hints of the kind the player asked for; the amount the network sends is
    // its own bookkeeping. DOIT waits 0.7 s and animates the hint button.
    const int kind = HintKind(reward);
    if (kind != 0) engine->StartRoutine(bridge->GAMEPLAY->DOIT(2, kind));
}

// A load ends a run of failures, so the next failure is asked again at once. Opening, started and
// closed need nothing: the game shows no state of its own for them.
void ADS_Controller::HandleOnAdLoaded(RewardBasedVideoAd*, const AdEventArgs&) { failedLoads_ = 0; }
void ADS_Controller::HandleOnAdOpening(RewardBasedVideoAd*, const AdEventArgs&) {}
void ADS_Controller::HandlerOnAdStarted(RewardBasedVideoAd*, const AdEventArgs&) {}
void ADS_Controller::HandleOnAdClosed(RewardBasedVideoAd*, const AdEventArgs&) {}

void ADS_Controller::HandleOnAdFailedToLoad(RewardBasedVideoAd*, const AdFailedToLoadEventArgs&) {
    // Ask again for all three. The first failure of a run asks at once; if the network keeps
    // failing (offline, no fill), the next attempts back off, so a dead network is not hammered
    // with a request per answer for as long as the game runs.
    ++failedLoads_;
    const std::size_t step = std::min<std::size_t>(failedLoads_ - 1, retryDelays_.size() - 1);
    const double delay = retryDelays_[step];
    if (delay <= 0) {
        RequestAll();
        return;
    }
    if (retryPending_) return;
    retryPending_ = true;
    engine->StartRoutine(RetryAfter(delay));
}

Routine ADS_Controller::RetryAfter(double seconds) {
    co_await engine->Wait(seconds);
    retryPending_ = false;
    RequestAll();
}

void ADS_Controller::HandleOnAdRewarded(RewardBasedVideoAd*, const RewardEventArgs&) { Grant(); }

void ADS_Controller::HandleOnAdLeavingApplication(RewardBasedVideoAd*, const AdEventArgs&) {
    // The player followed the ad out of the game; the ads in hand may be stale on return.
    RequestAll();
}

// Ready, error and start need nothing: the secondary network fills its placements by itself, and
// the game asks for readiness only when it wants to show.
void ADS_Controller::OnAdsReady(const std::string&) {}
void ADS_Controller::OnAdsError(const std::string&) {}
void ADS_Controller::OnAdsStart(const std::string&) {}

void ADS_Controller::OnAdsFinish(const std::string& placementId, ShowResult result) {
    // Only a rewarded placement watched to its end pays: an interstitial the player sat through
    // after an earlier reward must not grant that reward again.
    if (result == ShowResult::Finished && placementId == kRewardedPlacement) Grant();
}
