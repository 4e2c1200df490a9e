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

for r, label in (("default", "software renderer, the default here"), ("accelerated", "accelerated, Mesa llvmpipe")):
    firsts = column(f"window-{r}-first.txt", "first_frame_ms")
    row(f"Window: process start to first non-blank frame ({label})", "< 100 ms", median(firsts), "{:.0f} ms",
        lambda v: v < 100, f"median of {len(firsts)} runs, picquiz_probe under Xvfb")
    empty = column(f"empty-{r}-first.txt", "first_frame_ms")
    if empty:
        peak = median(column(f"empty-{r}-first.txt", "peak_rss_kb"))
        row(f"For scale: an SDL window of the same size drawing three rectangles ({label})", "", median(empty), "{:.0f} ms", None,
            f"median of {len(empty)} runs, same probe; peak memory {peak / 1024:.1f} MB (bench/empty_window.cpp)")
hf = column("headless-first.txt", "wall_s")
row("Headless: process start to the first screenshot written", "", median(hf) * 1e3 if hf else None, "{:.0f} ms", None,
    f"median of {len(hf)} runs, /usr/bin/time")
s = b("BM_StartUpToFirstFrame")
if s:
    row("In-process: Game::Start + first Renderer::Draw", "", ms(s["real_time"], s["time_unit"]), "{:.1f} ms", None,
        f"start {s.get('game_start_ms', 0):.1f} ms + first draw {s.get('first_draw_ms', 0):.1f} ms (picquiz_bench)")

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
            f"slowest frame per run, mean of runs; mean frame {v.get('mean_ms', 0):.1f} ms, worst {v.get('worst_ms', 0):.1f} ms; present {v.get('present_mean_ms', 0):.2f} ms")
    elif v:
        row(f"Busiest frame: render{at}, {name}", goal, None, "", None, v.get("error_message", ""))

for r in ("default", "accelerated"):
    w = kv(f"window-{r}-long.txt")
    if w:
        row(f"Idle 10 s ({r}): frames presented", "0", w.get("idle_frames"), "{:.0f}", lambda v: v == 0, "PICQUIZ_FRAME_LOG lines, seconds 5–15")
        cpu = w.get("idle_cpu_s")
        row(f"Idle 10 s ({r}): processor time", "< 1 % of a core", None if cpu is None else cpu / w.get("idle_seconds", 10) * 100,
            "{:.2f} %", lambda v: v < 1, f"/proc/PID/stat utime+stime: {cpu:.2f} s over {w.get('idle_seconds', 10):.0f} s" if cpu is not None else "")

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

compare = [g for g in ("khangman", "kanagram") if os.path.exists(os.path.join(out, f"compare-{g}.txt"))]
if compare:
    ours_w = kv("window-default-long.txt")
    ours_first = median(column("window-default-first.txt", "first_frame_ms"))
    ours_size = (z.get("binary_bytes", 0) + z.get("assets_bytes", 0)) / 1e6
    print("\nSide by side (same probe, same Xvfb, same run):\n")
    print("| Figure | Picture Quiz | " + " | ".join(f"{g} | ratio" for g in compare) + " |")
    print("|---|---|" + "---|---|" * len(compare))

    def ratio(theirs, ours):
        return f"{theirs / ours:.1f}×" if theirs and ours else "—"

    cells = {}
    for g in compare:
        long = kv(f"compare-{g}-long.txt")
        sizes = kv(f"compare-{g}.txt")
        cells[g] = {
            "first": median(column(f"compare-{g}-first.txt", "first_frame_ms")),
            "rss": long.get("rss_kb", 0) / 1024 if long.get("rss_kb") else None,
            "idle": long.get("idle_cpu_s"),
            "size": sizes.get("not_shared_kb", 0) / 1024 + 0 if sizes else None,
            "own": sizes.get("package_kb", 0) / 1024 if sizes else None,
        }
    lines = [
        ("Time to first non-blank frame", ours_first, "first", "{:.0f} ms"),
        ("Resident memory at 5 s", ours_w.get("rss_kb", 0) / 1024 if ours_w else None, "rss", "{:.1f} MB"),
        ("Processor time over 10 idle s", ours_w.get("idle_cpu_s") if ours_w else None, "idle", "{:.2f} s"),
        ("Installed size", ours_size, "size", "{:.1f} MB"),
    ]
    for label, ours, key, fmt in lines:
        cols = []
        for g in compare:
            theirs = cells[g][key]
            cols.append(("—" if theirs is None else fmt.format(theirs)) + " | " + ratio(theirs, ours))
        print(f"| {label} | {'—' if ours is None else fmt.format(ours)} | " + " | ".join(cols) + " |")
    print("\nInstalled size: ours is the binary and the built assets; theirs is the package with every package it depends on"
          " (recursively, without recommends) that this game's runtime libraries do not also need"
          + "".join(f"; {g} alone {cells[g]['own']:.1f} MB" for g in compare if cells[g]['own'] is not None) + ".")
