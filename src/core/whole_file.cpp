// Whole-file reads, natively a plain read; in the browser's worker one call to the page's thread.
#include "core/whole_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef __EMSCRIPTEN_PTHREADS__
#include <emscripten/threading.h>
#endif

namespace {

WholeFile ReadHere(const std::string& file, std::string& out) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) return WholeFile::Missing;
    if (!std::filesystem::is_regular_file(status)) return WholeFile::NotAFile;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return WholeFile::Unreadable;
    // Sized from the file itself, and read on to its end in case it grew meanwhile.
    const auto size = std::filesystem::file_size(file, ec);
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
struct PageRead {
    const std::string* file;
    std::string* out;
    WholeFile result;
};

void ReadOnPage(int call) {
    auto* r = reinterpret_cast<PageRead*>(call);
    r->result = ReadHere(*r->file, *r->out);
}
#endif

}  // namespace

WholeFile ReadWholeFile(const std::string& file, std::string& out) {
    out.clear();
#ifdef __EMSCRIPTEN_PTHREADS__
    // The page's thread reads the file with its own file system calls, straight into memory that
    // both threads share, and the worker waits once for it instead of once for each piece.
    if (!emscripten_is_main_runtime_thread()) {
        PageRead r{&file, &out, WholeFile::Unreadable};
        emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VI, &ReadOnPage, reinterpret_cast<int>(&r));
        return r.result;
    }
#endif
    return ReadHere(file, out);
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
