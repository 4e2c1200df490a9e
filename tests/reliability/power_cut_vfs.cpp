// The power-cut file layer: a wrapper round the default (unix) one that models each file's
// synced and unsynced contents.
#include "reliability/power_cut_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <vector>

namespace reliability {

namespace {

// When truncate is set, bytes stays empty and offset is the size to cut or grow the file to;
// otherwise bytes belongs at offset.
struct Pending {
    bool truncate;
    sqlite3_int64 offset;   // or the new size
    std::string bytes;
};

// Keyed by path in State, not by open handle, so unsynced changes outlive the handle that made
// them and are still there for Restore once the connections are closed.
struct Model {
    bool durable = false;          // the file exists on the disk (it was there, or was synced)
    std::string synced;            // its contents at the last sync
    std::vector<Pending> pending;  // since then, in order
};

// The SQLite callbacks are plain functions, so they share this one record for the whole process. A
// second PowerCutVfs made while one is in use would clear the first one's files and counters.
struct State {
    std::mutex lock;
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs shim{};
    std::map<std::string, Model> files;
    long operations = 0, cutAt = 0;
    bool cut = false, full = false;
} state;

// The head of a block that SQLite allocates: this struct, then the real layer's own file object.
// base must stay the first member, because Of casts SQLite's pointer straight to File.
struct File {
    sqlite3_file base;
    std::string* name;   // owned; null for a file the model does not follow
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes between the old end and the write become zero: 3 bytes at offset 6 of a 4-byte image grow
// it to 9, with bytes 4 and 5 zero.
void Apply(std::string& image, const Pending& p) {
    if (p.truncate) {
        image.resize(static_cast<std::size_t>(p.offset));
        return;
    }
    const auto end = static_cast<std::size_t>(p.offset) + p.bytes.size();
    if (image.size() < end) image.resize(end, '\0');
    std::memcpy(image.data() + p.offset, p.bytes.data(), p.bytes.size());
}

// One more write or sync; false when the power is (or has just gone) off.
bool Count() {
    if (state.cut) return false;
    ++state.operations;
    // The operation that reaches the limit is itself lost: with cutAt 3, two succeed and the third
    // returns false. After that the count stays at 3, as the check above returns first. Callers
    // hold state.lock.
    if (state.cutAt > 0 && state.operations >= state.cutAt) state.cut = true;
    return !state.cut;
}

File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

// Frees the handle's copy of the path but leaves the Model alone, since closing a file does not
// sync it.
int Close(sqlite3_file* f) {
    File* file = Of(f);
    const int rc = file->real()->pMethods ? file->real()->pMethods->xClose(file->real()) : SQLITE_OK;
    delete file->name;
    file->name = nullptr;
    return rc;
}
// Reads come from the real file, which has the unsynced writes too, so the running game sees its
// own changes as it would through the system's cache.
int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return Of(f)->real()->pMethods->xRead(Of(f)->real(), out, n, at); }
int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    File* file = Of(f);
    {
        std::lock_guard<std::mutex> g(state.lock);
        if (file->name) {
            // Tested before Count, so a write refused for lack of space is neither counted nor
            // recorded as pending.
            if (state.full) return SQLITE_FULL;
            // The write on which the power goes returns before it is recorded, so Restore can land
            // no part of it.
            if (!Count()) return SQLITE_IOERR_WRITE;
            state.files[*file->name].pending.push_back({false, at, std::string(static_cast<const char*>(data), static_cast<std::size_t>(n))});
        }
    }
    return file->real()->pMethods->xWrite(file->real(), data, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    File* file = Of(f);
    {
        std::lock_guard<std::mutex> g(state.lock);
        if (file->name) {
            if (!Count()) return SQLITE_IOERR_TRUNCATE;
            state.files[*file->name].pending.push_back({true, size, {}});
        }
    }
    return file->real()->pMethods->xTruncate(file->real(), size);
}
int Sync(sqlite3_file* f, int flags) {
    File* file = Of(f);
    std::lock_guard<std::mutex> g(state.lock);
    // A sync that meets the cut leaves its changes pending, so they may land in part. Files that
    // are not followed are synced without being counted.
    if (file->name && !Count()) return SQLITE_IOERR_FSYNC;
    const int rc = file->real()->pMethods->xSync(file->real(), flags);
    if (rc == SQLITE_OK && file->name) {
        Model& m = state.files[*file->name];
        // Replayed in the order they were made, so that where writes overlap the later one wins.
        for (const Pending& p : m.pending) Apply(m.synced, p);
        m.pending.clear();
        m.durable = true;
    }
    return rc;
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Of(f)->real()->pMethods->xFileSize(Of(f)->real(), size); }
int Lock(sqlite3_file* f, int level) { return Of(f)->real()->pMethods->xLock(Of(f)->real(), level); }
int Unlock(sqlite3_file* f, int level) { return Of(f)->real()->pMethods->xUnlock(Of(f)->real(), level); }
int CheckReserved(sqlite3_file* f, int* out) { return Of(f)->real()->pMethods->xCheckReservedLock(Of(f)->real(), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Of(f)->real()->pMethods->xFileControl(Of(f)->real(), op, arg); }
int SectorSize(sqlite3_file* f) { return Of(f)->real()->pMethods->xSectorSize(Of(f)->real()); }
int Characteristics(sqlite3_file* f) { return Of(f)->real()->pMethods->xDeviceCharacteristics(Of(f)->real()); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Of(f)->real()->pMethods->xShmMap(Of(f)->real(), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Of(f)->real()->pMethods->xShmLock(Of(f)->real(), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Of(f)->real()->pMethods->xShmBarrier(Of(f)->real()); }
int ShmUnmap(sqlite3_file* f, int remove) { return Of(f)->real()->pMethods->xShmUnmap(Of(f)->real(), remove); }

// Version 2: shared memory for the WAL, but no memory-mapped reads around the model.
const sqlite3_io_methods kMethods = {2,        Close,     Read,        Write,      Truncate,    Sync,     FileSize, Lock,
                                     Unlock,   CheckReserved, FileControl, SectorSize, Characteristics, ShmMap, ShmLock, ShmBarrier,
                                     ShmUnmap, nullptr,   nullptr};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = Of(f);
    file->name = nullptr;
    // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the real
    // open has succeeded.
    file->base.pMethods = nullptr;
    // Only the database, its WAL and its rollback journal are modelled; other files, such as
    // temporary ones, pass through uncounted.
    const bool followed = name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL));
    std::string path = name ? name : "";
    if (followed) {
        std::lock_guard<std::mutex> g(state.lock);
        // A path already known keeps its model: reading the file again on a second open would take
        // unsynced writes for synced ones.
        if (!state.files.count(path)) {
            Model m;
            std::error_code ec;
            // Must come before xOpen, which may create the file: a new file would then look as if
            // it had been on the disk all along.
            if (std::filesystem::exists(path, ec)) {
                m.durable = true;   // on the disk before this layer saw it
                m.synced = ReadFile(path);
            }
            state.files[path] = m;
        }
    }
    const int rc = state.real->xOpen(state.real, name, file->real(), flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    file->base.pMethods = &kMethods;
    if (followed) file->name = new std::string(path);
    return SQLITE_OK;
}

// Not counted as an operation, so the cut never falls on a removal, but after the cut a removal
// fails. With the model erased, Restore does not bring the file back.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    {
        std::lock_guard<std::mutex> g(state.lock);
        if (state.cut) return SQLITE_IOERR_DELETE;
        state.files.erase(name);   // a removal is taken as lasting at once
    }
    return state.real->xDelete(state.real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return state.real->xAccess(state.real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return state.real->xFullPathname(state.real, name, n, out); }
void* DlOpen(sqlite3_vfs*, const char* name) { return state.real->xDlOpen(state.real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { state.real->xDlError(state.real, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* s))(void) { return state.real->xDlSym(state.real, h, s); }
void DlClose(sqlite3_vfs*, void* h) { state.real->xDlClose(state.real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return state.real->xRandomness(state.real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return state.real->xSleep(state.real, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return state.real->xCurrentTime(state.real, out); }
int LastError(sqlite3_vfs*, int n, char* out) { return state.real->xGetLastError ? state.real->xGetLastError(state.real, n, out) : 0; }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return state.real->xCurrentTimeInt64(state.real, out); }

}  // namespace

PowerCutVfs::PowerCutVfs() {
    sqlite3_initialize();
    std::lock_guard<std::mutex> g(state.lock);
    // Asked for by name, not as the current default, so that the shim never wraps itself.
    state.real = sqlite3_vfs_find("unix");
    state.files.clear();
    state.operations = state.cutAt = 0;
    state.cut = state.full = false;
    sqlite3_vfs& v = state.shim;
    v = {};
    v.iVersion = 2;
    // Room for both objects in one block, as File::real() expects.
    v.szOsFile = static_cast<int>(sizeof(File)) + state.real->szOsFile;
    v.mxPathname = state.real->mxPathname;
    v.zName = "picquiz-power-cut";
    v.xOpen = Open;
    v.xDelete = Delete;
    v.xAccess = Access;
    v.xFullPathname = FullPathname;
    v.xDlOpen = DlOpen;
    v.xDlError = DlError;
    v.xDlSym = DlSym;
    v.xDlClose = DlClose;
    v.xRandomness = Randomness;
    v.xSleep = Sleep;
    v.xCurrentTime = CurrentTime;
    v.xGetLastError = LastError;
    v.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 1 makes it the default, so connections opened from here on without naming a layer go
    // through the model.
    sqlite3_vfs_register(&v, 1);
}

PowerCutVfs::~PowerCutVfs() {
    sqlite3_vfs_unregister(&state.shim);
    sqlite3_vfs_register(state.real, 1);
}

void PowerCutVfs::CutAt(long operation) {
    std::lock_guard<std::mutex> g(state.lock);
    // Count compares with >=, so a limit already passed cuts at the next operation.
    state.cutAt = operation;
}
bool PowerCutVfs::Cut() const { return state.cut; }
long PowerCutVfs::Operations() const { return state.operations; }
void PowerCutVfs::SetFull(bool full) {
    std::lock_guard<std::mutex> g(state.lock);
    // Only writes to followed files are refused; truncates and syncs still go through.
    state.full = full;
}

void PowerCutVfs::Restore(std::uint64_t seed) {
    std::lock_guard<std::mutex> g(state.lock);
    std::mt19937_64 random(seed);
    // The map is walked in path order, so the same seed and the same changes give the same draws.
    for (const auto& [path, m] : state.files) {
        std::error_code ec;
        std::filesystem::remove(path + "-shm", ec);
        if (!m.durable) {
            std::filesystem::remove(path, ec);   // made and never synced: its name never reached the disk
            continue;
        }
        std::string image = m.synced;
        for (const Pending& p : m.pending) {
            if (p.truncate) {
                if (random() % 2) Apply(image, p);
                continue;
            }
            // Each sector of an unsynced write landed, or did not.
            for (std::size_t at = 0; at < p.bytes.size(); at += 512)
                if (random() % 2) Apply(image, {false, p.offset + static_cast<sqlite3_int64>(at), p.bytes.substr(at, 512)});
        }
        // Replaces the real file, which holds every write made before the cut, synced or not.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << image;
    }
    // With the models gone, the next open takes the restored files as synced, and writes work
    // again with no cut set.
    state.files.clear();
    state.cut = false;
    state.cutAt = 0;
    state.operations = 0;
}

}  // namespace reliability
