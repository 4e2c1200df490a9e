#!/usr/bin/env bash
# Builds the game for web browsers into build-web/site (index.html, index.js, index.wasm,
# index.data, the manifest, the icons and the service worker, each with a .gz and a .br copy),
# which any static file server can serve. Installs Emscripten and what the build needs from Debian
# if missing, builds the libraries for the web once (scripts/web-deps.sh, kept in
# build-web-deps), draws the sprites, sounds and app icons with a host build of the art tools,
# cuts the fonts to the glyphs that the texts use and makes the sprites compact, compiles the
# game with Emscripten, then finishes the site (web/finish_site.py).
#
#   scripts/web-build.sh            then:  python3 web/serve.py --directory build-web/site
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-web"
deps="${PICQUIZ_WEB_DEPS:-$root/build-web-deps}"
PICQUIZ_FONTS=/usr/share/fonts/truetype/dejavu
jobs="${PICQUIZ_JOBS:-$(nproc)}"

# The host side first: the art tools need the desktop libraries and the fonts.
"$root/scripts/setup.sh"

# Recommends would bring a second Node.js and documentation; the compiler needs neither.
"$root/scripts/install-missing.sh" --no-recommends emscripten ninja-build tcl dpkg-dev fonts-dejavu-core \
    brotli pngquant python3-fonttools
# Emscripten's tools find acorn through Node's search path, where Debian puts it.
export NODE_PATH=/usr/share/nodejs

t0=$SECONDS
"$root/scripts/web-deps.sh" "$deps"
t1=$SECONDS

echo "web-build: drawing the assets with the host's art tools"
# The page ships the sprites at the design's density only: the larger ones would treble what a
# first start downloads (the pictures at 2x alone are 2.3 MB more with brotli). A list given
# also leaves out the pictures' half-size copies that the desktop's level grid reads.
cmake -S "$root" -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DPICQUIZ_TESTS=OFF -DPICQUIZ_ART_DENSITIES=1 > /dev/null
cmake --build "$out/host" -j"$jobs" --target picquiz_data picquiz_art picquiz_art_tool > "$out/host-build.log" 2>&1 ||
    { tail -n 40 "$out/host-build.log"; exit 1; }
t2=$SECONDS

# What the page downloads, made small: the sprites in 8-bit palettes where that is invisible
# (pngquant leaves a sprite that it cannot keep at that quality as it is), and the fonts with
# only the glyphs that the texts can show. Redone only when the assets changed, so that an
# unchanged build does not link the page again.
assets="$out/assets"
fonts="$out/fonts"
stamp="$out/assets.stamp"
if [ ! -e "$stamp" ] || [ -n "$(find "$out/host/assets" "$root/assets" "$root/web/cut_fonts.py" -newer "$stamp" -print -quit)" ]; then
    echo "web-build: compact sprites, fonts cut to the glyphs of the texts"
    rm -rf "$assets" "$fonts"
    cp -r "$out/host/assets" "$assets"
    find "$assets/sprites/pictures" "$assets/sprites/icons" -name '*.png' -print0 |
        xargs -0 -P 6 -n 8 pngquant --quality=80-100 --speed 1 --strip --skip-if-larger --force --ext .png || true
    /usr/bin/python3 "$root/web/cut_fonts.py" "$fonts" "$PICQUIZ_FONTS/DejaVuSans.ttf" "$PICQUIZ_FONTS/DejaVuSans-Bold.ttf"
    touch "$stamp"
fi
mkdir -p "$out/site/icons"
"$out/host/art_tool" app-icons --out "$out/site/icons" --icons "$root/web/app-icons.json" \
    --style "$root/assets/art/style.json" > /dev/null
t2=$SECONDS

echo "web-build: compiling the game with Emscripten"
emcmake cmake -S "$root/web" -B "$out/game" -G Ninja \
    -DPICQUIZ_WEB_PREFIX="$deps/prefix" \
    -DPICQUIZ_WEB_ASSETS="$assets" \
    -DPICQUIZ_WEB_FONTS="$fonts" \
    -DPICQUIZ_WEB_SITE="$out/site" > "$out/game-configure.log" 2>&1 ||
    { tail -n 40 "$out/game-configure.log"; exit 1; }
cmake --build "$out/game" -j"$jobs" > "$out/game-build.log" 2>&1 || { grep -E "error|Error" "$out/game-build.log" | head -n 40; exit 1; }
python3 "$root/web/finish_site.py" "$out/site"
t3=$SECONDS

total=0
compressed=0
for f in index.html index.js index.wasm index.data; do
    size=$(stat -c %s "$out/site/$f")
    br=$(stat -c %s "$out/site/$f.br")
    total=$((total + size))
    compressed=$((compressed + br))
    printf 'web-build: %-10s %8d KiB, %8d KiB with brotli\n' "$f" $((size / 1024)) $((br / 1024))
done
mib() { awk -v t="$1" 'BEGIN { printf "%.1f", t / 1048576 }'; }
echo "web-build: the first start downloads $((total / 1024)) KiB ($(mib $total) MiB), $((compressed / 1024)) KiB ($(mib $compressed) MiB) with brotli"
echo "web-build: libraries $((t1 - t0)) s, assets $((t2 - t1)) s, game $((t3 - t2)) s; the page is in $out/site"
