// Rewarded videos that grant hints, and interstitials, over the primary and the secondary ad
// network, preferring the primary one.
#pragma once

#include <string>

#include "core/bridge_configuration.h"
#include "core/controller.h"

class ADS_Controller : public Controller {
public:
    Bridge_Configuration* bridge = nullptr;
    std::string reward;

    const char* ClassName() const override { return "ADS_Controller"; }
    void Reflect(Fields& f) override;
    void Bind(Methods& m) override;
    void Start() override;

    void LoadRewardBasedAd();
    void RequestInterstitial();
    void RequestBanner();
    void PlusHintFromAD();
    void ShowRewardAD(const std::string& rewardID);
    void ShowInterstitial();
    void ShowBanner(bool trueBanner);
};
