// What the fuzz targets share: a scratch file for inputs that the game reads from disk, and
// the built assets that a game start needs.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace fuzz
