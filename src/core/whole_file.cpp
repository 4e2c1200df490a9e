// Whole-file reads, natively a plain read; in the browser's worker one call to the page's thread.
#include "core/whole_file.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>

#ifdef __EMSCRIPTEN_PTHREADS__
#include <emscripten/threading.h>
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

std::size_t KeepFolderInMemory(const std::string& folder) {
    std::map<std::string, std::string> files;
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

const char* WholeFileProblem(WholeFile result) {
    switch (result) {
        case WholeFile::Read: return "read";
        case WholeFile::Missing: return "no such file";
        case WholeFile::NotAFile: return "not a regular file";
        case WholeFile::Unreadable: return "cannot be read";
    }
    return "cannot be read";
}
