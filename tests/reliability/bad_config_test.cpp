// Bad configurations: values of the wrong type or out of range, a configuration that is a folder
// or a pipe, a missing base; and the builds players get, which must keep the developer panel
// shut. Each either stops with one line naming the file and the value (exit 1), or plays on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "reliability/run_binary.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;
using reliability::RunHeadless;

// Opens the settings and gives both of the developer panel's tap stages more than enough taps.
std::string PanelTaps() {
    std::string s = "wait 1.2\npress Decor_Controller.SettingsButton\nwait 0.6\n";
    for (int i = 0; i < 8; ++i) s += "tap Settings/SettingsPopup/Version\n";
    for (int i = 0; i < 6; ++i) s += "tap Settings/SettingsPopup/DevTitleArea\n";
    return s + "wait 1\ndump -\nquit\n";
}

json CheatsOf(const std::string& out) {
    const auto line = out.substr(0, out.find('\n'));
    return json::parse(line, nullptr, false)["controllers"]["Cheat_Controller"];
}

struct BadConfig {
    const char* name;
    const char* patch;     // merged over the development configuration
    const char* names;     // what the one line must name; null: the game plays on, panel shut
};

const BadConfig kBadConfigs[] = {
    {"panel enabled 1", R"({"developerPanel": {"enabled": 1}})", nullptr},
    {"panel enabled yes", R"({"developerPanel": {"enabled": "yes"}})", nullptr},
    {"panel a number", R"({"developerPanel": 5})", nullptr},
    {"panel counts of text", R"({"developerPanel": {"enabled": "true", "firstStageTaps": "5"}})", nullptr},
    {"ads 5", R"({"ads": 5})", "\"ads\""},
    {"test mode no", R"({"ads": {"secondary": {"testMode": "no"}}})", "ads.secondary.testMode"},
    {"game id a number", R"({"ads": {"secondary": {"gameId": 3817264}}})", "ads.secondary.gameId"},
    {"unit a list", R"({"ads": {"primary": {"rewardedUnit": ["x"]}}})", "ads.primary.rewardedUnit"},
    {"font folder 5", R"({"fontDir": 5})", "fontDir"},
    {"more games a string", R"({"moreGames": "https://example.com"})", "moreGames"},
    {"a store page a number", R"({"moreGames": [1, 2]})", "moreGames[0]"},
    {"retry delays of text", R"({"ads": {"retryDelays": ["1"]}})", "ads.retryDelays[0]"},
    {"retry delay 1e300", R"({"ads": {"retryDelays": [1e300]}})", "ads.retryDelays[0]"},
    {"seed past 32 bits", R"({"ads": {"simulation": {"seed": 1e30}}})", "ads.simulation.seed"},
    {"fill rate 7", R"({"ads": {"simulation": {"formats": {"rewarded": {"fillRate": 7}}}}})", "ads.simulation.formats.rewarded.fillRate"},
    {"load delay negative", R"({"ads": {"simulation": {"formats": {"video": {"loadDelay": -1}}}}})", "ads.simulation.formats.video.loadDelay"},
    {"house ads of numbers", R"({"ads": {"simulation": {"houseAds": [3]}}})", "ads.simulation.houseAds[0]"},
    {"base a number", R"({"base": 4})", "\"base\""},
};

void PrintTo(const BadConfig& c, std::ostream* os) { *os << c.name; }

class BadConfigs : public ::testing::TestWithParam<BadConfig> {};

TEST_P(BadConfigs, StopWithOneLineNamingTheValueOrPlayOnWithThePanelShut) {
    const BadConfig c = GetParam();
    TempDir dir;
    std::ifstream in(DevelopmentConfig());
    json config = json::parse(in);
    config.merge_patch(json::parse(c.patch));
    const std::string file = dir.File("config.json");
    std::ofstream(file) << config.dump(2);
    const auto run = RunHeadless({"--config", file}, PanelTaps());
    ASSERT_FALSE(run.timedOut) << c.name;
    ASSERT_EQ(run.signal, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    if (c.names) {
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        EXPECT_EQ(run.Lines(), 1) << run.err;
        EXPECT_NE(run.err.find(file), std::string::npos) << "the message does not name the file: " << run.err;
        EXPECT_NE(run.err.find(c.names), std::string::npos) << "the message does not name the value: " << run.err;
    } else {
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        const json cheats = CheatsOf(run.out);
        EXPECT_EQ(cheats["enabled"], false) << c.name;
        EXPECT_EQ(cheats["cheatsactive"], false) << c.name << ": the taps opened the panel";
    }
}

INSTANTIATE_TEST_SUITE_P(Values, BadConfigs, ::testing::ValuesIn(kBadConfigs), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(BadConfigFile, AFolderAPipeOrAMissingBaseStopsWithOneLine) {
    TempDir dir;
    const std::string folder = dir.File("folder.json");
    std::filesystem::create_directory(folder);
    const std::string pipe = dir.File("pipe.json");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string orphan = dir.File("orphan.json");
    std::ofstream(orphan) << R"({"base": "gone.json"})";
    const std::string nested = dir.File("nested.json");
    std::ofstream(nested) << R"({"base": "orphan.json"})";
    struct Case {
        std::string file, names;
    };
    for (const Case& c : {Case{folder, folder}, Case{pipe, pipe}, Case{orphan, "gone.json"}, Case{nested, "orphan.json"},
                          Case{dir.File("absent.json"), "absent.json"}}) {
        const auto run = RunHeadless({"--config", c.file}, "wait 1\nquit\n", 30);
        ASSERT_FALSE(run.timedOut) << c.file << ": the start hung";
        EXPECT_EQ(run.signal, 0) << c.file << ": " << run.err;
        EXPECT_EQ(run.status, 1) << c.file << ": " << run.err;
        EXPECT_EQ(run.Lines(), 1) << run.err;
        EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
    }
}

// What a player starts names no configuration: it must be the release one, whose panel no tap
// opens, while the development one, asked for by name, still opens it.
TEST(PlayersBuild, WithoutAConfigurationThePanelStaysShutAndTheDevelopmentOneOpensIt) {
    const auto player = RunHeadless({}, PanelTaps());
    ASSERT_EQ(player.status, 0) << player.err;
    EXPECT_EQ(CheatsOf(player.out)["enabled"], false);
    EXPECT_EQ(CheatsOf(player.out)["cheatsactive"], false);
    const auto developer = RunHeadless({"--config", DevelopmentConfig()}, PanelTaps());
    ASSERT_EQ(developer.status, 0) << developer.err;
    EXPECT_EQ(CheatsOf(developer.out)["cheatsactive"], true) << "the same taps must open the panel of the development build";
}

}  // namespace
