// What the fuzz targets share: a scratch file for inputs that the game reads from disk, and
// the built assets that a game start needs.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// The built assets folder (PICQUIZ_FUZZ_ASSETS overrides the one the build made).
inline std::string Assets() {
    const char* over = std::getenv("PICQUIZ_FUZZ_ASSETS");
    return over && *over ? over : PICQUIZ_ASSETS_DIR;
}

// One file per process, rewritten for every input: the loaders under test read paths.
inline std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
    static const std::string dir = [] {
        char templ[] = "/tmp/picquiz-fuzz-XXXXXX";
        const char* made = mkdtemp(templ);
        return std::string(made ? made : "/tmp");
    }();
    const std::string path = dir + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// A folder that is the built assets (each entry linked) with a scene folder of its own, where a
// fuzzed scene file can sit beside the game's parts and include them, or itself.
inline std::string ScratchAssets() {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(WriteInput("unused", nullptr, 0)).parent_path() / "assets";
    std::error_code ec;
    fs::create_directories(root / "scene", ec);
    for (const auto& e : fs::directory_iterator(Assets(), ec))
        if (e.path().filename() != "scene") fs::create_symlink(e.path(), root / e.path().filename(), ec);
    for (const auto& e : fs::directory_iterator(fs::path(Assets()) / "scene", ec))
        fs::create_symlink(e.path(), root / "scene" / e.path().filename(), ec);
    return root.string();
}

}  // namespace fuzz
