#!/usr/bin/env bash
# Measures the Release build: the in-process benchmarks (picquiz_bench) and the whole-process
# figures (start-up, memory, idle cost, the play-through, sizes), then prints the table that
# docs/performance.md keeps, each figure beside its goal. With --compare it also installs
# Debian's KHangMan and Kanagram (large: about 200 packages) and measures them the same way, in
# rounds that alternate with the game's, so that a busy moment of the machine falls on both.
#
#   bench/run.sh [--compare] [--runs N] [--out DIR]
#
# Windows are measured on a virtual X server (Xvfb) from outside the process by picquiz_probe;
# sound on a PulseAudio server of the run's own with a null sink, as a desktop's sound server
# with nothing to play to.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
compare=0
runs=7
out="$root/build-bench/results"
while [ $# -gt 0 ]; do
    case "$1" in
        --compare) compare=1 ;;
        --runs) runs="$2"; shift ;;
        --out) out="$2"; shift ;;
        *) echo "usage: bench/run.sh [--compare] [--runs N] [--out DIR]" >&2; exit 2 ;;
    esac
    shift
done

"$root/scripts/setup.sh" --test
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
need=()
for p in libx11-dev libxtst-dev time python3 xauth pulseaudio pulseaudio-utils; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

# The Release build, without the tests: a small wrapper project adds the game and the
# benchmarks (the top-level project adds bench/ only together with the tests).
build="$root/build-bench"
mkdir -p "$build/wrap" "$out"
cat > "$build/wrap/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(picquiz_bench_wrap LANGUAGES CXX)
add_subdirectory("$root" main)
if(NOT TARGET picquiz_bench)
  set(PICQUIZ_ASSETS_OUT \${CMAKE_BINARY_DIR}/assets)
  add_subdirectory("$root/bench" bench)
endif()
EOF
src="$build/wrap"
game="$build/main/picquiz"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPICQUIZ_TESTS=OFF > "$out/configure.log"
cmake --build "$build" -j"$(nproc)" > "$out/build.log"
assets="$build/assets"
benchdir="$build/bench"
[ -x "$build/main/bench/picquiz_bench" ] && benchdir="$build/main/bench"

# A virtual X server of our own, with a black root so that an unpainted window reads as blank.
display=""
for n in $(seq 140 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "bench/run.sh: no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 800x1400x24 -nolisten tcp -br > "$out/xvfb.log" 2>&1 &
xvfb=$!
pulse=""
trap 'kill "$xvfb" 2>/dev/null || true; [ -n "$pulse" ] && kill "$pulse" 2>/dev/null; rm -rf "$work"' EXIT
work="$(mktemp -d)"
# A sound server of our own: a null sink (no device here), idle streams suspended after 5 s as a
# desktop's default set-up does, reached at a socket in the run's folder.
mkdir -p "$work/pulse"
HOME="$work/pulse" XDG_RUNTIME_DIR="$work/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -L "module-null-sink sink_name=null" -L "module-suspend-on-idle" \
    -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" > "$out/pulse.log" 2>&1 &
pulse=$!
pulse_server="unix:$work/pulse/native"
for _ in $(seq 100); do [ -S "$work/pulse/native" ] && break; sleep 0.05; done
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY="$display" SDL_AUDIODRIVER=dummy

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M) UTC" | tee "$out/machine.txt"

# ---- in-process benchmarks ----
"$benchdir/picquiz_bench" --benchmark_out="$out/bench.json" --benchmark_out_format=json | tee "$out/bench.txt"

# ---- the window, watched from outside ----
# probe_game RESULT ENV... -- PROBE ARGS: the game with a fresh store, in the given environment.
probe_game() {
    local name="$1"
    shift
    local vars=()
    while [ "$1" != "--" ]; do vars+=("$1"); shift; done
    shift
    rm -f "$work/window.db"*
    env "${vars[@]}" "$benchdir/picquiz_probe" "$@" -- "$game" --window 720x1280 --store "$work/window.db" --system-language en \
        --network on 2>> "$out/probe.log" > "$out/$name" || true
}
# "default" is what a player gets on this machine (the software renderer where there is no
# graphics device); "accelerated" forces OpenGL (Mesa's llvmpipe here). Each run of the game is
# followed by one of the least a window costs, by the same probe (bench/empty_window.cpp): what
# SDL and the X server (or Mesa) take by themselves, so that the table can tell them from what
# the game adds, measured at the same moments.
for renderer in default accelerated; do
    vars=(SDL_AUDIODRIVER=dummy)
    [ "$renderer" = accelerated ] && vars+=(PICQUIZ_RENDERER=accelerated)
    : > "$out/window-$renderer-first.txt"
    : > "$out/empty-$renderer-first.txt"
    for i in $(seq "$runs"); do
        probe_game "window-$renderer-run$i.txt" "${vars[@]}" -- --rss-at 0.6 --idle-from 0.6 --idle-to 0.7
        grep '^first_frame_ms=' "$out/window-$renderer-run$i.txt" >> "$out/window-$renderer-first.txt" || true
        env "${vars[@]}" "$benchdir/picquiz_probe" --rss-at 1 --idle-from 1 --idle-to 1.1 -- "$benchdir/picquiz_empty_window" \
            2>> "$out/probe.log" > "$out/empty-$renderer-run$i.txt" || true
        grep -h '^first_frame_ms=\|^peak_rss_kb=' "$out/empty-$renderer-run$i.txt" | tr '\n' ' ' >> "$out/empty-$renderer-first.txt"
        echo >> "$out/empty-$renderer-first.txt"
    done
    # One long run: memory at 5 s, then 10 idle seconds with every presented frame counted.
    probe_game "window-$renderer-long.txt" "${vars[@]}" PICQUIZ_FRAME_LOG=1 -- --rss-at 5 --idle-from 5 --idle-to 15
done

# Where a player's finger goes, in window pixels from the top left: read from the scene as the
# headless game lays it out (a dump's rectangles are from the bottom left).
printf 'wait 1.2\ndump %s/start.json\nquit\n' "$work" > "$work/start.txt"
"$game" --headless --script "$work/start.txt" > /dev/null
read -r levels_x levels_y key_x key_y < <(python3 - "$work/start.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
def centre(path):
    l, b, w, h = d["nodes"][path]["rect"]
    return f"{l + w / 2:.0f} {1280 - (b + h / 2):.0f}"
key = d["controllers"]["Gameplay_Controller"]["lettersInKeyboard"][0]
print(centre("Bar/Levels Button"), centre(key))
PY
)

# ---- sound, on the sound server ----
# At rest with a sound server: a letter key tapped at 2 s (its click opens the stream, a quiet
# second closes it), then 10 still seconds from 10 s, once the server has suspended its sink
# (5 s after the last stream, its own rule): the game's processor time and wakes, and what it
# makes the sound server do.
probe_game "window-sound-long.txt" SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="$pulse_server" PICQUIZ_FRAME_LOG=1 -- \
    --server "$pulse" --tap-at 2 "$key_x" "$key_y" --rss-at 10 --idle-from 10 --idle-to 20
# How soon a tap's sound starts, the stream closed at rest and then open.
SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="$pulse_server" "$benchdir/picquiz_sound_start" "$assets/sounds" "$runs" > "$out/sound-start.txt" 2>> "$out/probe.log" || true
# For scale, the same sink with a client that is not the game: PulseAudio's own player plays the
# click (45 ms) asking for 12 ms, timed from its start to its exit (the click played and drained),
# a second and a half apart.
paplay_floor() {
    local each=()
    for _ in $(seq "$runs"); do
        sleep 1.5
        local t0; t0=$(date +%s%N)
        PULSE_SERVER="$pulse_server" paplay --latency-msec=12 "$assets/sounds/click.wav" 2>> "$out/probe.log" || true
        each+=($(( ($(date +%s%N) - t0) / 1000000 )))
    done
    printf 'rounds=%s\n' "$runs"
    printf 'paplay_exit_ms_each=%s\n' "$(IFS=,; echo "${each[*]}")"
    printf 'paplay_exit_ms_median=%s\n' "$(printf '%s\n' "${each[@]}" | sort -n | sed -n "$(( (${#each[@]} + 1) / 2 ))p")"
}
paplay_floor > "$out/paplay-bare.txt"
# Again with a listener on the sink's monitor asking for 10 ms. Left to itself the null sink runs
# in 2-s blocks and, once a new stream has handed it its first buffer, asks for nothing more until
# the block ends (a device's sink is rewound instead); the listener keeps it in short blocks, as a
# device would play. It starts 2.5 s ahead so that the block already under way has ended.
PULSE_SERVER="$pulse_server" parec --latency-msec=10 -d null.monitor > /dev/null 2>> "$out/probe.log" &
listener=$!
sleep 2.5
SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="$pulse_server" "$benchdir/picquiz_sound_start" "$assets/sounds" "$runs" > "$out/sound-start-listened.txt" 2>> "$out/probe.log" || true
paplay_floor > "$out/paplay-listened.txt"
kill "$listener" 2>/dev/null || true
wait "$listener" 2>/dev/null || true

# ---- headless ----
printf 'screenshot %s/first.png\nquit\n' "$work" > "$work/first.txt"
: > "$out/headless-first.txt"
for i in $(seq "$runs"); do
    /usr/bin/time -f 'wall_s=%e user_s=%U sys_s=%S max_rss_kb=%M' -o "$work/time.txt" "$game" --headless --script "$work/first.txt" > /dev/null
    cat "$work/time.txt" >> "$out/headless-first.txt"
done

# The play-through on a store file, as a player's game: every completed level's write reaches the disk.
"$benchdir/picquiz_playthrough" "$assets/catalogue/levels.json" press > "$work/play.txt"
echo "dump $work/play.json" >> "$work/play.txt"
rm -f "$work/finished.db"*
/usr/bin/time -f 'wall_s=%e user_s=%U sys_s=%S max_rss_kb=%M' -o "$out/playthrough.txt" "$game" --headless --store "$work/finished.db" \
    --script "$work/play.txt" > /dev/null
echo "levels_completed=$(grep -o '"Complete[0-9]* [0-9]*"' "$work/play.json" | sort -u | wc -l)" >> "$out/playthrough.txt"
echo "taps=$(grep -c '^press' "$work/play.txt")" >> "$out/playthrough.txt"

# ---- the finished grid, scrolled in the window ----
# The finished game's store; at 1.5 s the level grid opens (at the last row), then the finger
# drags it to the first row and back, half a screen a drag, every card showing its picture:
# the window's peak memory and its slowest frame (each frame's parts kept in grid-scroll-runN.frames).
drags=()
t=3
for dir in down up; do
    for _ in $(seq 7); do
        if [ "$dir" = down ]; then drags+=(--drag-at "$t" 360 350 360 950 0.35); else drags+=(--drag-at "$t" 360 950 360 350 0.35); fi
        t=$(python3 -c "print($t + 0.7)")
    done
done
rm -f "$out"/grid-scroll-*.txt "$out"/grid-scroll-*.frames
for i in $(seq 3); do
    cp "$work/finished.db" "$work/scroll.db"
    rm -f "$work/scroll.db-wal" "$work/scroll.db-shm"
    env SDL_AUDIODRIVER=dummy PICQUIZ_FRAME_LOG=1 "$benchdir/picquiz_probe" --frames-to "$out/grid-scroll-run$i.frames" \
        --tap-at 1.5 "$levels_x" "$levels_y" "${drags[@]}" \
        --rss-at 14 --idle-from 14 --idle-to 15 -- "$game" --window 720x1280 --store "$work/scroll.db" --system-language en --network on \
        2>> "$out/probe.log" > "$out/grid-scroll-run$i.txt" || true
done

# ---- sizes ----
cp "$game" "$work/stripped" && strip "$work/stripped"
{
    echo "binary_bytes=$(stat -c %s "$game")"
    echo "binary_stripped_bytes=$(stat -c %s "$work/stripped")"
    echo "assets_bytes=$(du -sbL "$assets" | cut -f1)"
} > "$out/sizes.txt"

# ---- the KDE word games, by the same method ----
rm -f "$out"/compare-*.txt
if [ "$compare" = 1 ]; then
    games=(khangman kanagram)
    missing=()
    for p in khangman kanagram qml-module-org-kde-newstuff; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" > "$out/compare-install.log"
    fi
    # Installed size, counted the same way on both sides: each side's own files (the game's
    # binary and assets; the package), and those with every package they depend on
    # (recursively, without recommends).
    closure() {
        apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances "$@" 2>/dev/null |
            grep -v '^ ' | grep -v '^<' | sort -u
    }
    installed_kb() { xargs -r dpkg-query -W -f='${Installed-Size}\n' 2>/dev/null | awk '{s += $1} END {print s + 0}'; }
    closure libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libsqlite3-0 libpng16-16 fonts-dejavu-core > "$work/ours.list"
    echo "runtime_packages_kb=$(installed_kb < "$work/ours.list")" >> "$out/sizes.txt"
    for g in "${games[@]}"; do
        closure "$g" > "$work/$g.list"
        {
            echo "package_kb=$(echo "$g" | installed_kb)"
            echo "with_dependencies_kb=$(installed_kb < "$work/$g.list")"
            echo "packages=$(wc -l < "$work/$g.list")"
        } > "$out/compare-$g.txt"
        # Once before the rounds, not counted: the first start after an install reads cold files.
        "$benchdir/picquiz_probe" --timeout 60 --rss-at 0 --idle-from 0 --idle-to 0.1 -- "$g" > /dev/null 2>> "$out/probe.log" || true
    done
    # Rounds: the game, then each KDE game, by the same probe (memory at 5 s, 10 idle seconds).
    for i in $(seq "$runs"); do
        probe_game "compare-game-run$i.txt" SDL_AUDIODRIVER=dummy -- --rss-at 5 --idle-from 5 --idle-to 15
        for g in "${games[@]}"; do
            "$benchdir/picquiz_probe" --timeout 60 --rss-at 5 --idle-from 5 --idle-to 15 -- "$g" > "$out/compare-$g-run$i.txt" 2>> "$out/probe.log" || true
        done
    done
fi

python3 "$root/bench/table.py" "$out" | tee "$out/table.md"
