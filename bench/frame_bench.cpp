// In-process figures: start-up to the first frame, the busiest frame's update and render with
// the software and the accelerated renderer, the frame cost of a 64- and a 640-card grid, the
// start against the grid's size, a session that scrolls the whole finished grid, a routed tap, the play-through of all 64 levels, an idle wake, and a durable store write.
//
// Frame figures use manual time: each iteration replays a scenario on a fresh game and reports
// its slowest frame (the counters give the mean too), so the figure is the worst frame a
// player would see, not an average that hides it.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "bench_support.h"
#include "core/input.h"
#include "core/settings_store.h"
#include "gameplay/gameplay_controller.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kFrame = 1.0 / 60.0;

const std::string& Scratch() {
    static const std::string dir = [] {
        std::string t = (fs::temp_directory_path() / "picquiz-bench-XXXXXX").string();
        const char* made = mkdtemp(t.data());
        return std::string(made ? made : t.c_str());
    }();
    return dir;
}

// The busiest moment of the game: the settings overlay fades in at 0.60 s, the start-up hint
// grant pops its three badges from 0.70 s, and at 0.72 s the level grid slides in over the play
// panel while the overlay is still fading. `frame` runs after each Tick with the game time and
// whether the frame lies where all three move at once.
void Busiest(Engine& e, const std::function<void(double, bool)>& frame, const std::function<void(double)>& tick = {}) {
    bool settings = false, levels = false;
    for (int f = 1; f <= 66; ++f) {
        const double t = f * kFrame;
        if (!settings && t >= 0.60) settings = e.Call("Decor_Controller", "SettingsButton", std::nullopt);
        if (!levels && t >= 0.72) levels = e.Call("Decor_Controller", "LevelsButton", std::nullopt);
        if (tick)
            tick(t);
        else
            e.Tick(kFrame);
        frame(t, t > 0.72 && t <= 0.80 + 1e-9);
    }
}

struct Worst {
    double max = 0, sum = 0;
    long n = 0;
    void Add(double s) {
        max = std::max(max, s);
        sum += s;
        ++n;
    }
};

// PICQUIZ_BENCH_CULL=0 draws every piece, hidden or not, to compare with the game's way in
// turns on the same binary.
bool Culling() {
    const char* cull = std::getenv("PICQUIZ_BENCH_CULL");
    return !cull || std::string(cull) != "0";
}

void Report(benchmark::State& state, const Worst& w) {
    state.counters["worst_ms"] = w.max * 1e3;
    state.counters["mean_ms"] = w.n ? w.sum / w.n * 1e3 : 0;
}

// ---- start-up ----

// The first frame of a fresh renderer on a fresh software target, every sprite and text made
// for the first time: its time in seconds, the target and the renderer made included.
double FirstDraw(Engine& e) {
    const auto t = Clock::now();
    auto target = bench::Target::Software();
    Renderer renderer(target->renderer(), bench::Assets(), bench::FontDir());
    renderer.Draw(e.Root(), Viewport{});
    target->Finish();
    return bench::Seconds(Clock::now() - t);
}

// From nothing to the first frame drawn: the configuration, a fresh store file, the scene with
// its controllers and the catalogue, the start-up hooks, then the first frame with every sprite
// and text decoded for the first time.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    const std::string store = Scratch() + "/startup.db";
    double game = 0, draw = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(store);
        fs::remove(store + "-wal");
        fs::remove(store + "-shm");
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto r = bench::StartGame("", store);
        game += bench::Seconds(Clock::now() - t0);
        draw += FirstDraw(r->engine());
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
    state.counters["game_start_ms"] = benchmark::Counter(game * 1e3 / state.iterations());
    state.counters["first_draw_ms"] = benchmark::Counter(draw * 1e3 / state.iterations());
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- the busiest frame ----

void BM_BusiestFrameUpdate(benchmark::State& state) {
    Worst w;
    long tweens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = bench::StartGame();
        Engine& e = r->engine();
        double slowest = 0;
        Busiest(
            e, [&](double, bool busy) {
                if (busy) tweens = std::max<long>(tweens, static_cast<long>(e.TweenRunner().Count()));
            },
            [&](double t) {
                const auto a = Clock::now();
                e.Tick(kFrame);
                const double s = bench::Seconds(Clock::now() - a);
                if (t > 0.72 && t <= 0.80 + 1e-9) {
                    w.Add(s);
                    slowest = std::max(slowest, s);
                }
            });
        state.SetIterationTime(slowest);
        r.reset();
        state.ResumeTiming();
    }
    Report(state, w);
    state.counters["tweens"] = static_cast<double>(tweens);
}
BENCHMARK(BM_BusiestFrameUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

void BusiestRender(benchmark::State& state, bench::Target* target, const DeviceScreen& screen = {}) {
    // One renderer for every iteration, as in the game, where it lives as long as the window,
    // and as the window draws: a picture not yet read shows once its thread has read it. The
    // window's renderer readies the panels' sprites at its first rest after the start, so this
    // one does too before the first run (PICQUIZ_BENCH_REHEARSE=0 leaves that out, to see
    // what it saves).
    Renderer renderer(target->renderer(), bench::Assets(), bench::FontDir());
    renderer.SetWaitForPictures(false);
    renderer.SetCulling(Culling());
    const char* rehearse = std::getenv("PICQUIZ_BENCH_REHEARSE");
    const bool rehearsed = !rehearse || std::string(rehearse) != "0";
    Worst w, present, pixels;
    // The first run's slowest frame: the grid's first showing in the renderer's life.
    double first = -1;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = bench::StartGame();
        // Laid out for the screen as the window does, once, before the frames are timed.
        const Viewport view = LayOut(r->engine().Root(), screen);
        if (rehearsed) renderer.Rehearse(r->engine().Root(), view);
        double slowest = 0;
        Busiest(r->engine(), [&](double, bool busy) {
            const auto a = Clock::now();
            renderer.Draw(r->engine().Root(), view);
            target->Finish();
            const auto b = Clock::now();
            target->Present();
            const auto c = Clock::now();
            if (busy) {
                w.Add(bench::Seconds(b - a));
                present.Add(bench::Seconds(c - b));
                pixels.Add(static_cast<double>(renderer.DrawnPixels()));
                slowest = std::max(slowest, bench::Seconds(b - a));
            }
        });
        state.SetIterationTime(slowest);
        if (first < 0) first = slowest;
        r.reset();
        state.ResumeTiming();
    }
    Report(state, w);
    state.counters["first_showing_ms"] = first * 1e3;
    state.counters["present_mean_ms"] = present.n ? present.sum / present.n * 1e3 : 0;
    state.counters["mpixels_drawn"] = pixels.n ? pixels.sum / pixels.n / 1e6 : 0;   // a busy frame's, on average
    state.SetLabel(target->name() + (Culling() ? "" : ", every piece drawn"));
}

void BM_BusiestFrameRenderSoftware(benchmark::State& state) {
    auto target = bench::Target::Software();
    BusiestRender(state, target.get());
}
BENCHMARK(BM_BusiestFrameRenderSoftware)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BusiestFrameRenderAccelerated(benchmark::State& state) {
    std::string why;
    auto target = bench::Target::Accelerated(why);
    if (!target) {
        for (auto _ : state) state.SkipWithError(why.c_str());
        return;
    }
    BusiestRender(state, target.get());
}
BENCHMARK(BM_BusiestFrameRenderAccelerated)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same frames on a 1440 × 3200 phone (a 20:9 screen at four times the design's pixels), the
// scene laid out for it: every sprite and text drawn at 2.5 times the design's size.
constexpr int kPhoneWidth = 1440, kPhoneHeight = 3200;

void BM_BusiestFrameRenderSoftware1440x3200(benchmark::State& state) {
    auto target = bench::Target::Software(kPhoneWidth, kPhoneHeight);
    BusiestRender(state, target.get(), {kPhoneWidth, kPhoneHeight, 4, {}});
}
BENCHMARK(BM_BusiestFrameRenderSoftware1440x3200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BusiestFrameRenderAccelerated1440x3200(benchmark::State& state) {
    std::string why;
    auto target = bench::Target::Accelerated(why, kPhoneWidth, kPhoneHeight);
    if (!target) {
        for (auto _ : state) state.SkipWithError(why.c_str());
        return;
    }
    BusiestRender(state, target.get(), {kPhoneWidth, kPhoneHeight, 4, {}});
}
BENCHMARK(BM_BusiestFrameRenderAccelerated1440x3200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- how the frame cost grows with the grid ----

// Nodes that draw something and lie in view: shown, and inside every scroll view above them.
long InView(const Node& n, const Rect* clip) {
    if (!n.active || n.scale == 0) return 0;
    const Rect r = Input::ScreenRect(n);
    const bool inside = !clip || (r.left < clip->left + clip->width && r.left + r.width > clip->left && r.bottom < clip->bottom + clip->height &&
                                  r.bottom + r.height > clip->bottom);
    long count = (inside && (n.image || n.text)) ? 1 : 0;
    Rect own;
    const Rect* childClip = clip;
    if (n.scroll) {
        own = r;
        childClip = &own;
    }
    for (const auto& c : n.Children()) count += InView(*c, childClip);
    return count;
}

long AllNodes(const Node& n) {
    long count = 1;
    for (const auto& c : n.Children()) count += AllNodes(*c);
    return count;
}

// Args: cards in the grid, whether the grid is shown, and the scroll content's scale in percent
// (smaller shows more cards at once).
void BM_GridFrame(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const bool shown = state.range(1) != 0;
    const float scale = static_cast<float>(state.range(2)) / 100.0f;
    auto r = bench::StartGame(bench::GridScene(cards, Scratch()));
    Engine& e = r->engine();
    for (int f = 0; f < 90; ++f) e.Tick(kFrame);
    if (shown) {
        e.Call("Decor_Controller", "LevelsButton", std::nullopt);
        for (int f = 0; f < 90; ++f) e.Tick(kFrame);
    }
    if (Node* content = e.Find("Levels/Scroll/Content")) content->scale = scale;
    auto target = bench::Target::Software();
    Renderer renderer(target->renderer(), bench::Assets(), bench::FontDir());
    renderer.Draw(e.Root(), Viewport{});
    for (auto _ : state) {
        renderer.Draw(e.Root(), Viewport{});
        target->Finish();
    }
    const long inView = InView(e.Root(), nullptr);
    state.counters["nodes"] = static_cast<double>(AllNodes(e.Root()));
    state.counters["in_view"] = static_cast<double>(inView);
    state.counters["us_per_in_view"] =
        benchmark::Counter(static_cast<double>(inView), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_GridFrame)
    ->ArgNames({"cards", "shown", "scale%"})
    ->Args({64, 0, 100})
    ->Args({640, 0, 100})
    ->Args({64, 1, 100})
    ->Args({640, 1, 100})
    ->Args({640, 1, 50})
    ->Args({640, 1, 25})
    ->Unit(benchmark::kMicrosecond);

// The update of a frame while the grid scrolls (a fling decaying), with 64 and 640 cards: what
// moves is the same, so the cost should be too. The fling is started again every 30 frames
// (two stores, inside the timing: pausing the timer costs far more than the frame it would
// leave out), so every frame timed is one of a moving grid.
void BM_GridTick(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    auto r = bench::StartGame(bench::GridScene(cards, Scratch()));
    Engine& e = r->engine();
    for (int f = 0; f < 90; ++f) e.Tick(kFrame);
    e.Call("Decor_Controller", "LevelsButton", std::nullopt);
    for (int f = 0; f < 90; ++f) e.Tick(kFrame);
    Node* scroll = e.Find("Levels/Scroll");
    if (!scroll || !scroll->scroll) {
        state.SkipWithError("no Levels/Scroll");
        return;
    }
    long frame = 0, still = 0;
    for (auto _ : state) {
        if (frame++ % 30 == 0) {
            scroll->scroll->content->position.y = 200;
            scroll->scroll->velocity = 300;
        }
        e.Tick(kFrame);
        still += e.Idle();
    }
    // A frame that found the grid at rest would measure nothing that moves.
    state.counters["still_frames"] = static_cast<double>(still);
}
BENCHMARK(BM_GridTick)->ArgName("cards")->Arg(64)->Arg(640)->Unit(benchmark::kMicrosecond);

// Start-up against the scene's size: Game::Start and the first frame with the level grid
// holding 64, 640, 4,000 and 6,400 cards. The game refuses a scene of more than 50,000 nodes and
// 6,400 cards make about 64,300, so this benchmark alone raises the bound. Linear growth keeps the
// time per node flat, 6,400 cards under 10 times 640.
void BM_StartScaling(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const std::string assets = bench::GridScene(cards, Scratch());
    double game = 0, draw = 0;
    long nodes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto r = bench::StartGame(assets, ":memory:", SceneLimits{.maxNodes = 100000});
        const double started = bench::Seconds(Clock::now() - t0);
        if (!r->game) {
            state.SkipWithError("the game did not start");
            return;
        }
        const double drawn = FirstDraw(r->engine());
        game += started;
        draw += drawn;
        nodes = AllNodes(r->engine().Root());
        state.SetIterationTime(started + drawn);
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
    state.counters["game_start_ms"] = game * 1e3 / state.iterations();
    state.counters["first_draw_ms"] = draw * 1e3 / state.iterations();
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_StartScaling)->ArgName("cards")->Arg(64)->Arg(640)->Arg(4000)->Arg(6400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A session on a finished game that scrolls the whole level grid, every card showing its
// picture, from the last row to the first and back, a 60th of a second a frame, every frame drawn as
// the window draws it: the slowest frame (update and drawing, pictures read again as they come
// back included), and the most the sprites held.
void BM_GridScrollSession(benchmark::State& state) {
    const auto script = bench::PlayThrough(bench::Assets() + "/catalogue/levels.json", "call");
    Worst w;
    double peakSpriteMb = 0, pixels = 0;
    long over = 0, frames = 0, leftOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = bench::StartGame();
        std::ostringstream out;
        HeadlessDriver driver(r->engine(), &r->platform, out);
        for (const auto& line : script) driver.Execute(line);
        Engine& e = r->engine();
        auto target = bench::Target::Software();
        Renderer renderer(target->renderer(), bench::Assets(), bench::FontDir());
        renderer.SetWaitForPictures(false);   // as the window draws
        renderer.SetCulling(Culling());
        // The screen the play-through ends on, drawn once as the window has drawn it before
        // the player opens the grid (the first frame of a session is the start-up's figure).
        renderer.Draw(e.Root(), Viewport{});
        e.Call("Decor_Controller", "LevelsButton", std::nullopt);
        Node* scroll = e.Find("Levels/Scroll");
        if (!scroll || !scroll->scroll) {
            state.SkipWithError("no Levels/Scroll");
            return;
        }
        // The grid opens at the player's last level, here the bottom row: up to the first
        // row and back.
        Node& content = *scroll->scroll->content;
        const float start = content.position.y, travel = content.height - scroll->height;
        constexpr float kStep = 40;   // canvas units a frame: 2,400 a second, a brisk scroll
        const int steps = static_cast<int>(travel / kStep) + 1;
        double slowest = 0;
        state.ResumeTiming();
        for (int f = 0; f < 60 + 2 * steps; ++f) {
            // A second for the grid to slide in, then up and back down.
            if (f >= 60) {
                const int k = f - 60;
                const float along = k < steps ? k * kStep : (2 * steps - 1 - k) * kStep;
                content.position.y = start - std::min(along, travel);
            }
            const auto a = Clock::now();
            e.Tick(kFrame);
            renderer.Draw(e.Root(), Viewport{});
            target->Finish();
            const double sec = bench::Seconds(Clock::now() - a);
            w.Add(sec);
            slowest = std::max(slowest, sec);
            over += sec > 0.016;
            leftOut += renderer.Waiting();
            pixels += static_cast<double>(renderer.DrawnPixels());
            ++frames;
            peakSpriteMb = std::max(peakSpriteMb, renderer.Sprites().Bytes() / 1048576.0);
        }
        state.SetIterationTime(slowest);
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
    Report(state, w);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["frames_over_16ms"] = static_cast<double>(over);
    // Frames that went out without a picture still being read: it showed a frame or more later.
    state.counters["frames_left_picture_out"] = static_cast<double>(leftOut);
    state.counters["sprite_mb_peak"] = peakSpriteMb;
    state.counters["mpixels_drawn"] = frames ? pixels / frames / 1e6 : 0;   // a frame's, on average
}
BENCHMARK(BM_GridScrollSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- input ----

// One tap on a letter key, routed from the pointer to the key's handler as a finger's would be.
void BM_TapOnKey(benchmark::State& state) {
    auto r = bench::StartGame();
    Engine& e = r->engine();
    for (int f = 0; f < 90; ++f) e.Tick(kFrame);
    auto* g = e.Get<Gameplay_Controller>();
    const Rect rect = Input::ScreenRect(*g->lettersInKeyboard.at(0));
    const Vec2 at{rect.left + rect.width / 2, rect.bottom + rect.height / 2};
    for (auto _ : state) {
        e.Pointer().PointerDown(0, at);
        e.Pointer().PointerUp(0, at);
        state.PauseTiming();
        e.Call("Gameplay_Controller", "Delete", std::nullopt);
        for (int f = 0; f < 30; ++f) e.Tick(kFrame);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TapOnKey)->Unit(benchmark::kMicrosecond)->Iterations(200);

// All 64 levels from a fresh store file, through the headless driver's commands.
void BM_PlayThrough(benchmark::State& state) {
    const auto script = bench::PlayThrough(bench::Assets() + "/catalogue/levels.json", "press");
    double taps = 0, tapSeconds = 0;
    long completed = 0;
    const std::string store = Scratch() + "/playthrough.db";
    for (auto _ : state) {
        // On a store file, as a player's game: each completed level's write reaches the disk.
        state.PauseTiming();
        for (const char* end : {"", "-wal", "-shm"}) fs::remove(store + end);
        state.ResumeTiming();
        auto r = bench::StartGame("", store);
        std::ostringstream out;
        HeadlessDriver driver(r->engine(), &r->platform, out);
        for (const auto& line : script) {
            const bool tap = line.rfind("press", 0) == 0;
            const auto a = Clock::now();
            const std::string problem = driver.Execute(line);
            if (tap) {
                tapSeconds += bench::Seconds(Clock::now() - a);
                ++taps;
            }
            if (!problem.empty()) {
                state.SkipWithError((problem + ": " + line).c_str());
                return;
            }
        }
        completed = 0;
        for (const auto& [k, v] : r->engine().Store().All()) completed += k.rfind("Complete", 0) == 0 && k.find(' ') != std::string::npos;
    }
    if (completed != 64) state.SkipWithError(("the play-through completed " + std::to_string(completed) + " levels, not 64").c_str());
    state.counters["levels"] = static_cast<double>(completed);
    state.counters["taps"] = taps / state.iterations();
    state.counters["us_per_tap"] = taps ? tapSeconds / taps * 1e6 : 0;
}
BENCHMARK(BM_PlayThrough)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- idle ----

// What one wake of the window loop costs when nothing moves: a Tick and the idle check.
void BM_IdleTick(benchmark::State& state) {
    auto r = bench::StartGame();
    Engine& e = r->engine();
    for (int f = 0; f < 180; ++f) e.Tick(kFrame);
    for (auto _ : state) {
        e.Tick(kFrame);
        benchmark::DoNotOptimize(e.Idle());
    }
    state.counters["worked"] = e.Worked() ? 1 : 0;
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// ---- the store ----

// One durable write (WAL, synchronous FULL) to a file on the disk the game's store lives on.
void BM_StoreDurableWrite(benchmark::State& state) {
    const std::string file = Scratch() + "/store.db";
    fs::remove(file);
    SettingsStore store(file);
    int i = 0;
    for (auto _ : state) {
        ++i;
        store.SetInt("Complete" + std::to_string(i % 16) + " " + std::to_string(i % 4), i);
    }
    state.SetLabel(store.Failed() ? "a write failed" : file);
}
BENCHMARK(BM_StoreDurableWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
    return 0;
}
