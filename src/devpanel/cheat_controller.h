// The developer panel: opened by two stages of taps, it unlocks every level, shows the ads'
// readiness and shows each ad format on demand. Builds for players turn it off in the
// configuration ("developerPanel": {"enabled": false}); then no tap opens it.
#pragma once

#include "core/bridge_configuration.h"
#include "core/color.h"
#include "core/controller.h"

class Cheat_Controller : public Controller {
public:
    Bridge_Configuration* bridge = nullptr;
private:
    int cheatPoint = 0;         // second-stage taps since the panel last opened
    int cheatOnePoint = 0;      // first-stage taps since start
public:
    Node* cheats = nullptr;     // the panel; slides in to anchored x 71
    bool cheatsactive = false;  // the panel is open
    bool cheat = false;         // the first stage is passed: second-stage taps count
    bool ADcontrol = false;     // the readiness lights run
    Node* ADcontrolButtonObject = nullptr;
    Node* version = nullptr;    // the version text, the first stage's feedback
    Node* interstitialNaloAds = nullptr;
    Node* rewardNaloAds = nullptr;
    Node* bannerNaloAds = nullptr;
    Node* interstitialVemiAds = nullptr;
    Node* rewardVemiAds = nullptr;
    Node* bannerVemiAds = nullptr;

    static constexpr Color kReady{0.5411765f, 1, 0.8156863f, 1};
    static constexpr Color kNotReady{1, 0.5411765f, 0.5411765f, 1};
    static constexpr Color kUnlocked{0.64453125f, 0.33984375f, 0.89453125f, 1};
    static constexpr float kShownX = 71, kHiddenX = -130;

    const char* ClassName() const override { return "Cheat_Controller"; }
    void Reflect(Fields& f) override;
    void Bind(Methods& m) override;
    void Start() override;                  // reads the lock's setting and tap counts
    bool WantsFrames() const override { return ADcontrol; }
    void Update() override;                 // the readiness lights, while they run

    void CheatSecurity();       // a first-stage tap
    void Cheat();               // a second-stage tap; the last one opens the panel
    void CloseCheats();
    void AllLevels();           // stores every level as unlocked and rebuilds the grid
    void ADcontrolButton();     // starts the readiness lights
    void NaloInterstitial();
    void NaloReward();
    void NaloBanner();
    void VemiInterstitial();
    void VemiReward();
    void VemiBanner();

private:
    bool enabled = false;       // the configuration allows the panel at all
    int firstUnlockCount = 5;
    int secondUnlockCount = 3;
};
