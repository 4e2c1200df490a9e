// The settings store: the game's persistent integer key-value store, one SQLite file.
// Every write is durable when the call returns (WAL, synchronous FULL). A file that cannot be
// opened or read is moved aside, with a message naming both paths, and a fresh store is used.
// A write that cannot reach the file (a full disk) stays in memory, where the game counts it,
// and goes out whole, with everything after it, at the next write or retry the disk takes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class SettingsStore {
public:
    // Opens (or creates) the store at `path`; ":memory:" keeps it in memory only.
    explicit SettingsStore(std::string path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool HasKey(const std::string& key) const;                    // the key is present
    int GetInt(const std::string& key, int fallback = 0) const;   // its value, or fallback when absent
    void SetInt(const std::string& key, int value);               // stores it durably
    void DeleteKey(const std::string& key);                       // removes it durably
    void DeleteAll();                                             // removes every key durably
    // Runs `writes` as one transaction: all of them are stored, or none.
    void Transaction(const std::function<void()>& writes);

    // Writes out what memory holds and the file does not yet; true when nothing is left over.
    bool Retry();

    const std::map<std::string, int>& All() const { return values_; }  // every key and value
    const std::string& Path() const { return path_; }
    const std::string& SetAside() const { return setAside_; }  // where a damaged file went, if any
    bool Failed() const { return failed_; }                    // a write could not be made durable
    bool Unsaved() const { return clearPending_ || !unsaved_.empty(); }  // memory holds what the file does not

    // Runs after every write (or transaction) that reached the file: a backend whose file
    // system needs an extra step to make it durable (a browser's storage) hooks in here.
    std::function<void()> afterWrite;
    // Runs once, the first time a change cannot be kept (after it is set): the player is told.
    std::function<void()> onCannotSave;

private:
    bool Open();
    bool OpenDatabase(bool& fresh);        // the connection on the file, or on its copy in memory
    bool WriteOut();                       // the copy in memory written to the file whole
    bool OpenForReading();                 // reads a store that cannot be written
    int openError_ = 0;                    // SQLite's code for the last failed open
    void MoveAside(const std::string& why);
    bool Exec(const char* sql);
    bool Step(sqlite3_stmt* statement);
    void Report(const std::string& what);
    bool Flush();                          // one transaction of every change not in the file
    void CannotSave(const std::string& why);

    std::string path_;
    std::string setAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::map<std::string, int> values_;    // what the game holds: the file's keys and the changes since
    std::map<std::string, std::optional<int>> unsaved_;   // changes not in the file yet (empty: a removal)
    bool clearPending_ = false;            // every key removed, not in the file yet
    int transactionDepth_ = 0;
    bool inMemory_ = false;                // the database is a copy of the file, written out whole
    bool failed_ = false;
    bool failing_ = false;                 // the last attempt to write failed
    bool told_ = false;                    // onCannotSave has run
};

// One game at a time on a store file: a second game on the same file would count two
// completions as one. The lock is the operating system's, so a killed game leaves none behind.
class StoreLock {
public:
    explicit StoreLock(const std::string& path);   // takes the lock (":memory:" needs none)
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Busy() const { return busy_; }             // another running game holds it
    void Again();                                   // takes it again on the file now at the path

private:
    std::string path_;
    int fd_ = -1;
    bool busy_ = false;
};
