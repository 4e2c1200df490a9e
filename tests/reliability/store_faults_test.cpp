// The store under faults that are not damage: a disk that fills during play and empties again,
// another connection holding the write lock, a second game on the same store, a counter at the
// top of its range, and a read-only folder whose store has completions only in its WAL.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "reliability/invariants.h"
#include "reliability/power_cut_vfs.h"
#include "reliability/run_binary.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Store = std::map<std::string, int>;

// Plays the game inside the test process on a store in a temporary folder, brings on a fault from
// outside, and compares what the game holds in memory with what a separate read-only connection
// finds in the file. Complete supplies the driver lines that finish a level, OnDisk gives the
// outside view, and Notice reads the popup the player sees. Where a fault can pass, the test lifts
// it and lets the game play on before comparing again. The read-only case needs no game: it
// prepares the files by hand and opens the store directly.
Store OnDisk(const std::string& path) {
    Store s;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    // A file that cannot be opened, or has no settings table yet, fails here and gives an empty
    // map, so a caller sees missing keys and not an error.
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &q, nullptr) == SQLITE_OK)
        while (sqlite3_step(q) == SQLITE_ROW) s[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))] = sqlite3_column_int(q, 1);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return s;
}

// Levels count from 1 here but from 0 in the stored keys: Complete(2) in the first pack leads to
// `Complete0 1`. The waits let the level open before the hint is tapped and the completion play
// out after it.
std::string Complete(int level) { return "call Gameplay_Controller.ClickOnLevel " + std::to_string(level) + "\nwait 1\ntap Gameplay/PlayArea/Hint3\nwait 3"; }

struct Told {
    std::string title, text;
    bool shown;
};
// The title and text are read whether or not the popup is up, so `shown` has to be checked along
// with them.
Told Notice(TestGame& t) {
    const auto title = t.Node("NoConnect/Title Text"), text = t.Node("NoConnect/Text");
    return {title["text"].get<std::string>(), text["text"].get<std::string>(), t.Node("NoConnect")["shown"].get<bool>()};
}

TEST(FullDiskDuringPlay, TheCompletionIsHeldWholeWrittenWhenSpaceReturnsAndThePlayerIsToldOnce) {
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        TempDir dir;
        const std::string path = dir.File("progress.db");
        // Declared before `t`, so it is destroyed after the game whose writes it can refuse.
        reliability::PowerCutVfs disk;
        SceneStart start;
        start.store = path;
        start.language = language;
        auto t = StartScene(start);
        ASSERT_TRUE(t->game);
        ASSERT_EQ(t->Run(Complete(1)), "");
        // The first completion must be on disk before the fault; the checks below tell it from the
        // second, with a count of 1 in the file against 2 in memory.
        ASSERT_EQ(OnDisk(path).count("Complete0 0"), 1u);

        disk.SetFull(true);
        ASSERT_EQ(t->Run(Complete(2)), "");
        // The screen and the controllers count the completion; the file does not hold it yet.
        auto* g = t->engine().Get<Gameplay_Controller>();
        EXPECT_EQ(g->bridge->LEVELS->pack[0].completeCount, 2);
        EXPECT_EQ(t->game->store().GetInt("CompleteCount0"), 2);
        EXPECT_TRUE(t->game->store().Unsaved());
        const Store held = OnDisk(path);
        EXPECT_EQ(held.count("Complete0 1"), 0u);
        EXPECT_EQ(held.at("CompleteCount0"), 1);
        // The file may be behind, but it must not hold half a completion: the old count goes with
        // the old set of completed levels.
        EXPECT_EQ(reliability::CheckStore(held, {}), std::vector<std::string>{});
        // Told once, in the player's language.
        const Told told = Notice(*t);
        EXPECT_TRUE(told.shown);
        const std::string expected = std::string(language) == "ru" ? "Не сохранено" : "Not saved yet";
        EXPECT_EQ(told.title, expected);
        // The first notice has to be closed before the third completion, or the check for a second
        // telling would find it still up.
        ASSERT_EQ(t->Run("call Popups_Controller.CloseNoConnect\nwait 1"), "");
        ASSERT_EQ(t->Run(Complete(3)), "");
        EXPECT_FALSE(t->Node("NoConnect")["shown"].get<bool>()) << "told a second time";

        // Space returns: within a few seconds of play the file holds both held completions whole.
        disk.SetFull(false);
        // Only time passes here, with no new completion, so the held writes must go out without
        // another one to set them off.
        ASSERT_EQ(t->Run("wait 2"), "");
        EXPECT_FALSE(t->game->store().Unsaved());
        const Store after = OnDisk(path);
        EXPECT_EQ(after, t->game->store().All());
        // One completion from before the fault and two held during it.
        EXPECT_EQ(after.at("CompleteCount0"), 3);
        EXPECT_EQ(reliability::CheckStore(after, {}), std::vector<std::string>{});
        ASSERT_EQ(t->Run(Complete(4)), "");
        EXPECT_EQ(OnDisk(path).at("CompleteCount0"), 4);
        EXPECT_EQ(OnDisk(path).count("Unlock1 0"), 1u) << "the full pack did not open the next one";
    }
}

TEST(BusyStore, ATransactionThatCannotBeginWritesNothingAndGoesOutWholeLater) {
    TempDir dir;
    const std::string path = dir.File("progress.db");
    SceneStart start;
    start.store = path;
    auto t = StartScene(start);
    ASSERT_TRUE(t->game);
    // Another connection holds the write lock: BEGIN IMMEDIATE fails after the busy wait.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The first write that waits in vain tells the player, over the screen; the notice is closed.
    ASSERT_EQ(t->Run("call Gameplay_Controller.ClickOnLevel 1\nwait 1\ncall Popups_Controller.CloseNoConnect\nwait 1\n"
                     "tap Gameplay/PlayArea/Hint3\nwait 3"), "");
    EXPECT_TRUE(t->game->store().Unsaved());
    // The completion must have counted in memory, or the keys found missing from the file below
    // would prove nothing.
    ASSERT_EQ(t->game->store().GetInt("CompleteCount0"), 1) << t->Dump()["controllers"]["Gameplay_Controller"].dump();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The lock is gone by now, but the game has not been run since, so the file is still as it was
    // while the lock was held.
    const Store during = OnDisk(path);
    for (const char* key : {"Complete0 0", "hintShowWordsLevel0 0", "hintDeleteButtonsLevel0 0", "CompleteCount0", "KeyPoint"})
        EXPECT_EQ(during.count(key), 0u) << key << " went out alone, outside the transaction";
    ASSERT_EQ(t->Run("wait 2"), "");
    EXPECT_EQ(OnDisk(path), t->game->store().All());
    EXPECT_EQ(OnDisk(path).at("CompleteCount0"), 1);
}

TEST(TwoGames, TheSecondSaysTheGameIsRunningAndTouchesNothing) {
    TempDir dir;
    const std::string path = dir.File("progress.db");
    SceneStart start;
    start.store = path;
    auto first = StartScene(start);
    ASSERT_TRUE(first->game);
    ASSERT_EQ(first->Run(Complete(1)), "");
    const Store before = OnDisk(path);
    // The script taps the hint that Complete uses, so a second game that did start would be
    // playing on the store and not just idling.
    const auto second = reliability::RunHeadless({"--store", path}, "wait 1\ntap Gameplay/PlayArea/Hint3\nwait 3\nquit\n", 60);
    // An exit status of 1 with a single line of error output tells an orderly refusal from a
    // crash, which would leave the status at -1.
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_EQ(second.Lines(), 1) << second.err;
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    EXPECT_EQ(OnDisk(path), before);
    // The first plays on and counts alone; once it ends, the store is free again.
    ASSERT_EQ(first->Run(Complete(2)), "");
    EXPECT_EQ(OnDisk(path).at("CompleteCount0"), 2);
    // Destroys the first game so that it lets go of the store; the third run would otherwise be
    // refused as the second was.
    first.reset();
    const auto third = reliability::RunHeadless({"--store", path}, "wait 1\nquit\n", 60);
    EXPECT_EQ(third.status, 0) << third.err;
}

TEST(CounterAtTheTop, ACompletionLeavesTheLargestCountWhereItIs) {
    SceneStart start;
    // One more than INT_MAX would overflow a signed int, which is undefined behaviour, so the
    // count has to stay put both in the store and in the pack.
    start.stored = {{"CompleteCount0", INT_MAX}};
    TempDir dir;
    start.store = dir.File("progress.db");
    auto t = StartScene(start);
    ASSERT_TRUE(t->game);
    ASSERT_EQ(t->Run(Complete(1)), "");
    EXPECT_EQ(t->game->store().GetInt("CompleteCount0"), INT_MAX);
    EXPECT_EQ(t->engine().Get<Gameplay_Controller>()->bridge->LEVELS->pack[0].completeCount, INT_MAX);
}

TEST(ReadOnlyFolder, CompletionsThatSitInTheWalAreReadWithoutItsSharedMemory) {
    TempDir dir;
    const std::string folder = dir.File("saves");
    fs::create_directory(folder);
    const std::string path = folder + "/progress.db";
    {
        // A game killed after its completions: the WAL holds them, the database file does not.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.File("live.db").c_str(), &db), SQLITE_OK);
        // With automatic checkpoints off, later commits stay in the WAL and are not moved into the
        // database file.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);", nullptr, nullptr, nullptr);
        // Moves the new table into the database file and empties the WAL, so that the rows
        // inserted next are in the WAL alone. Read without its WAL, the copy would show an empty
        // table.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "INSERT INTO settings VALUES ('Complete0 0', 1), ('CompleteCount0', 1), ('KeyPoint', 1), ('NowPack', 0),"
                         "('NowLevel', 1), ('Unlock0 0', 1), ('Unlock0 1', 1), ('Unlock0 2', 1), ('Unlock0 3', 1),"
                         "('hintShowWordsLevel0 0', 1), ('hintDeleteButtonsLevel0 0', 1)", nullptr, nullptr, nullptr);
        // Both files are copied while the connection is open: closing the last connection
        // checkpoints the WAL into the database and deletes it.
        fs::copy_file(dir.File("live.db"), path);
        fs::copy_file(dir.File("live.db-wal"), path + "-wal");
        sqlite3_close(db);
    }
    // SQLite normally reads a WAL through a `-shm` file beside it. None was copied, and none can
    // be created once the folder is read-only.
    ASSERT_FALSE(fs::exists(path + "-shm"));
    ASSERT_TRUE(fs::file_size(path + "-wal") > 0);
    // Root is not bound by permission bits, so it needs the immutable attribute; for other users,
    // taking away the write permission is enough.
    const bool root = geteuid() == 0;
    if (root) ASSERT_EQ(std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()), 0) << "cannot make a folder read-only here";
    else fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    SettingsStore store(path);
    // The default of -1 tells a key that was not found from a stored value.
    EXPECT_EQ(store.GetInt("CompleteCount0", -1), 1) << "the completions in the WAL were not read";
    EXPECT_EQ(store.GetInt("Complete0 0", -1), 1);
    EXPECT_EQ(store.SetAside(), "");
    // The folder must be writable again before its files can be deleted. The checks above are
    // EXPECTs, which do not return on failure, so this line is still reached.
    if (root) std::system(("chattr -i '" + folder + "' 2>/dev/null").c_str());
    else fs::permissions(folder, fs::perms::owner_all);
}

}  // namespace
