// picquiz_playthrough: prints the headless driver's script that plays all 64 levels from a fresh
// store (bench/run.sh feeds it to the game to measure the whole process).
//
//   picquiz_playthrough LEVELS_JSON [call|press]
#include <cstdio>
#include <exception>
#include <string>

#include "bench_support.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: picquiz_playthrough LEVELS_JSON [call|press]\n");
        return 2;
    }
    const std::string command = argc == 3 ? argv[2] : "call";
    if (command != "call" && command != "press") {
        std::fprintf(stderr, "picquiz_playthrough: keys are typed by call or press, not %s\n", command.c_str());
        return 2;
    }
    try {
        for (const auto& line : bench::PlayThrough(argv[1], command)) std::printf("%s\n", line.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picquiz_playthrough: %s\n", e.what());
        return 1;
    }
    return 0;
}
