// The settings store: durable writes that survive a killed process, a damaged file kept aside,
// transactions that store all or nothing, keys that are only ever data, and the game's keys
// spelt exactly as saved games hold them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/settings_store.h"
#include "core/store_keys.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

TEST(Store, EveryReturnedWriteSurvivesAKill) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(acks[0]);
        SettingsStore store(path);
        for (int i = 0;; ++i) {
            store.SetInt("Complete" + std::to_string(i / 4) + " " + std::to_string(i % 4), 1);
            store.SetInt("KeyPoint", i);
            // Tell the parent only once both writes have returned.
            if (write(acks[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    close(acks[1]);
    int last = -1, got;
    for (int n = 0; n < 200 && read(acks[0], &got, sizeof got) == sizeof got; ++n) last = got;
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    // Whatever the child wrote after the last acknowledgement may or may not be there.
    while (read(acks[0], &got, sizeof got) == sizeof got) last = got;
    close(acks[0]);
    ASSERT_GE(last, 100);

    SettingsStore reopened(path);
    EXPECT_TRUE(reopened.SetAside().empty());
    for (int i = 0; i <= last; ++i)
        EXPECT_TRUE(reopened.HasKey("Complete" + std::to_string(i / 4) + " " + std::to_string(i % 4))) << i;
    EXPECT_GE(reopened.GetInt("KeyPoint", -1), last);
}

TEST(Store, DamagedFileIsKeptAsideAndTheGameStartsFresh) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    std::ofstream(path) << "this is not a database, it is a note left by a cat walking on the keyboard";
    {
        SettingsStore store(path);
        ASSERT_FALSE(store.SetAside().empty());
        EXPECT_TRUE(store.All().empty());
        store.SetInt("NowLevel", 2);
        std::ifstream kept(store.SetAside());
        std::string text((std::istreambuf_iterator<char>(kept)), {});
        EXPECT_NE(text.find("cat walking"), std::string::npos);
    }
    SettingsStore again(path);
    EXPECT_TRUE(again.SetAside().empty());
    EXPECT_EQ(again.GetInt("NowLevel"), 2);
}

TEST(Store, TransactionStoresAllTogether) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    {
        SettingsStore store(path);
        store.SetInt("Language", 1);
        store.SetInt("NowPack", 3);
        store.Transaction([&] {
            store.DeleteAll();
            store.SetInt("Language", 1);
            store.SetInt("NoSound", 1);
        });
    }
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.All(), (std::map<std::string, int>{{"Language", 1}, {"NoSound", 1}}));
}

TEST(Store, KeysAreDataNotSql) {
    SettingsStore store(":memory:");
    const std::string odd = "x'); DROP TABLE settings; --";
    store.SetInt(odd, 5);
    store.SetInt("NowLevel", 1);
    store.DeleteKey("NowLevel' OR '1'='1");
    EXPECT_EQ(store.GetInt(odd), 5);
    EXPECT_TRUE(store.HasKey("NowLevel"));
    store.DeleteKey(odd);
    EXPECT_FALSE(store.HasKey(odd));
    EXPECT_EQ(store.GetInt("absent", 7), 7);
}

TEST(StoreKeys, EveryKeyIsSpeltAsSavedGamesHoldIt) {
    // Saved games are read with these strings: a changed letter, blank or digit loses progress.
    const std::pair<std::string, std::string> cases[] = {
        {store_keys::kNowPack, "NowPack"},
        {store_keys::kNowLevel, "NowLevel"},
        {store_keys::kLastPackNumb, "lastPackNumb"},
        {store_keys::kKeyPoint, "KeyPoint"},
        {store_keys::kHintDeleteButtonCount, "hintDeleteButtonCount"},
        {store_keys::kHintShowWordsCount, "hintShowWordsCount"},
        {store_keys::kShowAnswerCount, "showAnswerCount"},
        {store_keys::kLanguage, "Language"},
        {store_keys::kNoSound, "NoSound"},
        {store_keys::kNoVibration, "NoVibration"},
        {store_keys::kNoMusic, "NoMusic"},
        {store_keys::HintCount(1), "hintDeleteButtonCount"},
        {store_keys::HintCount(2), "hintShowWordsCount"},
        {store_keys::HintCount(3), "showAnswerCount"},
        {store_keys::CompleteCount(0), "CompleteCount0"},
        {store_keys::CompleteCount(15), "CompleteCount15"},
        {store_keys::Complete(0, 0), "Complete0 0"},
        {store_keys::Complete(12, 3), "Complete12 3"},
        {store_keys::Unlock(0, 2), "Unlock0 2"},
        {store_keys::Unlock(16, 3), "Unlock16 3"},
        {store_keys::HintShowWordsLevel(3, 1), "hintShowWordsLevel3 1"},
        {store_keys::HintDeleteButtonsLevel(10, 0), "hintDeleteButtonsLevel10 0"},
    };
    for (const auto& [built, saved] : cases) EXPECT_EQ(built, saved);
}

TEST(StoreKeys, AKeyTakenApartNamesItsFamilyAndIndicesAndOnlyTheGamesKeysParse) {
    struct Case {
        std::string key;
        const char* family;     // null: not a key the game writes
        int pack, level;
    };
    const Case cases[] = {
        {"NowPack", "NowPack", -1, -1},
        {"showAnswerCount", "showAnswerCount", -1, -1},
        {"CompleteCount7", "CompleteCount", 7, -1},
        {"Complete7 2", "Complete", 7, 2},      // "Complete" begins "CompleteCount" too
        {"Unlock16 3", "Unlock", 16, 3},
        {"hintShowWordsLevel0 0", "hintShowWordsLevel", 0, 0},
        {"hintDeleteButtonsLevel15 3", "hintDeleteButtonsLevel", 15, 3},
        {"NowPack ", nullptr, 0, 0},
        {"nowpack", nullptr, 0, 0},
        {"Complete07 2", nullptr, 0, 0},
        {"Complete7  2", nullptr, 0, 0},
        {"Complete7 -2", nullptr, 0, 0},
        {"Complete7", nullptr, 0, 0},
        {"CompleteCount", nullptr, 0, 0},
        {"CompleteCount3 1", nullptr, 0, 0},
        {"Unlock-1 0", nullptr, 0, 0},
        {"Unlock1 99999999999", nullptr, 0, 0},
        {"", nullptr, 0, 0},
        {"Bogus", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.key + "\"");
        const auto parsed = store_keys::Parse(c.key);
        if (!c.family) {
            EXPECT_FALSE(parsed);
            continue;
        }
        ASSERT_TRUE(parsed);
        EXPECT_STREQ(parsed->family->name, c.family);
        EXPECT_EQ(parsed->pack, c.pack);
        EXPECT_EQ(parsed->level, c.level);
    }
}

TEST(StoreKeys, TheTableSaysWhichKeysAreNeverReadAndWhichTheResetKeeps) {
    std::vector<std::string> neverRead, kept;
    for (const auto& f : store_keys::Families()) {
        EXPECT_NE(std::string(f.why), "") << f.name;
        if (!f.read) neverRead.push_back(f.name);
        if (f.keptByReset) kept.push_back(f.name);
    }
    EXPECT_EQ(neverRead, (std::vector<std::string>{"hintDeleteButtonCount", "hintShowWordsCount", "showAnswerCount"}));
    EXPECT_EQ(kept, (std::vector<std::string>{"Language", "NoSound", "NoVibration", "NoMusic"}));
}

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
