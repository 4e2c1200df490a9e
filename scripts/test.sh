#!/usr/bin/env bash
# Builds the game and its tests with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test; then builds the web page and plays it in a real browser.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --test
build="$root/build-test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPICQUIZ_SANITIZE=ON > /dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_AUDIODRIVER=dummy
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# The fuzzers: clang's libFuzzer on the scene, the catalogue, the texts, the configuration and
# the driver's scripts, a bounded time each.
fuzz="$root/build-fuzz"
# Optimised a little (-O1, asserts kept): the unoptimised build ran the scene fuzzer five times
# slower, too slow to reach the scene loops in its time.
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DPICQUIZ_SANITIZE=ON -DPICQUIZ_FUZZ=ON -DPICQUIZ_TESTS=OFF -DPICQUIZ_ART_TESTS=OFF > /dev/null
cmake --build "$fuzz" -j"$(nproc)" --target picquiz_fuzzers
ctest --test-dir "$fuzz/fuzz" --output-on-failure -j5
# The same game built for the web and played in Chromium.
"$root/scripts/web-test.sh"
