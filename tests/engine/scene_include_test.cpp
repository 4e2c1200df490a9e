// The scene loader's includes: a file that includes itself, however its path is spelled or
// linked, stops the load with a message naming the cycle, both when the files are read from the
// disk and when their folder is kept in memory (the browser's assets); the same file included
// twice side by side is no cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/engine.h"
#include "core/scene_loader.h"
#include "core/scripted_platform.h"
#include "core/settings_store.h"
#include "core/whole_file.h"
#include "support/temp_dir.h"

namespace {

struct IncludeCase {
    const char* name;
    const char* main;    // scene/main.json's children
    const char* extra;   // scene/extra.json's nodes
    bool cycle;          // whether the load must stop on an include cycle
};

const IncludeCase kCases[] = {
    {"a file that includes itself", R"([{"include": "scene/extra.json"}])", R"([{"name": "A", "children": [{"include": "scene/extra.json"}]}])", true},
    {"a file that includes itself by another spelling", R"([{"include": "scene/extra.json"}])",
     R"([{"name": "A", "children": [{"include": "scene/.//extra.json"}]}])", true},
    {"the main file included from below", R"([{"include": "scene/extra.json"}])", R"([{"name": "A", "children": [{"include": "scene//main.json"}]}])", true},
    {"a file that includes itself through a link", R"([{"include": "scene/extra.json"}])",
     R"([{"name": "A", "children": [{"include": "scene/alias.json"}]}])", true},
    {"one file included twice side by side", R"([{"name": "P", "children": [{"include": "scene/leaf.json"}]}, {"name": "Q", "children": [{"include": "scene/./leaf.json"}]}])", R"([])", false},
};

void Write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

// The case's files in a folder of their own; kept in memory and gone from the disk when asked.
std::string Load(const TempDir& dir, const IncludeCase& c, bool inMemory) {
    namespace fs = std::filesystem;
    const std::string assets = dir.File("assets");
    fs::create_directories(assets + "/scene");
    Write(assets + "/scene/main.json", std::string(R"({"root": {"children": )") + c.main + "}}");
    Write(assets + "/scene/extra.json", std::string(R"({"nodes": )") + c.extra + "}");
    Write(assets + "/scene/leaf.json", R"({"nodes": [{"name": "Leaf"}]})");
    fs::create_symlink("extra.json", assets + "/scene/alias.json");
    if (inMemory) {
        EXPECT_EQ(KeepFolderInMemory(assets), 4u);
        fs::remove_all(assets);
    }
    SettingsStore store(":memory:");
    ScriptedPlatform platform;
    Engine engine(store, platform.Facades(), TextAssets(assets), nlohmann::json::object());
    SceneTypes types;
    return LoadScene(engine, types, assets + "/scene/main.json", assets, {});
}

class SceneInclude : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(SceneInclude, ACycleStopsTheLoadFromTheDiskAndFromMemory) {
    const IncludeCase c = GetParam();
    for (const bool inMemory : {false, true}) {
        TempDir dir;
        const std::string error = Load(dir, c, inMemory);
        const char* where = inMemory ? "kept in memory" : "on the disk";
        if (c.cycle) {
            EXPECT_NE(error.find("include cycle"), std::string::npos) << where << ": " << error;
        } else {
            EXPECT_EQ(error, "") << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SceneInclude, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

}  // namespace
