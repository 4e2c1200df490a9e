// Skeleton: the behaviour of ADS_Controller is written here.
#include "ads/ads_controller.h"

void ADS_Controller::Reflect(Fields& f) {
    f.Field("bridge", bridge);
    f.State("reward", reward);
}
void ADS_Controller::Bind(Methods& m) {}
void ADS_Controller::Start() {}
void ADS_Controller::LoadRewardBasedAd() {}
void ADS_Controller::RequestInterstitial() {}
void ADS_Controller::RequestBanner() {}
void ADS_Controller::PlusHintFromAD() {}
void ADS_Controller::ShowRewardAD(const std::string& rewardID) {}
void ADS_Controller::ShowInterstitial() {}
void ADS_Controller::ShowBanner(bool trueBanner) {}
