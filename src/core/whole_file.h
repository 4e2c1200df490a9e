// A file read whole, in one piece: what every reader of the game's assets and data starts from.
// In the browser the game runs in a worker and the file system lives on the page's thread, so
// each read there is a call from one thread to the other; a reader that takes a file in small
// pieces (a stream's buffer, a decoder asking for a few bytes at a time) makes hundreds of them,
// one whole read makes one.
#pragma once

#include <cstddef>
#include <string>

enum class WholeFile {
    Read,         // the bytes are in `out`
    Missing,      // no such file
    NotAFile,     // there is something else there (a folder)
    Unreadable,   // it is there but cannot be opened or read to the end
};

// Reads all of `file` into `out` (left empty unless the read succeeds); safe from any thread.
WholeFile ReadWholeFile(const std::string& file, std::string& out);

// Reads the first `n` bytes of `file` (fewer if it is shorter) into `out`, as ReadWholeFile does.
WholeFile ReadFileStart(const std::string& file, std::size_t n, std::string& out);

// Replaces `file` with `size` bytes at `bytes` (made if missing); false when it cannot be
// written whole. Safe from any thread; in the browser's worker one call to the page's thread.
bool WriteWholeFile(const std::string& file, const void* bytes, std::size_t size);

// Reads every file under `folder` (subfolders too) at once, and answers later whole-file reads
// of them from memory; for folders that do not change while the game runs (the browser's copy
// of the assets: one call to the page's thread for all of them). Returns how many were kept.
std::size_t KeepFolderInMemory(const std::string& folder);

// Whether reads of `file` are answered from a folder kept in memory (any spelling of its path).
bool KeptInMemory(const std::string& file);

// What a failed read means, in a few words for a message that names the file.
const char* WholeFileProblem(WholeFile result);
