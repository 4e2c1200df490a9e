// The settings store: the game's persistent integer key-value store, one SQLite file.
// Every write is durable when the call returns (WAL, synchronous FULL). A file that cannot be
// opened or read is moved aside, with a message naming both paths, and a fresh store is used.
#pragma once

#include <functional>
#include <map>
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

    const std::map<std::string, int>& All() const { return values_; }  // every key and value
    const std::string& Path() const { return path_; }
    const std::string& SetAside() const { return setAside_; }  // where a damaged file went, if any
    bool Failed() const { return failed_; }                    // a write could not be made durable

    // Runs after every write (or transaction) that reached the file: a backend whose file
    // system needs an extra step to make it durable (a browser's storage) hooks in here.
    std::function<void()> afterWrite;

private:
    bool Open();
    bool OpenForReading();                 // reads a store that cannot be written
    int openError_ = 0;                    // SQLite's code for the last failed open
    void MoveAside(const std::string& why);
    bool Exec(const char* sql);
    bool Step(sqlite3_stmt* statement);
    void Report(const std::string& what);
    void Written();

    std::string path_;
    std::string setAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::map<std::string, int> values_;    // what the file holds, read once at open
    int transactionDepth_ = 0;
    bool failed_ = false;
};
