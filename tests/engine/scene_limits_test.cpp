// The loader's bound on a scene's size: the game's default holds its own scene many times over,
// and a caller's lower or higher bound is the one kept.
#include <gtest/gtest.h>

#include <string>

#include "core/engine.h"
#include "core/scene_loader.h"
#include "core/scripted_platform.h"
#include "core/settings_store.h"
#include "fixtures/engine/fixture_controller.h"

namespace {

struct Loaded {
    std::string error;
    int nodes = 0;
};

int CountNodes(const Node& n) {
    int count = 1;
    for (const auto& child : n.Children()) count += CountNodes(*child);
    return count;
}

Loaded LoadFixture(const SceneLimits& limits) {
    SettingsStore store(":memory:");
    ScriptedPlatform platform;
    Engine engine(store, platform.Facades(), TextAssets(PICQUIZ_FIXTURES_DIR), nlohmann::json::object());
    SceneTypes types;
    types.controllers.Register<Fixture_Controller>("Fixture_Controller");
    Loaded out;
    out.error = LoadScene(engine, types, PICQUIZ_FIXTURES_DIR "/engine/scene.json", PICQUIZ_FIXTURES_DIR, limits);
    out.nodes = CountNodes(engine.Root()) - 1;   // the root is the engine's, not the scene's
    return out;
}

TEST(SceneLimits, TheBoundIsTheCallersAndTheMessageNamesIt) {
    const Loaded whole = LoadFixture({});
    ASSERT_EQ(whole.error, "");
    ASSERT_GT(whole.nodes, 10);

    const Loaded exact = LoadFixture({.maxNodes = whole.nodes});
    EXPECT_EQ(exact.error, "");

    const Loaded short_ = LoadFixture({.maxNodes = whole.nodes - 1});
    EXPECT_NE(short_.error.find("scene.json"), std::string::npos) << short_.error;
    EXPECT_NE(short_.error.find("more than " + std::to_string(whole.nodes - 1) + " nodes"), std::string::npos) << short_.error;
}

}  // namespace
