// One running game: the store, the engine with its scene and controllers, wired to a platform.
// Backends (the window, the headless driver) and tests all start the game through this.
#pragma once

#include <memory>
#include <string>

#include "core/engine.h"
#include "core/scene_loader.h"
#include "core/settings_store.h"
#include "core/simulated_ads.h"

struct GameOptions {
    std::string assets;         // the built assets folder
    std::string scene;          // the scene file; empty: assets/scene/main.json
    std::string store;          // the store file
    std::string config;         // the configuration file; empty: assets/config.release.json
                                // (a "base" key names a file, next to it, whose keys it changes)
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
    SimulatedAds& ads() { return *ads_; }      // the stand-in ad networks the game runs with
    const GameOptions& options() const { return options_; }

private:
    GameOptions options_;
    std::unique_ptr<StoreLock> lock_;       // held for as long as the store is open
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<SimulatedAds> ads_;     // outlives the engine, whose controllers hold its ad objects
    std::unique_ptr<Engine> engine_;
};

// Every controller and button class of the game, for the scene to name.
void RegisterGameTypes(SceneTypes& types);

// Path of a default asset folder next to the binary, as the build lays it out.
std::string DefaultAssetsDir(const char* argv0);
