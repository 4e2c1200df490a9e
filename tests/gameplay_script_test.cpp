// The headless driver solving the first level from an empty store, as a player would with the
// game's own catalogue and scene: the committed script, run through the game's binary.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "gameplay/catalogue.h"
#include "support/test_support.h"

namespace {

// Runs a shell command, returns what it printed and sets status to its wait status, where 0 means
// a normal exit with code 0. If the pipe cannot be opened, status keeps the caller's value.
std::string RunBinary(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    // Each read appends exactly the n bytes received, and a read of 0 ends the loop. Draining the
    // pipe before pclose lets the program finish writing its dump.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    status = pclose(pipe);
    return out;
}

}  // namespace

TEST(GameplayScript, SolvingTheFirstLevelStoresItsProgress) {
    const std::string script = Fixture("gameplay/solve_level0.txt");
    // The script taps keys by index: they must still spell the first answer of the catalogue.
    const CatalogueLoad catalogue = LoadCatalogue(AssetsDir() + "/catalogue/levels.json");
    ASSERT_TRUE(catalogue.ok()) << catalogue.error;
    const Levels& first = catalogue.packs.at(0).levels.at(0);
    const std::string keys = first.KeyboardUP + first.KeyboardDOWN;
    ASSERT_EQ(std::string({keys.at(8), keys.at(10), keys.at(14)}), first.trueAnswer) << "update " << script;

    TempDir dir;
    // Starts as a failure, so a first run that never began cannot pass the check for 0.
    int status = -1;
    // Error output is merged into the same text, so a failed run explains itself in the assertion
    // message.
    const std::string out = RunBinary(std::string(PICQUIZ_BINARY) + " --headless --script " + script + " --store " +
                                          dir.File("store.db") + " --network on 2>&1",
                                      status);
    ASSERT_EQ(status, 0) << out;
    // Log text may come before the dump, so parsing starts at the first brace. The parser rejects
    // trailing text, so nothing may be printed after the dump.
    const auto start = out.find('{');
    ASSERT_NE(start, std::string::npos) << out;
    const nlohmann::json dump = nlohmann::json::parse(out.substr(start));
    const auto& store = dump["store"];
    EXPECT_EQ(store["Complete0 0"], 1);
    EXPECT_EQ(store["CompleteCount0"], 1);
    EXPECT_EQ(store["KeyPoint"], 1);
    EXPECT_EQ(store["NowLevel"], 1);
    EXPECT_EQ(store["NowPack"], 0);
    // Both flags belong to level 0, so the script has to use both hints before it finishes the
    // word.
    EXPECT_EQ(store["hintShowWordsLevel0 0"], 1);
    EXPECT_EQ(store["hintDeleteButtonsLevel0 0"], 1);
    // One solved level of four does not open the next pack; this key would be the unlock of its
    // level 0.
    EXPECT_FALSE(store.contains("Unlock1 0"));
    const auto& gameplay = dump["controllers"]["Gameplay_Controller"];
    EXPECT_EQ(gameplay["lvlID"], 1);
    EXPECT_EQ(gameplay["swipe"], true);
    EXPECT_EQ(gameplay["keyPoint"], 1);
    EXPECT_EQ(dump["nodes"]["Gameplay/PlayArea/KeyPoints/Count"]["text"], "1/4");
    EXPECT_EQ(dump["nodes"]["Gameplay/PlayArea/Pictures/Picture"]["sprite"], "pictures/p0_1");
    EXPECT_EQ(dump["controllers"]["Decor_Controller"]["canTouch"], true);
    // The store on disk holds the same: a second run resumes on level 1.
    {
        // This script only waits, dumps and quits, so whatever progress the second run shows was
        // read from the store file.
        std::FILE* f = std::fopen(dir.File("resume.txt").c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("wait 0.1\ndump -\nquit\n", f);
        std::fclose(f);
    }
    const std::string again = RunBinary(std::string(PICQUIZ_BINARY) + " --headless --script " + dir.File("resume.txt") + " --store " +
                                            dir.File("store.db") + " 2>&1",
                                        status);
    ASSERT_EQ(status, 0) << again;
    const nlohmann::json resumed = nlohmann::json::parse(again.substr(again.find('{')));
    EXPECT_EQ(resumed["controllers"]["Gameplay_Controller"]["lvlID"], 1);
    EXPECT_EQ(resumed["controllers"]["Gameplay_Controller"]["keyPoint"], 1);
    EXPECT_EQ(resumed["nodes"]["Gameplay/PlayArea/KeyPoints/Count"]["text"], "1/4");
}
