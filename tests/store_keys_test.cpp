// The game's keys in a store that a whole game filled: every key it writes is one of the keys
// module's table, and the progress reset keeps exactly what the table says. (The store and the
// table on their own are tested with the engine alone, in tests/engine/store_test.cpp.)
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/store_keys.h"
#include "support/test_support.h"

TEST(StoreKeys, AFullGamesStoreHoldsOnlyKeysOfTheTableAndTheResetKeepsWhatItSays) {
    // A game that completes a level, uses hints and sets every switch, then resets its progress.
    TempDir dir;
    SceneStart start;
    start.store = dir.File("settings.db");
    start.stored = {{"NoMusic", 1}};   // no switch of the game writes it: an older game's store does
    auto t = StartScene(start);
    ASSERT_TRUE(t->game) << t->error;
    ASSERT_EQ(t->Run("wait 1.2\ncall Gameplay_Controller.HintDeleteKeys\nwait 0.5\ncall Gameplay_Controller.HintShowWords\nwait 0.5\n"
                     "call Gameplay_Controller.HintShowAnswer\nwait 2\ncall Popups_Controller.Sound\ncall Popups_Controller.Vibration\n"
                     "call Popups_Controller.RussianLanguageChose"),
              "");
    const auto before = t->engine().Store().All();
    std::set<std::string> families;
    for (const auto& [key, value] : before) {
        const auto parsed = store_keys::Parse(key);
        ASSERT_TRUE(parsed) << key;
        families.insert(parsed->family->name);
    }
    for (const char* f : {"NowPack", "KeyPoint", "CompleteCount", "Complete", "Unlock", "hintShowWordsLevel", "hintDeleteButtonsLevel",
                          "hintDeleteButtonCount", "showAnswerCount", "Language", "NoSound", "NoVibration", "NoMusic"})
        EXPECT_TRUE(families.count(f)) << f << " was never written";
    ASSERT_EQ(t->Run("call Popups_Controller.OkProgress"), "");
    std::set<std::string> after;
    for (const auto& [key, value] : t->engine().Store().All()) after.insert(key);
    std::set<std::string> kept;
    for (const auto& f : store_keys::Families())
        if (f.keptByReset) kept.insert(f.name);
    EXPECT_EQ(after, kept);
}
