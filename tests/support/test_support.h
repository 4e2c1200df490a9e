// Helpers for tests: a temporary folder, a game started headless on the scripted platform with a
// store in that folder, and the driver to run script lines against it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/scripted_platform.h"
#include "game.h"
#include "platform/headless_driver.h"
#include "support/temp_dir.h"

std::string SourceDir();                        // the project's source folder
std::string AssetsDir();                        // the built assets folder
std::string Fixture(const std::string& name);   // a file under tests/fixtures
// The built development configuration (the developer panel on), for tests that open the panel:
// a game started without naming one runs the release configuration.
std::string DevelopmentConfig();

struct TestGame {
    ScriptedPlatform platform;
    std::unique_ptr<Game> game;
    std::ostringstream out;
    std::unique_ptr<HeadlessDriver> driver;
    std::string error;

    Engine& engine() { return game->engine(); }
    // Runs script lines (one per line); returns the first problem, or an empty string.
    std::string Run(const std::string& script);
    nlohmann::json Dump() const { return nlohmann::json::parse(driver->DumpText()); }
    nlohmann::json Node(const std::string& path) const { return Dump()["nodes"][path]; }
    ::Node& N(const std::string& path);     // the scene object itself; a failure names a missing one
};

// How the real game is started for a test: its store (a file of the test's own, or in memory),
// what that store holds beforehand, and what the device reports.
struct SceneStart {
    std::string store = ":memory:";
    std::map<std::string, int> stored;
    std::string language = "en";
    bool online = true;
};
std::unique_ptr<TestGame> StartScene(const SceneStart& start = {});

// Starts a game; extra types (fixture controllers) are registered before the game's own.
std::unique_ptr<TestGame> StartGame(GameOptions options, const std::function<void(SceneTypes&)>& extraTypes = {},
                                    const std::function<void(ScriptedPlatform&)>& setUp = {});
