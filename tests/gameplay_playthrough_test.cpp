// The whole catalogue played through from an empty store, as a player would: each answer typed
// key by key, the game sliding on by itself inside a pack and back to the grid after its fourth
// level, and the next pack opened from the grid. Every pack ends completed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gameplay/catalogue.h"
#include "support/test_support.h"

namespace {

// The driver script that solves every level in catalogue order.
std::string PlayThroughScript(const std::vector<Pack>& packs) {
    std::ostringstream s;
    s << "# Solves every level of the catalogue in order, from an empty store.\nwait 1.5\n";
    for (std::size_t p = 0; p < packs.size(); ++p) {
        // The first pack is on screen at the start; later ones are opened from the grid.
        if (p > 0) s << "call Gameplay_Controller.ClickOnLevel " << 4 * p + 1 << "\nwait 1\n";
        for (std::size_t l = 0; l < packs[p].levels.size(); ++l) {
            const Levels& level = packs[p].levels[l];
            const std::string keys = level.KeyboardUP + level.KeyboardDOWN;
            std::vector<bool> used(keys.size(), false);
            s << "# pack " << p << " level " << l << ": " << level.trueAnswer << "\n";
            for (char c : level.trueAnswer) {
                if (c == ' ') continue;   // typing steps over the spaces by itself
                for (std::size_t k = 0; k < keys.size(); ++k)
                    if (!used[k] && keys[k] == c) {
                        used[k] = true;
                        s << "press Gameplay_Controller.ClickOnKey " << k << "\nwait 0.05\n";
                        break;
                    }
            }
            // The answer settles, then the next level slides in (or the grid, after the fourth).
            s << "wait 2.5\n";
        }
    }
    return s.str();
}

}  // namespace

TEST(GameplayPlayThrough, EveryLevelSolvedInOrderCompletesEveryPack) {
    const CatalogueLoad catalogue = LoadCatalogue(AssetsDir() + "/catalogue/levels.json");
    ASSERT_TRUE(catalogue.ok()) << catalogue.error;
    const std::string script = PlayThroughScript(catalogue.packs);
    // Kept beside the build for anyone who wants to watch it: picquiz --headless --script FILE.
    std::ofstream(AssetsDir() + "/../playthrough.txt") << script << "dump -\n";

    TempDir dir;
    GameOptions options;
    options.store = dir.File("store.db");
    auto g = StartGame(options);
    ASSERT_TRUE(g->game) << g->error;
    ASSERT_EQ(g->Run(script), "");
    const auto d = g->Dump();
    const auto& store = d["store"];
    for (std::size_t p = 0; p < catalogue.packs.size(); ++p) {
        EXPECT_EQ(store.value("CompleteCount" + std::to_string(p), 0), 4) << "pack " << p;
        for (int l = 0; l < 4; ++l) EXPECT_TRUE(store.contains("Complete" + std::to_string(p) + " " + std::to_string(l))) << p << " " << l;
    }
    EXPECT_EQ(store["lastPackNumb"], static_cast<int>(catalogue.packs.size()));
    EXPECT_EQ(d["controllers"]["Decor_Controller"]["choseNumb"], 2);   // back on the level grid
    EXPECT_TRUE(d["controllers"]["Decor_Controller"]["canTouch"].get<bool>());
}
