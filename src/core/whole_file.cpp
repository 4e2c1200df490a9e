// Whole-file reads and writes, natively plain ones; in the browser's worker one call to the page's thread.
#include "core/whole_file.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>

#ifdef __EMSCRIPTEN_PTHREADS__
#include <emscripten/em_asm.h>
#include <emscripten/threading.h>

#include <cstdint>
#include <cstring>
#endif

namespace fs = std::filesystem;

namespace {

WholeFile ReadHere(const std::string& file, std::string& out) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (!fs::exists(status)) return WholeFile::Missing;
    if (!fs::is_regular_file(status)) return WholeFile::NotAFile;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return WholeFile::Unreadable;
    // Sized from the file itself, and read on to its end in case it grew meanwhile.
    const auto size = fs::file_size(file, ec);
    std::string bytes(ec ? 0 : static_cast<std::size_t>(size), '\0');
    std::size_t have = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    bytes.resize(have);
    char more[4096];
    for (std::size_t n; (n = std::fread(more, 1, sizeof more, f)) > 0;) bytes.append(more, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return WholeFile::Unreadable;
    out = std::move(bytes);
    return WholeFile::Read;
}

#ifdef __EMSCRIPTEN_PTHREADS__
void RunWork(int work) { (*reinterpret_cast<const std::function<void()>*>(work))(); }
#endif

// Runs `work` where the file system is: here, or in the browser's worker on the page's thread,
// which reads with its own file system calls straight into memory that both threads share, the
// worker waiting once for all of it instead of once for each piece.
void WithFiles(const std::function<void()>& work) {
#ifdef __EMSCRIPTEN_PTHREADS__
    if (!emscripten_is_main_runtime_thread()) {
        emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VI, &RunWork, reinterpret_cast<int>(&work));
        return;
    }
#endif
    work();
}

// The files of the folders kept in memory, by their normal path.
struct Kept {
    std::mutex lock;
    std::map<std::string, std::string> files;
    std::atomic<bool> any{false};
};

Kept& KeptFiles() {
    static Kept kept;
    return kept;
}

std::string Normal(const std::string& file) { return fs::path(file).lexically_normal().generic_string(); }

// The kept copy's first `n` bytes (all of them with npos); false when the file was not kept.
bool FromMemory(const std::string& file, std::size_t n, std::string& out) {
    Kept& kept = KeptFiles();
    if (!kept.any.load()) return false;
    std::lock_guard<std::mutex> hold(kept.lock);
    const auto it = kept.files.find(Normal(file));
    if (it == kept.files.end()) return false;
    out = it->second.substr(0, n);
    return true;
}

}  // namespace

WholeFile ReadWholeFile(const std::string& file, std::string& out) {
    out.clear();
    if (FromMemory(file, std::string::npos, out)) return WholeFile::Read;
    WholeFile result = WholeFile::Unreadable;
    WithFiles([&] { result = ReadHere(file, out); });
    return result;
}

WholeFile ReadFileStart(const std::string& file, std::size_t n, std::string& out) {
    out.clear();
    if (FromMemory(file, n, out)) return WholeFile::Read;
    WholeFile result = WholeFile::Unreadable;
    WithFiles([&] {
        std::error_code ec;
        const auto status = fs::status(file, ec);
        if (!fs::exists(status)) result = WholeFile::Missing;
        else if (!fs::is_regular_file(status)) result = WholeFile::NotAFile;
        else if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
            std::string bytes(n, '\0');
            bytes.resize(std::fread(bytes.data(), 1, n, f));
            result = std::ferror(f) ? WholeFile::Unreadable : WholeFile::Read;
            std::fclose(f);
            if (result == WholeFile::Read) out = std::move(bytes);
        }
    });
    return result;
}

bool WriteWholeFile(const std::string& file, const void* bytes, std::size_t size) {
    bool written = false;
    // Written beside the file and then renamed over it, so that a write cut short leaves the
    // old file whole rather than a truncated one.
    WithFiles([&] {
        const std::string part = file + ".part";
        std::FILE* f = std::fopen(part.c_str(), "wb");
        if (!f) return;
        written = (size == 0 || std::fwrite(bytes, 1, size, f) == size);
        written = std::fclose(f) == 0 && written;
        written = written && std::rename(part.c_str(), file.c_str()) == 0;
        if (!written) std::remove(part.c_str());
    });
    return written;
}

#ifdef __EMSCRIPTEN_PTHREADS__
namespace {

// The page's thread packs every regular file under `folder` into `into` (room for `room` bytes)
// as records of a little-endian u32 path length, the UTF-8 path, a u32 size and the bytes, with
// JavaScript and the file system's own reads alone: running the game's code there would have
// the page compile it first, on its first call, while the page loads. Returns the bytes that the
// records take (none written when they do not fit), or -1 when the folder cannot be read.
int PackOnPage(const std::string& folder, char* into, int room) {
    return MAIN_THREAD_EM_ASM_INT({
        // No comma outside brackets here: the macro would split the code at it.
        var top = UTF8ToString($0);
        var into = $1;
        var room = $2;
        var files = [];
        try {
            var walk = function(dir) {
                FS.readdir(dir).forEach(function(name) {
                    if (name === '.' || name === '..') return;
                    var path = dir + '/' + name;
                    var mode = FS.lstat(path).mode;
                    if (FS.isDir(mode)) walk(path);
                    else if (FS.isFile(mode)) files.push(path);
                });
            };
            walk(top);
        } catch (e) {
            return -1;
        }
        var need = 0;
        var sizes = files.map(function(path) {
            var size = FS.stat(path).size;
            need += 8 + lengthBytesUTF8(path) + size;
            return size;
        });
        if (need > room) return need;
        var u32 = function(at, value) {
            HEAPU8[at] = value & 255;
            HEAPU8[at + 1] = (value >>> 8) & 255;
            HEAPU8[at + 2] = (value >>> 16) & 255;
            HEAPU8[at + 3] = (value >>> 24) & 255;
        };
        var at = into;
        for (var i = 0; i < files.length; i++) {
            var pathBytes = lengthBytesUTF8(files[i]);
            u32(at, pathBytes);
            stringToUTF8(files[i], at + 4, pathBytes + 1);
            at += 4 + pathBytes;
            u32(at, sizes[i]);
            var stream = FS.open(files[i], 'r');
            try {
                if (FS.read(stream, HEAP8, at + 4, sizes[i], 0) !== sizes[i]) return -1;
            } finally {
                FS.close(stream);
            }
            at += 4 + sizes[i];
        }
        return need;
    }, folder.c_str(), into, room);
}

std::uint32_t U32At(const char* at) {
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The packed folder's files, read on the page's thread without the game's code; false when the
// page could not read it (the caller then walks the folder itself).
bool FolderFromPage(const std::string& folder, std::map<std::string, std::string>& files) {
    if (emscripten_is_main_runtime_thread()) return false;
    const int need = PackOnPage(folder, nullptr, 0);
    if (need < 0) return false;
    // One more byte: stringToUTF8 ends each path with a zero, which the next record overwrites.
    std::string packed(static_cast<std::size_t>(need) + 1, '\0');
    if (PackOnPage(folder, packed.data(), need + 1) != need) return false;
    for (std::size_t at = 0; at + 8 <= static_cast<std::size_t>(need);) {
        const std::size_t pathBytes = U32At(&packed[at]);
        std::string path = packed.substr(at + 4, pathBytes);
        at += 4 + pathBytes;
        const std::size_t size = U32At(&packed[at]);
        files.emplace(Normal(path), packed.substr(at + 4, size));
        at += 4 + size;
    }
    return true;
}

}  // namespace
#endif

std::size_t KeepFolderInMemory(const std::string& folder) {
    std::map<std::string, std::string> files;
#ifdef __EMSCRIPTEN_PTHREADS__
    if (!FolderFromPage(folder, files))
#endif
    WithFiles([&] {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::string bytes;
            if (it->is_regular_file(ec) && ReadHere(it->path().string(), bytes) == WholeFile::Read)
                files.emplace(Normal(it->path().string()), std::move(bytes));
        }
    });
    Kept& kept = KeptFiles();
    std::lock_guard<std::mutex> hold(kept.lock);
    const std::size_t n = files.size();
    kept.files.merge(files);
    kept.any.store(!kept.files.empty());
    return n;
}

bool KeptInMemory(const std::string& file) {
    Kept& kept = KeptFiles();
    if (!kept.any.load()) return false;
    std::lock_guard<std::mutex> hold(kept.lock);
    return kept.files.count(Normal(file)) > 0;
}

const char* WholeFileProblem(WholeFile result) {
    switch (result) {
        case WholeFile::Read: return "read";
        case WholeFile::Missing: return "no such file";
        case WholeFile::NotAFile: return "not a regular file";
        case WholeFile::Unreadable: return "cannot be read";
    }
    return "cannot be read";
}
