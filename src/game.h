// One running game: the store, the engine with its scene and controllers, wired to a platform.
// Backends (the window, the headless driver) and tests all start the game through this.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/scene_loader.h"
#include "core/settings_store.h"
#include "ads/simulated/simulated_ads.h"

struct GameOptions {
    std::string assets;         // the built assets folder
    std::string scene;          // the scene file; empty: assets/scene/main.json
    std::string store;          // the store file
    std::string config;         // the configuration file; empty: assets/config.release.json
                                // (a "base" key names a file, next to it, whose keys it changes)
    SceneLimits sceneLimits;    // how large a scene may be before loading stops with a message
};

class Game {
public:
    // Loads the configuration and the scene and runs the start-up hooks; null with `error` set
    // (naming the file and the problem) when something cannot be loaded.
    static std::unique_ptr<Game> Start(const GameOptions& options, const SceneTypes& types, Platform platform, std::string& error);
    // The part of Start that may run off the main thread: the configuration, the store and the
    // scene, with no start-up hook run yet. Null with `error` set, as Start.
    static std::unique_ptr<Game> Load(const GameOptions& options, const SceneTypes& types, Platform platform, std::string& error);
    // Runs the start-up hooks of a loaded game, on the thread that will run its frames.
    void Begin() { engine_->StartAll(); }

    Engine& engine() { return *engine_; }
    SettingsStore& store() { return *store_; }
    // The simulated ad networks; only for a game that runs them (the default for both networks).
    SimulatedAds& ads();
    const GameOptions& options() const { return options_; }

private:
    // Makes the backends that the configuration names for the two networks and hands them to
    // the engine; "" or the problem, naming the configuration file.
    std::string ChooseAdNetworks(const AdBackendTypes& backends);

    GameOptions options_;
    std::unique_ptr<StoreLock> lock_;       // held for as long as the store is open
    std::unique_ptr<SettingsStore> store_;
    // The backends the configuration named; they outlive the engine, whose controllers hold their ad objects.
    std::vector<std::unique_ptr<AdBackend>> adBackends_;
    std::unique_ptr<Engine> engine_;
};

// Every controller and button class of the game, for the scene to name.
void RegisterGameTypes(SceneTypes& types);

// Path of a default asset folder next to the binary, as the build lays it out.
std::string DefaultAssetsDir(const char* argv0);
