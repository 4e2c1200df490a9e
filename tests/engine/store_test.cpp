// The settings store: durable writes that survive a killed process, a damaged file kept aside,
// transactions that store all or nothing, and keys that are only ever data.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/settings_store.h"
#include "support/temp_dir.h"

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
