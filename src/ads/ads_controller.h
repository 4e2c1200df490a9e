// Rewarded videos that grant hints, and interstitials, over the primary and the secondary ad
// network, preferring the primary one. One ad of each format is kept loaded ahead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ad_networks.h"
#include "core/bridge_configuration.h"
#include "core/controller.h"
#include "core/sequences.h"

// The dump shows an ad object as what the game can know of it; the scene never sets one.
template <> struct FieldCodec<RewardBasedVideoAd*> {
    static nlohmann::ordered_json Write(const RewardBasedVideoAd* ad) {
        return ad ? nlohmann::ordered_json{{"loaded", ad->IsLoaded()}} : nlohmann::ordered_json(nullptr);
    }
    static void Read(const nlohmann::json&, RewardBasedVideoAd*&, const SceneLookup&) { throw FieldError("set at run time"); }
};
template <> struct FieldCodec<std::shared_ptr<InterstitialAd>> {
    static nlohmann::ordered_json Write(const std::shared_ptr<InterstitialAd>& ad) {
        return ad ? nlohmann::ordered_json{{"adUnitId", ad->AdUnitId()}, {"loaded", ad->IsLoaded()}} : nlohmann::ordered_json(nullptr);
    }
    static void Read(const nlohmann::json&, std::shared_ptr<InterstitialAd>&, const SceneLookup&) { throw FieldError("set at run time"); }
};

class ADS_Controller : public Controller, public SecondaryAdListener {
public:
    RewardBasedVideoAd* rewardBasedVideo = nullptr;     // the primary network's shared instance
    std::shared_ptr<InterstitialAd> interstitial;       // the interstitial unit's current object
    std::shared_ptr<InterstitialAd> banner;             // the second interstitial unit's (full screen too)
    Bridge_Configuration* bridge = nullptr;
    std::string reward;                                 // the hint a finished video grants: "", "hint1".."hint3"

    const char* ClassName() const override { return "ADS_Controller"; }
    void Reflect(Fields& f) override;
    void Bind(Methods& m) override;
    void Start() override;      // initialises both networks, subscribes, requests the first ads

    // Requests: one ad each, answered later through the notifications.
    void LoadRewardBasedAd();
    void RequestInterstitial();
    void RequestBanner();
    // Shows.
    void PlusHintFromAD();                              // a video for Gameplay's numberOfHint
    void ShowRewardAD(const std::string& rewardID);     // a rewarded video that grants rewardID
    void ShowInterstitial();                            // primary, secondary "video", then ShowBanner(false)
    void ShowBanner(bool trueBanner);                   // the second interstitial; true clears reward first

    // The primary network's rewarded-video notifications.
    void HandleOnAdLoaded(RewardBasedVideoAd* sender, const AdEventArgs& args);
    void HandleOnAdFailedToLoad(RewardBasedVideoAd* sender, const AdFailedToLoadEventArgs& args);
    void HandleOnAdOpening(RewardBasedVideoAd* sender, const AdEventArgs& args);
    void HandlerOnAdStarted(RewardBasedVideoAd* sender, const AdEventArgs& args);
    void HandleOnAdClosed(RewardBasedVideoAd* sender, const AdEventArgs& args);
    void HandleOnAdRewarded(RewardBasedVideoAd* sender, const RewardEventArgs& args);
    void HandleOnAdLeavingApplication(RewardBasedVideoAd* sender, const AdEventArgs& args);

    // The secondary network's listener.
    void OnAdsReady(const std::string& placementId) override;
    void OnAdsError(const std::string& message) override;
    void OnAdsStart(const std::string& placementId) override;
    void OnAdsFinish(const std::string& placementId, ShowResult result) override;

private:
    void CloseAskingPopup(const std::string& rewardID);
    void Grant();
    void RequestAll();
    Routine RetryAfter(double seconds);

    std::string rewardedUnit_, interstitialUnit_, bannerUnit_, gameId_;
    bool testMode_ = false;
    std::vector<double> retryDelays_{0, 1, 2, 4, 8, 16, 32, 60};
    int failedLoads_ = 0;       // rewarded-video load failures in a row
    bool retryPending_ = false; // a backed-off re-request is waiting
};
