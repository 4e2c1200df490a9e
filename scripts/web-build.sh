#!/usr/bin/env bash
# Builds the game for web browsers into build-web/site (index.html, index.js, index.wasm,
# index.data), which any static file server can serve. Installs Emscripten and what the build
# needs from Debian if missing, builds the libraries for the web once (scripts/web-deps.sh, kept
# in build-web-deps), draws the sprites and sounds with a host build of the art tools, then
# compiles the game with Emscripten.
#
#   scripts/web-build.sh            then, for example:  python3 -m http.server -d build-web/site
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-web"
deps="${PICQUIZ_WEB_DEPS:-$root/build-web-deps}"

# The host side first: the art tools need the desktop libraries and the fonts.
"$root/scripts/setup.sh"

# Recommends would bring a second Node.js and documentation; the compiler needs neither.
"$root/scripts/install-missing.sh" --no-recommends emscripten ninja-build tcl dpkg-dev fonts-dejavu-core
# Emscripten's tools find acorn through Node's search path, where Debian puts it.
export NODE_PATH=/usr/share/nodejs

t0=$SECONDS
"$root/scripts/web-deps.sh" "$deps"
t1=$SECONDS

echo "web-build: drawing the assets with the host's art tools"
cmake -S "$root" -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DPICQUIZ_TESTS=OFF > /dev/null
cmake --build "$out/host" -j"$(nproc)" --target picquiz_data picquiz_art > "$out/host-build.log" 2>&1 ||
    { tail -n 40 "$out/host-build.log"; exit 1; }
t2=$SECONDS

echo "web-build: compiling the game with Emscripten"
emcmake cmake -S "$root/web" -B "$out/game" -G Ninja \
    -DPICQUIZ_WEB_PREFIX="$deps/prefix" \
    -DPICQUIZ_WEB_ASSETS="$out/host/assets" \
    -DPICQUIZ_WEB_SITE="$out/site" > "$out/game-configure.log" 2>&1 ||
    { tail -n 40 "$out/game-configure.log"; exit 1; }
cmake --build "$out/game" -j"$(nproc)" > "$out/game-build.log" 2>&1 || { grep -E "error|Error" "$out/game-build.log" | head -n 40; exit 1; }
t3=$SECONDS

total=0
for f in index.html index.js index.wasm index.data; do
    size=$(stat -c %s "$out/site/$f")
    total=$((total + size))
    printf 'web-build: %-10s %8d KiB\n' "$f" $((size / 1024))
done
echo "web-build: the page downloads $((total / 1024)) KiB ($(awk -v t="$total" 'BEGIN { printf "%.1f", t / 1048576 }') MiB) uncompressed"
echo "web-build: libraries $((t1 - t0)) s, assets $((t2 - t1)) s, game $((t3 - t2)) s; the page is in $out/site"
