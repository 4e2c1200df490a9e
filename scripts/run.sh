#!/usr/bin/env bash
# Builds the game (Release) and starts it in a window. Extra arguments go to the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DPICQUIZ_TESTS=OFF > /dev/null
cmake --build "$root/build" -j"$(nproc)" --target picquiz
exec "$root/build/picquiz" "$@"
