// The developer panel's lock, its slide, the unlock of every level, the ads' readiness lights and
// the six test shows.
#include "devpanel/cheat_controller.h"

#include "ads/ads_controller.h"
#include "core/engine.h"
#include "core/store_keys.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"

void Cheat_Controller::Reflect(Fields& f) {
    f.Field("bridge", bridge);
    f.State("cheatPoint", cheatPoint);
    f.State("cheatOnePoint", cheatOnePoint);
    f.Field("cheats", cheats);
    f.State("cheatsactive", cheatsactive);
    f.State("cheat", cheat);
    f.State("ADcontrol", ADcontrol);
    f.Field("ADcontrolButtonObject", ADcontrolButtonObject);
    f.Field("version", version);
    f.Field("interstitialNaloAds", interstitialNaloAds);
    f.Field("rewardNaloAds", rewardNaloAds);
    f.Field("bannerNaloAds", bannerNaloAds);
    f.Field("interstitialVemiAds", interstitialVemiAds);
    f.Field("rewardVemiAds", rewardVemiAds);
    f.Field("bannerVemiAds", bannerVemiAds);
    f.State("enabled", enabled);
    f.State("firstUnlockCount", firstUnlockCount);
    f.State("secondUnlockCount", secondUnlockCount);
}

void Cheat_Controller::Bind(Methods& m) {
    m.Add("CheatSecurity", [this] { CheatSecurity(); });
    m.Add("Cheat", [this] { Cheat(); });
    m.Add("CloseCheats", [this] { CloseCheats(); });
    m.Add("AllLevels", [this] { AllLevels(); });
    m.Add("ADcontrolButton", [this] { ADcontrolButton(); });
    m.Add("NaloInterstitial", [this] { NaloInterstitial(); });
    m.Add("NaloReward", [this] { NaloReward(); });
    m.Add("NaloBanner", [this] { NaloBanner(); });
    m.Add("VemiInterstitial", [this] { VemiInterstitial(); });
    m.Add("VemiReward", [this] { VemiReward(); });
    m.Add("VemiBanner", [this] { VemiBanner(); });
}

void Cheat_Controller::Start() {
    // Absent or malformed means off: a configuration that forgets the key must not ship the panel.
    const nlohmann::json& config = engine->Config();
    if (!config.contains("developerPanel") || !config["developerPanel"].is_object()) return;
    const nlohmann::json& panel = config["developerPanel"];
    // Only a true boolean turns it on: 1, "yes" or anything else reads as off.
    enabled = panel.contains("enabled") && panel["enabled"].is_boolean() && panel["enabled"].get<bool>();
    auto count = [&](const char* key, int fallback) {
        return panel.contains(key) && panel[key].is_number_integer() && panel[key].get<int>() >= 1 ? panel[key].get<int>() : fallback;
    };
    firstUnlockCount = count("firstStageTaps", firstUnlockCount);
    secondUnlockCount = count("secondStageTaps", secondUnlockCount);
}

void Cheat_Controller::CheatSecurity() {
    if (!enabled) return;
    ++cheatOnePoint;
    if (cheatOnePoint != firstUnlockCount) return;   // never reset: the stage fires once a run
    cheat = true;
    if (!version) return;
    engine->Tween(*version, TweenProperty::Scale, 1.2f, 0.2, {.onComplete = [this] {
        version->SetColor(kUnlocked);
        engine->Tween(*version, TweenProperty::Scale, 1, 0.2);
    }});
}

void Cheat_Controller::Cheat() {
    if (!enabled || !cheat) return;
    ++cheatPoint;
    if (cheatPoint != secondUnlockCount) return;
    cheatsactive = true;
    cheats->SetActive(true);
    engine->Tween(*cheats, TweenProperty::AnchoredX, kShownX, 0.2, {.snap = true, .onComplete = {}});
    cheatPoint = 0;   // so the same number of taps opens it again after a close
    bridge->DECOR->CloseSettings2();
}

void Cheat_Controller::CloseCheats() {
    cheatsactive = false;
    // The panel vanishes at once; the tween only parks it for the next slide in.
    engine->Tween(*cheats, TweenProperty::AnchoredX, kHiddenX, 0.2);
    ADcontrol = false;
    ADcontrolButtonObject->SetActive(true);
    cheats->SetActive(false);
}

void Cheat_Controller::AllLevels() {
    if (!enabled) return;
    const auto& packs = bridge->LEVELS->pack;
    SettingsStore& store = engine->Store();
    // One transaction: the grid never sees half the levels open.
    store.Transaction([&] {
        for (std::size_t p = 0; p < packs.size(); ++p)
            for (std::size_t l = 0; l < packs[p].levels.size(); ++l)
                store.SetInt(store_keys::Unlock(p, l), 1);
    });
    bridge->DECOR->Levels();
}

void Cheat_Controller::ADcontrolButton() {
    if (!enabled) return;
    ADcontrol = true;
    ADcontrolButtonObject->SetActive(false);
}

void Cheat_Controller::Update() {
    if (!ADcontrol) return;
    const ADS_Controller* ads = bridge->ADS;
    const SecondaryAdNetwork* secondary = engine->Ads().secondary;
    auto light = [](Node* text, bool ready) {
        if (text) text->SetColor(ready ? kReady : kNotReady);
    };
    auto placement = [&](const char* name) { return secondary && secondary->IsReady(name); };
    light(interstitialNaloAds, ads->interstitial && ads->interstitial->IsLoaded());
    light(rewardNaloAds, ads->rewardBasedVideo && ads->rewardBasedVideo->IsLoaded());
    light(bannerNaloAds, ads->banner && ads->banner->IsLoaded());
    light(bannerVemiAds, placement("display"));
    light(rewardVemiAds, placement("rewardedVideo"));
    light(interstitialVemiAds, placement("video"));
}

// The test shows ask nothing first: an ad that is not ready goes to the network as it is, and the
// network decides. They leave the ad service's pending reward alone.
void Cheat_Controller::NaloInterstitial() {
    if (!enabled) return;
    if (bridge->ADS->interstitial) bridge->ADS->interstitial->Show();
    bridge->ADS->RequestInterstitial();
}

void Cheat_Controller::NaloReward() {
    if (!enabled) return;
    if (bridge->ADS->rewardBasedVideo) bridge->ADS->rewardBasedVideo->Show();
    bridge->ADS->LoadRewardBasedAd();
}

void Cheat_Controller::NaloBanner() {
    if (!enabled) return;
    if (bridge->ADS->banner) bridge->ADS->banner->Show();
    bridge->ADS->RequestBanner();
}

void Cheat_Controller::VemiInterstitial() {
    if (enabled && engine->Ads().secondary) engine->Ads().secondary->Show("video");
}

void Cheat_Controller::VemiReward() {
    if (enabled && engine->Ads().secondary) engine->Ads().secondary->Show("rewardedVideo");
}

void Cheat_Controller::VemiBanner() {
    if (enabled && engine->Ads().secondary) engine->Ads().secondary->Show("display");
}
