// Damaged scenes: a controller field left out (every field of every controller in the game's
// scene, one at a time), includes and templates that loop, includes and sprites that name files
// outside the assets folder, repeats without bound. The game either starts and plays, or stops
// with one line naming the file, the node path and the problem; never a signal or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "reliability/run_binary.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;
using reliability::RunHeadless;

json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// A little of everything that reaches the controllers' fields: keys, the three hints (the third
// completes the level), the bar's three screens, a swipe, the grid, a frame drawn, the dump.
std::string PlayScript(const std::string& shot) {
    return "wait 1\ntap Gameplay/PlayArea/Keyboard/Keys/Key (0)\ntap Gameplay/PlayArea/Hint1\nwait 0.5\ntap Gameplay/PlayArea/Hint2\n"
           "wait 0.5\ntap Gameplay/PlayArea/Hint3\nwait 3\ntap Bar/Levels Button\nwait 1\ncall Gameplay_Controller.ClickOnLevel 2\n"
           "wait 1\ntap Bar/Settings Button\nwait 1\ntap Bar/Gameplay Button\nwait 1\ndrag 600 800 100 800 0.1\nwait 1\n"
           "screenshot " + shot + "\ndump -\nquit\n";
}

// ---- Every controller field of the scene, left out ----

struct FieldCase {
    std::string file;      // under the assets folder
    std::string pointer;   // the JSON pointer of the component's "fields"
    std::string cls, field;
};

std::vector<FieldCase> SceneFields() {
    std::vector<FieldCase> out;
    for (const auto& e : fs::directory_iterator(AssetsDir() + "/scene")) {
        const std::string file = "scene/" + e.path().filename().string();
        std::function<void(const json&, const std::string&)> walk = [&](const json& j, const std::string& at) {
            if (j.is_object()) {
                if (j.contains("class") && j["class"].is_string() && j.contains("fields") && j["fields"].is_object())
                    for (const auto& [k, v] : j["fields"].items()) out.push_back({file, at + "/fields", j["class"].get<std::string>(), k});
                for (const auto& [k, v] : j.items()) walk(v, at + "/" + k);
            } else if (j.is_array()) {
                for (std::size_t i = 0; i < j.size(); ++i) walk(j[i], at + "/" + std::to_string(i));
            }
        };
        walk(ReadJson(e.path().string()), "");
    }
    std::sort(out.begin(), out.end(), [](const FieldCase& a, const FieldCase& b) { return a.cls + a.field < b.cls + b.field; });
    return out;
}

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.cls << "." << c.field; }

class MissingField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(MissingField, StopsNamingTheFieldOrPlays) {
    const FieldCase c = GetParam();
    TempDir dir;
    const std::string assets = reliability::MirrorAssets(dir, c.file);
    json doc = ReadJson(assets + "/" + c.file);
    doc[json::json_pointer(c.pointer)].erase(c.field);
    std::ofstream(assets + "/" + c.file) << doc.dump();
    const auto run = RunHeadless({"--assets", assets, "--store", dir.File("progress.db")}, PlayScript(dir.File("frame.png")));
    ASSERT_FALSE(run.timedOut) << c.cls << "." << c.field;
    ASSERT_EQ(run.signal, 0) << c.cls << "." << c.field << " left out: " << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    if (run.status == 1) {
        EXPECT_EQ(run.Lines(), 1) << run.err;
        EXPECT_NE(run.err.find(fs::path(c.file).filename().string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.field), std::string::npos) << "the message does not name the field: " << run.err;
    } else {
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Scene, MissingField, ::testing::ValuesIn(SceneFields()), [](const auto& info) {
    std::string n = info.param.cls + "_" + info.param.field + "_" + std::to_string(info.index);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(MissingField, TheSceneHasTheFieldsTheCasesLeaveOut) {
    // Guards the table above: a scene read wrongly would give no cases and pass by default.
    const auto cases = SceneFields();
    EXPECT_GE(cases.size(), 80u);
    const auto has = [&](const std::string& cls, const std::string& field) {
        return std::any_of(cases.begin(), cases.end(), [&](const FieldCase& c) { return c.cls == cls && c.field == field; });
    };
    EXPECT_TRUE(has("Gameplay_Controller", "bridge"));
    EXPECT_TRUE(has("Bridge_Configuration", "LEVELS"));
}

// ---- Loops, files outside the assets, sizes without bound ----

struct SceneDamage {
    const char* name;
    const char* main;      // merged over the game's main scene file (its "root.children" appended to)
    const char* extra;     // a file scene/extra.json, or null
    const char* file;      // the file the message names
    const char* problem;   // what the message says
};

const SceneDamage kSceneDamages[] = {
    {"a file that includes itself one level down", R"({"root": {"children": [{"include": "scene/extra.json"}]}})",
     R"({"nodes": [{"name": "Again", "children": [{"include": "scene/extra.json"}]}]})", "extra.json", "cycle"},
    {"the main file included from itself", R"({"root": {"children": [{"name": "Loop", "children": [{"include": "scene/main.json"}]}]}})", nullptr,
     "main.json", "cycle"},
    {"a template whose child uses it", R"({"templates": {"Nest": {"name": "N", "children": [{"use": "Nest"}]}}, "root": {"children": [{"use": "Nest"}]}})",
     nullptr, "main.json", "template cycle"},
    {"two templates that use each other", R"({"templates": {"A": {"use": "B"}, "B": {"use": "A"}}, "root": {"children": [{"use": "A", "name": "X"}]}})",
     nullptr, "main.json", "template cycle"},
    {"an include by absolute path", R"({"root": {"children": [{"include": "/etc/hostname"}]}})", nullptr, "main.json", "outside the assets"},
    {"an include that climbs out", R"({"root": {"children": [{"include": "scene/../../../../etc/hostname"}]}})", nullptr, "main.json",
     "outside the assets"},
    {"a sprite that climbs out", R"({"root": {"children": [{"name": "S", "image": {"sprite": "../../../../etc/hostname"}}]}})", nullptr,
     "main.json", "outside the assets"},
    {"a sprite by absolute path", R"({"root": {"children": [{"name": "S", "image": {"sprite": "/etc/hostname"}}]}})", nullptr, "main.json",
     "outside the assets"},
    {"a billion repeats", R"({"root": {"children": [{"repeat": 1000000000, "node": {"name": "R {i}"}}]}})", nullptr, "main.json", "repeat"},
    {"repeats of repeats", R"({"templates": {"Ten": {"name": "T", "children": [{"repeat": 1000, "node": {"name": "C {i}", "children": [{"repeat": 1000, "node": {"name": "D {i}"}}]}}]}}, "root": {"children": [{"use": "Ten"}]}})",
     nullptr, "main.json", "nodes"},
    {"an include that is a folder", R"({"root": {"children": [{"include": "scene"}]}})", nullptr, "scene", "not a regular file"},
    {"an include of a number", R"({"root": {"children": [{"include": 5}]}})", nullptr, "main.json", "include"},
};

void PrintTo(const SceneDamage& d, std::ostream* os) { *os << d.name; }

class DamagedScene : public ::testing::TestWithParam<SceneDamage> {};

TEST_P(DamagedScene, StopsWithOneLineNamingTheFileAndTheProblem) {
    const SceneDamage d = GetParam();
    TempDir dir;
    const std::string assets = reliability::MirrorAssets(dir, "scene/main.json");
    json main = ReadJson(assets + "/scene/main.json");
    const json patch = json::parse(d.main);
    if (patch.contains("templates"))
        for (const auto& [k, v] : patch["templates"].items()) main["templates"][k] = v;
    for (const auto& child : patch["root"]["children"]) main["root"]["children"].push_back(child);
    std::ofstream(assets + "/scene/main.json") << main.dump();
    if (d.extra) std::ofstream(assets + "/scene/extra.json") << d.extra;
    const auto run = RunHeadless({"--assets", assets, "--store", dir.File("progress.db")}, "wait 1\nquit\n", 60);
    ASSERT_FALSE(run.timedOut) << d.name << ": the start never ended";
    ASSERT_EQ(run.signal, 0) << d.name << ": " << run.err.substr(0, 2000);
    EXPECT_EQ(run.status, 1) << d.name << ": " << run.err;
    EXPECT_EQ(run.Lines(), 1) << run.err;
    EXPECT_NE(run.err.find(d.file), std::string::npos) << "the message does not name the file: " << run.err;
    EXPECT_NE(run.err.find(d.problem), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedScene, ::testing::ValuesIn(kSceneDamages), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

}  // namespace
