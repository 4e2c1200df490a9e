#include "support/test_support.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string SourceDir() { return PICQUIZ_SOURCE_DIR; }
std::string AssetsDir() { return PICQUIZ_ASSETS_DIR; }
std::string Fixture(const std::string& name) { return SourceDir() + "/tests/fixtures/" + name; }

std::string TestGame::Run(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        const std::string problem = driver->Execute(line);
        if (!problem.empty()) return problem + ": " + line;
        if (driver->Quit()) break;
    }
    return {};
}

std::string DevelopmentConfig() { return AssetsDir() + "/config.json"; }

std::unique_ptr<TestGame> StartGame(GameOptions options, const std::function<void(SceneTypes&)>& extraTypes,
                                    const std::function<void(ScriptedPlatform&)>& setUp) {
    if (!TTF_WasInit()) TTF_Init();
    auto t = std::make_unique<TestGame>();
    if (setUp) setUp(t->platform);
    SceneTypes types;
    if (extraTypes) extraTypes(types);
    RegisterGameTypes(types);
    if (options.assets.empty()) options.assets = AssetsDir();
    if (options.store.empty()) options.store = ":memory:";
    t->game = Game::Start(options, types, t->platform.Facades(), t->error);
    if (t->game) t->driver = std::make_unique<HeadlessDriver>(t->game->engine(), &t->platform, t->out);
    return t;
}

Node& TestGame::N(const std::string& path) {
    ::Node* n = engine().Find(path);
    EXPECT_NE(n, nullptr) << "no scene object " << path;
    if (!n) std::abort();
    return *n;
}

std::unique_ptr<TestGame> StartScene(const SceneStart& start) {
    GameOptions o;
    o.store = start.store;
    if (!start.stored.empty()) {
        SettingsStore s(o.store);
        for (const auto& [k, v] : start.stored) s.SetInt(k, v);
    }
    auto g = StartGame(o, {}, [&](ScriptedPlatform& p) {
        p.language.code = start.language;
        p.network.reachable = start.online;
    });
    EXPECT_TRUE(g->game) << g->error;
    return g;
}
