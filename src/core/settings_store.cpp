// The settings store on SQLite. Values are read once at open and kept in memory; every change
// is written through at once and is durable when the call returns. Keys reach SQL only as bound
// parameters.
#include "core/settings_store.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
    if (Open()) return;
    // Only a file that is not a database, or a damaged one, goes aside. A store that cannot be
    // written (a full disk, a read-only folder) still holds the player's progress: it is read
    // and played on, and moving it aside would make the next start look like a new player.
    const int primary = (db_ ? sqlite3_extended_errcode(db_) : openError_) & 0xff;
    if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "cannot open";
        // No connection is kept: every write goes to memory only, none half-way to the file.
        sqlite3_finalize(upsert_);
        sqlite3_finalize(remove_);
        upsert_ = remove_ = nullptr;
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        if (OpenForReading()) {
            Report("cannot write to it (" + why + "); playing on with the progress it holds, but nothing new is kept");
            failed_ = true;
            return;
        }
        Report("cannot open it (" + why + "); progress is kept in memory only");
        path_ = ":memory:";
        Open();
        return;
    }
    MoveAside(db_ ? sqlite3_errmsg(db_) : "cannot open");
    if (!Open()) {
        // Nowhere to keep progress: play on in memory rather than not at all.
        Report("cannot create a fresh store; progress is kept in memory only");
        path_ = ":memory:";
        Open();
    }
}

bool SettingsStore::OpenForReading() {
    // A read-only connection first; where even that needs files it cannot make (the shared
    // memory of a WAL store in a read-only folder), the file is read as it stands.
    std::string uri = "file:";
    for (char c : path_) {
        if (c == '?' || c == '#' || c == '%') {
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(c));
            uri += esc;
        } else {
            uri += c;
        }
    }
    for (const std::string& name : {uri, uri + "?immutable=1"}) {
        values_.clear();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
            sqlite3_stmt* read = nullptr;
            int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &read, nullptr);
            if (rc == SQLITE_OK) {
                while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
                    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
                    values_[k ? k : ""] = sqlite3_column_int(read, 1);
                }
                sqlite3_finalize(read);
            }
            sqlite3_close(db);
            if (rc == SQLITE_DONE) return true;
        } else {
            sqlite3_close(db);
        }
    }
    values_.clear();
    return false;
}

SettingsStore::~SettingsStore() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    if (db_) sqlite3_close(db_);
}

void SettingsStore::Report(const std::string& what) { std::fprintf(stderr, "picquiz: store %s: %s\n", path_.c_str(), what.c_str()); }

bool SettingsStore::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool SettingsStore::Open() {
    values_.clear();
    if (db_) {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(remove_);
        upsert_ = remove_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
    }
    if (path_ != ":memory:") {
        std::error_code ec;
        const fs::path parent = fs::path(path_).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
    }
    openError_ = 0;
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        openError_ = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // WAL with FULL sync: a write that returned survives a crash of the game and a loss of power.
    // Where the file system cannot share memory between connections (a browser's), SQLite keeps
    // its rollback journal instead, which FULL sync makes just as durable.
    if (!Exec("PRAGMA journal_mode=WAL") && !Exec("PRAGMA journal_mode=DELETE")) return false;
    if (!Exec("PRAGMA synchronous=FULL")) return false;
    if (!Exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)")) return false;
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &read, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
        values_[k ? k : ""] = sqlite3_column_int(read, 1);
    }
    sqlite3_finalize(read);
    if (rc != SQLITE_DONE) return false;
    return sqlite3_prepare_v2(db_, "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2", -1,
                              &upsert_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &remove_, nullptr) == SQLITE_OK;
}

void SettingsStore::MoveAside(const std::string& why) {
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    if (path_ == ":memory:") return;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    std::string aside = path_ + ".damaged-" + stamp;
    for (int n = 2; fs::exists(aside); ++n) aside = path_ + ".damaged-" + stamp + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path_, aside, ec);
    if (ec) {
        Report("cannot read it (" + why + ") and cannot move it aside: " + ec.message());
        return;
    }
    // The journal files belong to the damaged database; they go with it.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (fs::exists(path_ + suffix)) fs::rename(path_ + suffix, aside + suffix, ec);
    }
    setAside_ = aside;
    Report("cannot read it (" + why + "); kept it as " + aside + " and started a fresh store");
}

bool SettingsStore::Step(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) {
        if (!failed_) Report(std::string("a write failed: ") + sqlite3_errmsg(db_));
        failed_ = true;
        return false;
    }
    Written();
    return true;
}

void SettingsStore::Written() {
    if (transactionDepth_ == 0 && afterWrite) afterWrite();
}

bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

int SettingsStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void SettingsStore::SetInt(const std::string& key, int value) {
    values_[key] = value;
    if (!upsert_) return;
    sqlite3_bind_text(upsert_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, value);
    Step(upsert_);
}

void SettingsStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    if (!remove_) return;
    sqlite3_bind_text(remove_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    Step(remove_);
}

void SettingsStore::DeleteAll() {
    values_.clear();
    if (db_ && !Exec("DELETE FROM settings")) {
        if (!failed_) Report(std::string("a write failed: ") + sqlite3_errmsg(db_));
        failed_ = true;
        return;
    }
    Written();
}

void SettingsStore::Transaction(const std::function<void()>& writes) {
    if (!db_ || transactionDepth_ > 0) {
        ++transactionDepth_;
        writes();
        --transactionDepth_;
        return;
    }
    const auto before = values_;
    const bool began = Exec("BEGIN IMMEDIATE");
    ++transactionDepth_;
    writes();
    --transactionDepth_;
    if (began && !Exec("COMMIT")) {
        Exec("ROLLBACK");
        values_ = before;   // memory agrees with the file: nothing of it was stored
        if (!failed_) Report(std::string("a transaction failed: ") + sqlite3_errmsg(db_));
        failed_ = true;
        return;
    }
    Written();
}
