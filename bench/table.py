#!/usr/bin/env python3
"""Prints the table of figures of one bench/run.sh run (its results folder), each beside its goal."""
import json
import os
import statistics
import sys

out = sys.argv[1]


def kv(name):
    """key=value lines of a results file; the last value of a key wins."""
    path = os.path.join(out, name)
    values = {}
    if os.path.exists(path):
        for line in open(path):
            for part in line.split():
                if "=" in part:
                    k, v = part.split("=", 1)
                    try:
                        values[k] = float(v)
                    except ValueError:
                        values[k] = v
    return values


def column(name, key):
    path = os.path.join(out, name)
    found = []
    if os.path.exists(path):
        for line in open(path):
            for part in line.split():
                if part.startswith(key + "="):
                    found.append(float(part.split("=", 1)[1]))
    return [v for v in found if v >= 0]


def median(values):
    return statistics.median(values) if values else None


bench = {}
if os.path.exists(os.path.join(out, "bench.json")):
    for b in json.load(open(os.path.join(out, "bench.json")))["benchmarks"]:
        bench[b["name"]] = b


def b(prefix):
    for name, v in bench.items():
        if name.startswith(prefix):
            return v
    return {}


def ms(v, unit):
    return v * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[unit]


rows = []


def row(figure, goal, value, fmt, ok=None, how=""):
    shown = "—" if value is None else fmt.format(value)
    verdict = "" if ok is None or value is None else ("met" if ok(value) else "**missed**")
    rows.append(f"| {figure} | {goal} | {shown} | {verdict} | {how} |")


machine = open(os.path.join(out, "machine.txt")).read().strip() if os.path.exists(os.path.join(out, "machine.txt")) else ""
print(f"Run: {machine}\n")
print("| Figure | Goal | Measured | | How |")
print("|---|---|---|---|---|")

def paired(game_file, floor_file, key="first_frame_ms"):
    """Median of the ratios of runs made one after the other (game, then floor)."""
    a, f = column(game_file, key), column(floor_file, key)
    ratios = [x / y for x, y in zip(a, f) if y > 0]
    return median(ratios)


for r, label in (("default", "software renderer, the default here"), ("accelerated", "accelerated, Mesa llvmpipe")):
    firsts = column(f"window-{r}-first.txt", "first_frame_ms")
    empty = column(f"empty-{r}-first.txt", "first_frame_ms")
    ratio = median(firsts) / median(empty) if firsts and empty else None
    pair = paired(f"window-{r}-first.txt", f"empty-{r}-first.txt")
    row(f"Window: process start to first non-blank frame ({label})", "< 100 ms", median(firsts), "{:.0f} ms",
        lambda v: v < 100, f"median of {len(firsts)} runs, picquiz_probe under Xvfb")
    if ratio:
        row(f"Window: first frame against the empty window's ({label})", "< 1.25×", ratio, "{:.2f}×", lambda v: v < 1.25,
            f"medians {median(firsts):.0f} / {median(empty):.0f} ms; each run beside one of the empty window, the ratio of each pair's median {pair:.2f}×")
    if empty:
        peak = median(column(f"empty-{r}-first.txt", "peak_rss_kb"))
        row(f"For scale: an SDL window of the same size drawing three rectangles ({label})", "", median(empty), "{:.0f} ms", None,
            f"median of {len(empty)} runs, same probe, each right after one of the game's; peak memory {peak / 1024:.1f} MB (bench/empty_window.cpp)")
hf = column("headless-first.txt", "wall_s")
row("Headless: process start to the first screenshot written", "", median(hf) * 1e3 if hf else None, "{:.0f} ms", None,
    f"median of {len(hf)} runs, /usr/bin/time")
s = b("BM_StartUpToFirstFrame")
if s:
    row("In-process: Game::Start + first Renderer::Draw", "", s.get("game_start_ms", 0) + s.get("first_draw_ms", 0), "{:.1f} ms", None,
        f"Game::Start {s.get('game_start_ms', 0):.1f} ms + first draw {s.get('first_draw_ms', 0):.1f} ms, means of 20 (picquiz_bench)")

u = b("BM_BusiestFrameUpdate")
if u:
    row("Busiest frame: update (Engine::Tick)", "< 0.5 ms", ms(u["real_time"], u["time_unit"]), "{:.3f} ms", lambda v: v < 0.5,
        f"slowest frame per run, mean of runs; worst of all {u.get('worst_ms', 0):.3f} ms; {int(u.get('tweens', 0))} tweens")
for name, goal, limit in (("BM_BusiestFrameRenderAccelerated", "< 8 ms", 8), ("BM_BusiestFrameRenderSoftware", "< 16 ms", 16),
                          ("BM_BusiestFrameRenderAccelerated1440x3200", "", None), ("BM_BusiestFrameRenderSoftware1440x3200", "", None)):
    v = b(name)
    at = " at 1440 × 3200" if name.endswith("1440x3200") else ""
    if v and not v.get("error_occurred"):
        row(f"Busiest frame: render (Renderer::Draw){at}, {v.get('label', '')}", goal, ms(v["real_time"], v["time_unit"]), "{:.1f} ms",
            (lambda x, l=limit: x < l) if limit else None,
            f"slowest frame per run, mean of runs; mean frame {v.get('mean_ms', 0):.1f} ms; present {v.get('present_mean_ms', 0):.2f} ms")
        row(f"Busiest frame{at}: the worst single frame of all runs, {v.get('label', '')}", goal, v.get("worst_ms"), "{:.1f} ms",
            (lambda x, l=limit: x < l) if limit else None,
            f"the first showing of the grid in a renderer's life among them ({v.get('first_showing_ms', 0):.1f} ms; its sprites readied at a rest before, as the window does)")
    elif v:
        row(f"Busiest frame: render{at}, {name}", goal, None, "", None, v.get("error_message", ""))

for r in ("default", "accelerated"):
    w = kv(f"window-{r}-long.txt")
    if w:
        row(f"Idle 10 s ({r}): frames presented", "0", w.get("idle_frames"), "{:.0f}", lambda v: v == 0, "PICQUIZ_FRAME_LOG lines, seconds 5–15")
        cpu = w.get("idle_cpu_s")
        row(f"Idle 10 s ({r}): processor time", "< 1 % of a core", None if cpu is None else cpu / w.get("idle_seconds", 10) * 100,
            "{:.2f} %", lambda v: v < 1, f"/proc/PID/stat utime+stime: {cpu:.2f} s over {w.get('idle_seconds', 10):.0f} s" if cpu is not None else "")
        row(f"Idle 10 s ({r}): wakes of the busiest thread", "≤ 1 a second", w.get("idle_wakes_per_s_max"), "{:.1f} a second", lambda v: v <= 1.05,
            f"context switches from /proc/PID/task/*/status ({w.get('idle_wakes_busiest_thread', '-')}); all threads {w.get('idle_wakes_per_s_total', 0):.1f} a second")

w = kv("window-sound-long.txt")
if w:
    secs = w.get("idle_seconds", 10)
    both = w.get("idle_cpu_s", 0) + w.get("server_idle_cpu_s", 0)
    row("At rest with a sound server: the game's and the sound server's processor time", "< 0.2 % of a core", both / secs * 100, "{:.2f} %",
        lambda v: v < 0.2, f"PulseAudio, null sink suspended 5 s after the last stream; a key tapped (and heard) at 2 s, seconds 10–20: game {w.get('idle_cpu_s', 0):.2f} s, server {w.get('server_idle_cpu_s', 0):.2f} s")
    most = max(w.get("idle_wakes_per_s_max", 0), w.get("server_idle_wakes_per_s_max", 0))
    row("At rest with a sound server: wakes of the busiest thread, game or server", "≤ 1 a second", most, "{:.1f} a second", lambda v: v <= 1.05,
        f"game: {w.get('idle_wakes_busiest_thread', '-')} {w.get('idle_wakes_per_s_max', 0):.1f}, all {w.get('idle_wakes_per_s_total', 0):.1f}; "
        f"server: {w.get('server_idle_wakes_busiest_thread', '-')} {w.get('server_idle_wakes_per_s_max', 0):.1f}, all {w.get('server_idle_wakes_per_s_total', 0):.1f}")
def paplay_row(name, figure):
    f = kv(name)
    if f.get("paplay_exit_ms_median") is not None:
        row(figure, "", f.get("paplay_exit_ms_median"), "{:.0f} ms", None,
            f"median of {int(f.get('rounds', 0))} ({f.get('paplay_exit_ms_each', '')} ms), PulseAudio's own player (`paplay --latency-msec=12`) playing the 45-ms click, from its start to its exit, the click's own 45 ms and the drain included")


snd = kv("sound-start.txt")
if snd.get("closed_start_ms_median") is not None:
    # Left to itself the null sink plays in 2-s blocks, and asks a stream for nothing more until
    # its block ends: what a sink with no device does, shown by the player below; no goal here.
    row("For scale, the bare null sink (2-s blocks): a tap's sound with the stream closed at rest, call to its first samples mixed", "", snd.get("closed_start_ms_worst"),
        "{:.1f} ms", None,
        f"worst of {int(snd.get('rounds', 0))} ({int(snd.get('closed_heard', 0))} heard within 2 s), median {snd['closed_start_ms_median']:.1f} ms, of which the call itself (opening the stream) "
        f"{snd.get('closed_call_ms_median', 0):.1f} ms; picquiz_sound_start on {snd.get('driver', '?')}")
    row("For scale, the bare null sink: the same with the stream open (a second tap within the quiet second)", "", snd.get("open_start_ms_median"), "{:.1f} ms", None,
        f"median of {int(snd.get('rounds', 0))} ({int(snd.get('open_heard', 0))} heard within 2 s), worst {snd.get('open_start_ms_worst', 0):.1f} ms")
paplay_row("paplay-bare.txt", "For scale, the bare null sink: a plain player's click, start to exit")
snd = kv("sound-start-listened.txt")
if snd.get("closed_start_ms_median") is not None:
    # The null sink kept in short blocks by a listener on its monitor, as a device plays.
    row("A tap's sound, the sink playing in short blocks: stream closed at rest", "< 16.7 ms (a frame)", snd.get("closed_start_ms_worst"),
        "{:.1f} ms", lambda v: 0 <= v < 16.7,
        f"worst of {int(snd.get('rounds', 0))} ({int(snd.get('closed_heard', 0))} heard within 2 s), median {snd['closed_start_ms_median']:.1f} ms; a 10-ms listener (parec) on the null sink's monitor")
    row("The same with the stream open (a second tap within the quiet second)", "< 16.7 ms (a frame)", snd.get("open_start_ms_worst"), "{:.1f} ms",
        lambda v: 0 <= v < 16.7, f"worst of {int(snd.get('rounds', 0))} ({int(snd.get('open_heard', 0))} heard within 2 s), median {snd.get('open_start_ms_median', 0):.1f} ms")
paplay_row("paplay-listened.txt", "For scale, the sink playing in short blocks: a plain player's click, start to exit")

p = kv("playthrough.txt")
if p:
    cpu = p.get("user_s", 0) + p.get("sys_s", 0)
    row("Play-through of 64 levels, every hint: processor time", "< 1 s", cpu, "{:.2f} s", lambda v: v < 1,
        f"/usr/bin/time, whole process; {int(p.get('levels_completed', 0))} levels completed, {int(p.get('taps', 0))} taps")
pt = b("BM_PlayThrough")
if pt:
    row("Play-through: time per handled tap", "", pt.get("us_per_tap"), "{:.1f} µs", None, "in-process, `press` through the driver and input routing")
t = b("BM_TapOnKey")
if t:
    row("One routed tap on a letter key", "", ms(t["real_time"], t["time_unit"]) * 1e3, "{:.1f} µs", None, "pointer down + up, picquiz_bench")

for r in ("default", "accelerated"):
    w = kv(f"window-{r}-long.txt")
    if w:
        peak = median(column(f"empty-{r}-first.txt", "peak_rss_kb"))
        scale = f"; the empty SDL window with this renderer: {peak / 1024:.1f} MB" if peak else ""
        row(f"Peak resident memory, window ({r})", "< 80 MB", w.get("peak_rss_kb", 0) / 1024, "{:.1f} MB", lambda v: v < 80, "VmHWM at 15 s" + scale)
if p:
    row("Peak resident memory, headless play-through", "< 60 MB", p.get("max_rss_kb", 0) / 1024, "{:.1f} MB", lambda v: v < 60, "/usr/bin/time")
scroll_peaks = [v for i in (1, 2, 3) for v in column(f"grid-scroll-run{i}.txt", "peak_rss_kb")]
scroll_worst = [v for i in (1, 2, 3) for v in column(f"grid-scroll-run{i}.txt", "worst_later_frame_ms")]
if scroll_peaks:
    row("Peak resident memory, window, scrolling the whole finished grid", "< 40 MB", median(scroll_peaks) / 1024, "{:.1f} MB", lambda v: v < 40,
        f"VmHWM after the grid opened at the last row and was dragged to the first and back (14 drags), median of {len(scroll_peaks)} runs: "
        + ", ".join(f"{v / 1024:.1f}" for v in scroll_peaks) + " MB")
if scroll_worst:
    row("Slowest frame of that session in the window (software renderer)", "< 16 ms", max(scroll_worst), "{:.1f} ms", lambda v: v < 16,
        "every frame after the first (the start's), its events, update, drawing and present, from PICQUIZ_FRAME_LOG; per run: " + ", ".join(f"{v:.1f}" for v in scroll_worst) + " ms")
gs = b("BM_GridScrollSession")
if gs:
    row("Slowest frame scrolling the finished grid, in-process (software renderer)", "< 16 ms", gs.get("worst_ms"), "{:.1f} ms", lambda v: v < 16,
        f"a 60th of a second a frame, 2,400 units a second, the grid's first frame included; mean {gs.get('mean_ms', 0):.1f} ms, "
        f"{int(gs.get('frames_over_16ms', 0))} of {int(gs.get('frames', 0))} frames over 16 ms; {int(gs.get('frames_left_picture_out', 0))} went out with a picture still being read; sprites at most {gs.get('sprite_mb_peak', 0):.1f} MB")

scales = {v["name"].split("cards:")[1].split("/")[0]: v for n, v in bench.items() if n.startswith("BM_StartScaling")}
if "640" in scales and "6400" in scales:
    small, large = scales["640"], scales["6400"]
    whole = lambda v: v.get("game_start_ms", 0) + v.get("first_draw_ms", 0)
    row("Start against the scene's size: Game::Start with 6,400 grid cards against 640", "< 10×",
        large.get("game_start_ms", 0) / max(small.get("game_start_ms", 1e-9), 1e-9), "{:.1f}×", lambda v: v < 10,
        f"{large.get('game_start_ms', 0):.1f} / {small.get('game_start_ms', 0):.1f} ms, means of 5 (BM_StartScaling); "
        f"{int(large.get('nodes', 0))} against {int(small.get('nodes', 0))} nodes ({large.get('nodes', 0) / max(small.get('nodes', 1), 1):.1f}×); "
        f"with the first frame drawn {whole(large) / max(whole(small), 1e-9):.1f}×")

z = kv("sizes.txt")
if z:
    row("Binary", "< 5 MB", z.get("binary_bytes", 0) / 1e6, "{:.2f} MB", lambda v: v < 5, f"stripped {z.get('binary_stripped_bytes', 0) / 1e6:.2f} MB")
    row("Built assets", "< 10 MB", z.get("assets_bytes", 0) / 1e6, "{:.2f} MB", lambda v: v < 10, "du -sb build/assets")

st = b("BM_StoreDurableWrite")
if st:
    row("Store: one durable write", "", ms(st["real_time"], st["time_unit"]) * 1e3, "{:.0f} µs", None, "SettingsStore::SetInt, WAL, synchronous FULL")
it = b("BM_IdleTick")
if it:
    row("One idle wake (Tick + idle check)", "", ms(it["real_time"], it["time_unit"]) * 1e3, "{:.2f} µs", None, "picquiz_bench")

print("\n".join(rows))

grid = [v for n, v in bench.items() if n.startswith("BM_GridFrame")]
if grid:
    print("\nFrame cost against the grid (software renderer, 720 × 1280):\n")
    print("| Cards | Grid shown | Content scale | Nodes in scene | Nodes in view | Frame |")
    print("|---|---|---|---|---|---|")
    for v in grid:
        parts = dict(p.split(":") for p in v["name"].split("/")[1:] if ":" in p)
        print(f"| {parts.get('cards')} | {'yes' if parts.get('shown') == '1' else 'no'} | {parts.get('scale%')} % | {int(v.get('nodes', 0))} | "
              f"{int(v.get('in_view', 0))} | {ms(v['real_time'], v['time_unit']):.2f} ms |")

scaling = [v for n, v in bench.items() if n.startswith("BM_StartScaling")]
if scaling:
    print("\nStart-up against the grid's size (in-process, software renderer; means of 5):\n")
    print("| Cards | Nodes in scene | Game::Start | against the row above | per node | First frame drawn |")
    print("|---|---|---|---|---|---|")
    before = None
    for v in scaling:
        cards = v["name"].split("cards:")[1].split("/")[0]
        start = v.get("game_start_ms", 0)
        against = f"{start / before:.1f}×" if before else ""
        nodes = int(v.get('nodes', 0))
        per_node = f"{start * 1000 / nodes:.2f} µs" if nodes else ""
        print(f"| {cards} | {nodes} | {start:.1f} ms | {against} | {per_node} | {v.get('first_draw_ms', 0):.1f} ms |")
        before = start

compare = [g for g in ("khangman", "kanagram") if os.path.exists(os.path.join(out, f"compare-{g}.txt"))]
if compare:
    runs_of = lambda who, key: [v for i in range(1, 100) for v in column(f"compare-{who}-run{i}.txt", key)]
    ours = {"first": median(runs_of("game", "first_frame_ms")), "rss": median(runs_of("game", "rss_kb")),
            "idle": median(runs_of("game", "idle_cpu_s"))}
    rounds = len(runs_of("game", "first_frame_ms"))
    own_mb = (z.get("binary_bytes", 0) + z.get("assets_bytes", 0)) / 1e6
    with_deps_mb = own_mb + z.get("runtime_packages_kb", 0) / 1024
    print(f"\nSide by side: {rounds} rounds, each the game then each KDE game, by the same probe on the same Xvfb (medians):\n")
    print("| Figure | Picture Quiz | " + " | ".join(f"{g} | ratio" for g in compare) + " |")
    print("|---|---|" + "---|---|" * len(compare))

    def ratio(theirs, mine):
        return f"{theirs / mine:.1f}×" if theirs and mine else "—"

    cells = {}
    for g in compare:
        sizes = kv(f"compare-{g}.txt")
        cells[g] = {
            "first": median(runs_of(g, "first_frame_ms")),
            "rss": median(runs_of(g, "rss_kb")),
            "idle": median(runs_of(g, "idle_cpu_s")),
            "own": sizes.get("package_kb", 0) / 1024 if sizes else None,
            "deps": sizes.get("with_dependencies_kb", 0) / 1024 if sizes else None,
        }
    lines = [
        ("Time to first non-blank frame", ours["first"], "first", "{:.0f} ms", 1),
        ("Resident memory at 5 s", ours["rss"], "rss", "{:.1f} MB", 1 / 1024),
        ("Processor time over 10 idle s", ours["idle"], "idle", "{:.2f} s", 1),
        ("Installed size: its own files", own_mb, "own", "{:.1f} MB", 1),
        ("Installed size: with every package it depends on", with_deps_mb, "deps", "{:.1f} MB", 1),
    ]
    for label, mine, key, fmt, k in lines:
        mine_v = None if mine is None else mine * k
        cols = []
        for g in compare:
            theirs = cells[g][key]
            theirs_v = None if theirs is None else theirs * k
            cols.append(("—" if theirs_v is None else fmt.format(theirs_v)) + " | " + ratio(theirs_v, mine_v))
        print(f"| {label} | {'—' if mine_v is None else fmt.format(mine_v)} | " + " | ".join(cols) + " |")
    print("\nInstalled size, counted the same way on both sides: its own files are the game's binary and built assets, and"
          " each KDE game's package; with its dependencies adds every package each depends on (recursively, without recommends),"
          " for the game those of SDL2, SDL2_ttf, SDL2_mixer, SQLite, libpng and the DejaVu fonts.")
