#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_ttf, SDL2_mixer, FreeType,
# HarfBuzz, libpng, zlib, SQLite) with Emscripten, from Debian's own source packages, into a
# prefix that later builds reuse. Each library is skipped once its stamp is in the prefix.
#
#   scripts/web-deps.sh [PREFIX_PARENT]      (default: build-web-deps)
#
# Emscripten's own ports are frozen in Debian's package and would download their sources, so
# every library comes from `apt-get source` instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="${1:-${PICQUIZ_WEB_DEPS:-$root/build-web-deps}}"
mkdir -p "$deps"
deps="$(cd "$deps" && pwd)"
prefix="$deps/prefix"
src="$deps/src"
work="$deps/build"
jobs="${PICQUIZ_JOBS:-$(nproc)}"
# Bump when a library's options change, so that an old prefix is rebuilt rather than trusted.
recipe=3

# Emscripten's tools load acorn through Node from where Debian installs it.
export NODE_PATH=/usr/share/nodejs
export EM_NODE_JS=/usr/bin/node

if [ -f "$prefix/.complete-$recipe" ]; then
    echo "web-deps: $prefix is ready"
    exit 0
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# Sources: the security archive does not keep every upload's source, so the two libraries that
# it updates most are pinned to versions it serves; the rest take the release's version. A pin
# that disappears falls back to whatever the archive serves now.
sources=(
    "libsdl2" "libsdl2-ttf" "libsdl2-mixer"
    "zlib=1:1.2.13.dfsg-1" "libpng1.6=1.6.39-2+deb12u5"
    "freetype" "harfbuzz" "sqlite3"
)

ensure_deb_src() {
    if apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package: libsdl2'; then return; fi
    # The same mirrors as the binary sources, for source packages only.
    local list=/etc/apt/sources.list.d/picquiz-web-src.sources
    echo "web-deps: adding Debian's source archive ($list)"
    $sudo tee "$list" > /dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update -qq
}

# The unpacked folder of a source package, e.g. "libsdl2-2.26.5+dfsg".
source_dir() {
    local name="${1%%=*}"
    [ -d "$src" ] || return 0
    find "$src" -mindepth 1 -maxdepth 1 -type d -name "$name-[0-9]*" | sort | tail -n 1
}

fetch() {
    local wanted="$1" name="${1%%=*}"
    [ -n "$(source_dir "$wanted")" ] && return
    mkdir -p "$src"
    # _apt cannot write into root's folders; the download then runs as root, which is fine here.
    if ! (cd "$src" && apt-get source -qq "$wanted" > "$src/$name.log" 2>&1); then
        if [ "$wanted" != "$name" ]; then
            echo "web-deps: $wanted is no longer served; taking the archive's current $name"
            (cd "$src" && apt-get source -qq "$name" > "$src/$name.log" 2>&1) || { cat "$src/$name.log"; exit 1; }
        else
            cat "$src/$name.log"
            exit 1
        fi
    fi
    [ -n "$(source_dir "$wanted")" ] || { echo "web-deps: apt-get source $wanted unpacked nothing" >&2; exit 1; }
}

done_stamp() { [ -f "$prefix/.built-$1-$recipe" ]; }
mark() { touch "$prefix/.built-$1-$recipe"; }

# Optimised for size and speed alike; every library is static wasm built for threads, since the
# game runs in a worker beside the page (web/CMakeLists.txt links with -pthread, and every object
# of a threaded build must be compiled for shared memory).
export CFLAGS="-O2 -pthread"
export CXXFLAGS="-O2 -pthread"
cmake_lib() {
    local name="$1" dir="$2"
    shift 2
    rm -rf "$work/$name"
    emcmake cmake -S "$dir" -B "$work/$name" -G Ninja -Wno-dev \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF \
        "$@" > "$work/$name.configure.log" 2>&1 || { tail -n 40 "$work/$name.configure.log"; exit 1; }
    cmake --build "$work/$name" -j"$jobs" > "$work/$name.build.log" 2>&1 || { tail -n 40 "$work/$name.build.log"; exit 1; }
    cmake --install "$work/$name" > "$work/$name.install.log" 2>&1 || { tail -n 20 "$work/$name.install.log"; exit 1; }
}

step() {
    local name="$1"
    shift
    if done_stamp "$name"; then return; fi
    local t0=$SECONDS
    echo "web-deps: building $name"
    "$@"
    mark "$name"
    echo "web-deps: $name done in $((SECONDS - t0)) s"
}

build_zlib() {
    # zlib's CMake build trips over the cross toolchain; its few files compile directly.
    local dir
    dir="$(source_dir zlib)"
    rm -rf "$work/zlib"
    mkdir -p "$work/zlib" "$prefix/lib" "$prefix/include"
    local objs=()
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
        emcc $CFLAGS -DHAVE_UNISTD_H -I"$dir" -c "$dir/$f.c" -o "$work/zlib/$f.o"
        objs+=("$work/zlib/$f.o")
    done
    emar rcs "$prefix/lib/libz.a" "${objs[@]}"
    cp "$dir/zlib.h" "$dir/zconf.h" "$prefix/include/"
}

build_libpng() {
    cmake_lib libpng "$(source_dir libpng1.6)" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DM_LIBRARY=""
}

build_freetype() {
    # Without HarfBuzz here: HarfBuzz is built on top of FreeType next, and SDL2_ttf joins them.
    cmake_lib freetype "$(source_dir freetype)" \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON \
        -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_harfbuzz() {
    cmake_lib harfbuzz "$(source_dir harfbuzz)" \
        -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF \
        -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF \
        -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
}

build_sqlite() {
    # Debian ships SQLite's source tree; its amalgamation is generated by a host build (tclsh).
    local dir
    dir="$(source_dir sqlite3)"
    rm -rf "$work/sqlite"
    mkdir -p "$work/sqlite"
    (cd "$work/sqlite" && CFLAGS="-O2" "$dir/configure" --disable-tcl > configure.log 2>&1 &&
        make -j"$jobs" sqlite3.c > amalgamation.log 2>&1) || { tail -n 30 "$work/sqlite/"*.log; exit 1; }
    # One connection used by one thread, no extensions; the browser's file system has no shared memory
    # for WAL, so the store falls back to its rollback journal.
    emcc $CFLAGS -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL \
        -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0 \
        -c "$work/sqlite/sqlite3.c" -o "$work/sqlite/sqlite3.o"
    emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite/sqlite3.o"
    cp "$work/sqlite/sqlite3.h" "$work/sqlite/sqlite3ext.h" "$prefix/include/" 2> /dev/null || cp "$work/sqlite/sqlite3.h" "$prefix/include/"
}

build_sdl2() {
    local dir
    dir="$(source_dir libsdl2)"
    # The game runs in a worker (web/CMakeLists.txt), and SDL 2.26's browser backend needs two
    # changes for it. Its Web Audio driver reads the sample rate on the calling thread, but the
    # page's AudioContext is on the page's thread, where the driver makes all its other calls.
    sed -i 's/\(freq = \)EM_ASM_INT_V({/\1MAIN_THREAD_EM_ASM_INT({/' \
        "$dir/src/audio/emscripten/SDL_emscriptenaudio.c"
    # Its OpenGL ES goes through Emscripten's EGL, which runs on the page's thread only: the
    # worker's canvas gets its WebGL context from Emscripten's WebGL calls instead (web/sdl/),
    # and a window needs no EGL surface.
    cp "$root/web/sdl/SDL_emscriptenopengles.c" "$root/web/sdl/SDL_emscriptenopengles.h" "$dir/src/video/emscripten/"
    perl -0pi -e 's/\n        wdata->egl_surface = SDL_EGL_CreateSurface\(_this, 0\);\n\n        if \(wdata->egl_surface == EGL_NO_SURFACE\) \{\n            return SDL_SetError\("Could not create GLES window surface"\);\n        \}\n/\n/' \
        "$dir/src/video/emscripten/SDL_emscriptenvideo.c"
    if grep -q SDL_EGL_CreateSurface "$dir/src/video/emscripten/SDL_emscriptenvideo.c"; then
        echo "web-deps: SDL's window code is not the one expected (SDL_EGL_CreateSurface is still there)" >&2
        exit 1
    fi
    cmake_lib sdl2 "$dir" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON -DSDL_THREADS=ON
}

build_sdl2_ttf() {
    cmake_lib sdl2_ttf "$(source_dir libsdl2-ttf)" \
        -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=ON \
        -Dharfbuzz_LIBRARY="$prefix/lib/libharfbuzz.a" -Dharfbuzz_INCLUDE_PATH="$prefix/include/harfbuzz"
}

build_sdl2_mixer() {
    # WAV only: the game's sounds are short synthesised clips.
    cmake_lib sdl2_mixer "$(source_dir libsdl2-mixer)" \
        -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
        -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS="" -DSDL2MIXER_WAVE=ON
}

t_all=$SECONDS
ensure_deb_src
for s in "${sources[@]}"; do fetch "$s"; done
mkdir -p "$prefix" "$work"
step zlib build_zlib
step libpng build_libpng
step freetype build_freetype
step harfbuzz build_harfbuzz
step sqlite build_sqlite
step sdl2 build_sdl2
step sdl2_ttf build_sdl2_ttf
step sdl2_mixer build_sdl2_mixer
touch "$prefix/.complete-$recipe"
echo "web-deps: $prefix ready in $((SECONDS - t_all)) s"
