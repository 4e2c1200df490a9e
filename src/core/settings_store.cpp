// The settings store on SQLite. Values are read once at open and kept in memory; every change
// is written through at once and is durable when the call returns. Keys reach SQL only as bound
// parameters.
#include "core/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/whole_file.h"

namespace fs = std::filesystem;

namespace {

// Makes the folder's entries (a file just made in it) last through a power cut.
void SyncFolder(const fs::path& folder) {
#ifndef __EMSCRIPTEN__
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
#else
    (void)folder;
#endif
}

}  // namespace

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
            failed_ = failing_ = true;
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

namespace {

// Every key and value of the store at `name` (a URI) opened read-only; false when it cannot be read.
bool ReadAll(const std::string& name, std::map<std::string, int>& values) {
    values.clear();
    sqlite3* db = nullptr;
    bool done = false;
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* read = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &read, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
                const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
                values[k ? k : ""] = sqlite3_column_int(read, 1);
            }
            sqlite3_finalize(read);
        }
        done = rc == SQLITE_DONE;
    }
    sqlite3_close(db);
    if (!done) values.clear();
    return done;
}

std::string Uri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '?' || c == '#' || c == '%') {
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(c));
            uri += esc;
        } else {
            uri += c;
        }
    }
    return uri;
}

}  // namespace

bool SettingsStore::OpenForReading() {
    // A read-only connection first. Where even that needs files it cannot make (the shared
    // memory of a WAL store in a read-only folder), the store and its WAL are read from a copy
    // in the temporary folder: read as it stands ("immutable"), the file would lose the
    // completions that sit in the WAL. Only with no WAL at all is the file read as it stands.
    const std::string uri = Uri(path_);
    if (ReadAll(uri, values_)) return true;
    std::error_code ec;
    if (fs::exists(path_ + "-wal", ec)) {
        std::string scratch = (fs::temp_directory_path(ec) / "picquiz-store-XXXXXX").string();
        if (mkdtemp(scratch.data())) {
            const fs::path copy = fs::path(scratch) / "store.db";
            bool read = fs::copy_file(path_, copy, ec) && fs::copy_file(path_ + "-wal", copy.string() + "-wal", ec) &&
                        ReadAll(Uri(copy.string()), values_);
            fs::remove_all(scratch, ec);
            if (read) return true;
        }
        return false;   // better no progress read than half of it: the caller plays in memory
    }
    return ReadAll(uri + "?immutable=1", values_);
}

SettingsStore::~SettingsStore() {
    // A last try for what a full disk held back; whatever still does not fit is lost with the run.
    if (db_ && Unsaved()) Flush();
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
    bool fresh = false;
    if (!OpenDatabase(fresh)) {
        openError_ = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // WAL with FULL sync: a write that returned survives a crash of the game and a loss of power.
    // Where the file system cannot share memory between connections (a browser's), SQLite keeps
    // its rollback journal instead, which FULL sync makes just as durable.
#ifndef __EMSCRIPTEN__
    if (!Exec("PRAGMA journal_mode=WAL") && !Exec("PRAGMA journal_mode=DELETE")) return false;
    if (!Exec("PRAGMA synchronous=FULL")) return false;
#else
    // In the browser the file lives in memory and reaches IndexedDB only whole, copied after a
    // write has returned (save_folder::Sync): a journal file and syncs protect nothing there,
    // and each of their calls is one from the game's worker to the page's thread. The journal
    // stays in memory for a rollback, and the page's one connection keeps its lock.
    if (!Exec("PRAGMA locking_mode=EXCLUSIVE") || !Exec("PRAGMA journal_mode=MEMORY") || !Exec("PRAGMA synchronous=OFF")) return false;
#endif
    if (!Exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)")) return false;
    // SQLite syncs a new WAL's folder but never a new database file's: after a power cut the
    // first commits could sit in a WAL whose database has no name on the disk. A new store is
    // written through to its own file and its folder synced before anything is stored in it.
    if (fresh) {
        Exec("PRAGMA wal_checkpoint(FULL)");
        if (inMemory_ && !WriteOut()) return false;
        SyncFolder(fs::path(path_).parent_path());
    }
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

bool SettingsStore::OpenDatabase(bool& fresh) {
    inMemory_ = false;
    fresh = false;
    if (path_ == ":memory:") return sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
#ifdef __EMSCRIPTEN_PTHREADS__
    // In the browser's worker every file call of SQLite's (a few dozen in an open: locks, seeks,
    // reads of each page) is one to the page's thread, where the file system is, and waits for
    // it. The file lives in memory there anyway and reaches IndexedDB only whole: the database
    // is a copy in the worker's memory, read in one call and written out whole after each write.
    std::string bytes;
    const WholeFile read = ReadWholeFile(path_, bytes);
    if (read != WholeFile::Read && read != WholeFile::Missing) return false;
    fresh = read == WholeFile::Missing;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) return false;
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(bytes.empty() ? 1 : bytes.size()));
    if (!image) return false;
    std::memcpy(image, bytes.data(), bytes.size());
    // SQLite owns the copy from here, and frees it even when it refuses it.
    if (sqlite3_deserialize(db_, "main", image, static_cast<sqlite3_int64>(bytes.size()), static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK)
        return false;
    inMemory_ = true;
    return true;
#else
    std::error_code missing;
    fresh = !fs::exists(path_, missing);
    return sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
#endif
}

bool SettingsStore::WriteOut() {
    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(db_, "main", &size, 0);
    if (!image && size != 0) return false;
    const bool written = WriteWholeFile(path_, image, static_cast<std::size_t>(size));
    sqlite3_free(image);
    return written;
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
    return rc == SQLITE_DONE;
}

void SettingsStore::CannotSave(const std::string& why) {
    failed_ = true;
    // Reported once a spell of failures, with its cause, not with the clean-up's message.
    if (!failing_) Report("cannot keep the progress right now (" + why + "); it is held in memory and written as soon as it can be");
    failing_ = true;
    if (onCannotSave && !told_) {
        told_ = true;
        onCannotSave();
    }
}

bool SettingsStore::Flush() {
    if (!Unsaved()) return true;
    if (!db_) {
        CannotSave("the store cannot be written");
        return false;
    }
    // Everything not yet in the file goes out in one transaction, in the order that matters
    // (a reset, then what followed it), so a completion held over from a full disk reaches the
    // file whole or not at all, with the counts it was made with.
    if (!Exec("BEGIN IMMEDIATE")) {
        CannotSave(sqlite3_errmsg(db_));
        return false;
    }
    bool ok = !clearPending_ || Exec("DELETE FROM settings");
    for (auto it = unsaved_.begin(); ok && it != unsaved_.end(); ++it) {
        sqlite3_stmt* s = it->second ? upsert_ : remove_;
        sqlite3_bind_text(s, 1, it->first.c_str(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
        if (it->second) sqlite3_bind_int(s, 2, *it->second);
        ok = Step(s);
    }
    if (ok) ok = Exec("COMMIT");
    if (!ok) {
        const std::string why = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
        CannotSave(why);
        return false;
    }
    // The copy in memory has the changes and the file not yet: they stay unsaved, and the next
    // write makes them again (each is an upsert, a removal or the clearing, the same twice).
    if (inMemory_ && !WriteOut()) {
        CannotSave("cannot write " + path_);
        return false;
    }
    unsaved_.clear();
    clearPending_ = false;
    if (failing_) Report("the progress held in memory is written");
    failing_ = false;
    if (afterWrite) afterWrite();
    return true;
}

bool SettingsStore::Retry() { return Flush(); }

bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

int SettingsStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void SettingsStore::SetInt(const std::string& key, int value) {
    values_[key] = value;
    unsaved_[key] = value;
    if (transactionDepth_ == 0) Flush();
}

void SettingsStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    unsaved_[key] = std::nullopt;
    if (transactionDepth_ == 0) Flush();
}

void SettingsStore::DeleteAll() {
    values_.clear();
    unsaved_.clear();
    clearPending_ = true;
    if (transactionDepth_ == 0) Flush();
}

void SettingsStore::Transaction(const std::function<void()>& writes) {
    ++transactionDepth_;
    writes();
    --transactionDepth_;
    if (transactionDepth_ == 0) Flush();
}

StoreLock::StoreLock(const std::string& path) : path_(path) { Again(); }

StoreLock::~StoreLock() {
    if (fd_ >= 0) close(fd_);
}

void StoreLock::Again() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    busy_ = false;
#ifndef __EMSCRIPTEN__
    if (path_.empty() || path_ == ":memory:") return;
    // flock, not fcntl: SQLite's own locks are fcntl locks, which this one neither meets nor
    // releases when the descriptor closes. A file that cannot be opened (a folder that does not
    // exist yet) is locked once the store has made it.
    fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) busy_ = true;
#endif
}
