// The engine: owns the scene tree and the controllers, the game clock with its tweens, timed
// sequences and per-frame hooks, and hands every controller the services of the game.
//
// One frame, in this order: the ad networks' notifications, timed sequences that are due, tweens
// and their completions, scroll views, per-frame hooks. Input arrives between frames and is
// handled at once. While a full-screen ad holds the clock, a frame only delivers notifications.
#pragma once

#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ad_networks.h"
#include "core/controller.h"
#include "core/input.h"
#include "core/localized_texts.h"
#include "core/node.h"
#include "core/platform.h"
#include "core/sequences.h"
#include "core/settings_store.h"
#include "core/text_assets.h"
#include "core/transitions.h"
#include "core/tweens.h"

class Engine {
public:
    Engine(SettingsStore& store, Platform platform, TextAssets assets, nlohmann::json config);
    ~Engine();

    Node& Root() { return root_; }
    Node* Find(const std::string& path) const { return root_.Find(path); }

    // Time: the game clock moves only here.
    void Tick(double dt);
    double Now() const { return now_; }
    bool Idle() const;                  // nothing runs: no tween, scroll, hook or pending wait
    double NextWake() const;            // the game time at which a waiting sequence resumes
    bool Worked() const { return worked_; }   // the last Tick moved or changed something

    // Services for controllers.
    // Starts a tween (see Tweens::To); the handle may be kept to ask after it or stop it.
    TweenHandle Tween(Node& node, TweenProperty property, float to, double seconds, TweenOptions options = {}) {
        return tweens_.To(node, property, to, seconds, std::move(options));
    }
    // Starts a timed sequence, running it at once up to its first wait.
    RoutineHandle StartRoutine(Routine routine) { return sequences_.Start(std::move(routine)); }
    Sequences::Wait Wait(double seconds) { return sequences_.After(seconds); }
    SettingsStore& Store() { return store_; }
    Platform& Device() { return platform_; }
    const TextAssets& Assets() const { return assets_; }
    LocalizedTexts& Texts() { return texts_; }                 // the player's language's texts
    const nlohmann::json& Config() const { return config_; }   // assets/config.json
    Input& Pointer() { return input_; }
    Tweens& TweenRunner() { return tweens_; }
    Transitions& Changes() { return changes_; }            // who may act while the screen changes
    const Methods* MethodsOf(const Controller& c) const;   // the handlers it binds
    // The two ad networks; the game sets them once the scene is loaded, before the start-up hooks.
    void SetAdNetworks(AdNetworks networks) { adNetworks_ = networks; }
    const AdNetworks& Ads() const { return adNetworks_; }
    AdHost& AdSeam() { return adHost_; }    // where the networks post notifications and cover the game

    // Controllers: the scene adds them once; nothing replaces them at run time.
    Controller& AddController(std::unique_ptr<Controller> c, Node& on);
    const std::vector<std::unique_ptr<Controller>>& Controllers() const { return controllers_; }
    Controller* ControllerByClass(const std::string& className) const;
    template <class C> C* Get() const {
        for (auto& c : controllers_)
            if (auto* typed = dynamic_cast<C*>(c.get())) return typed;
        return nullptr;
    }
    void StartAll();                    // the start-up hooks, once, in scene order
    // How many times the game's code was entered (start-up hooks, frames, bound calls) from a
    // thread other than the one that entered it first. Real ad networks and the Overview's
    // promise of one main thread both need this to stay 0.
    int OffThreadEntries() const { return offThread_; }

    // A binding "Class.Method" with its argument, as a button or the driver calls it.
    // Returns false when the class or method is unknown or the argument does not fit.
    bool Call(const std::string& className, const std::string& method, std::optional<int> argument);

private:
    // The device's audio as the game reaches it: quiet while a full-screen ad asks for silence.
    class CoveredAudio : public Audio {
    public:
        CoveredAudio(Audio* device, const AdHost& ads) : device_(device), ads_(ads) {}
        void PlayOnce(const AudioSource& source, const AudioClip& clip) override {
            if (!ads_.Muted()) device_->PlayOnce(source, clip);
        }

    private:
        Audio* device_;
        const AdHost& ads_;
    };

    AdHost adHost_;             // before platform_, whose audio reads it
    Node root_;
    SettingsStore& store_;
    std::unique_ptr<CoveredAudio> audio_;   // null when the platform has no audio
    Platform platform_;
    TextAssets assets_;
    LocalizedTexts texts_;
    nlohmann::json config_;
    void EnterGameThread();    // counts an entry from a thread other than the first one
    std::thread::id gameThread_;
    int offThread_ = 0;
    Tweens tweens_;
    Transitions changes_;
    Sequences sequences_;
    Input input_;
    std::vector<std::unique_ptr<Controller>> controllers_;
    std::vector<Methods> methods_;      // parallel to controllers_
    AdNetworks adNetworks_;
    double now_ = 0;
    double nextStoreRetry_ = 0;   // when held-back progress is next tried
    bool started_ = false;
    bool worked_ = false;
};
