// The desktop window and its loop.
//
// Each pass of the loop runs the frame that the page runs too (platform/sdl_frame.h): the clock
// moved to the present (capped, so a stall does not jump the game), every waiting event handled,
// and a drawing if anything changed or moves; otherwise the loop sleeps in the event wait until
// the next timed step is due or the sound stream is to close, and with neither, until an event
// (a quit signal is one: platform/quit_signals.h). The clock moves before the events, so that a
// tap's movement starts in the frame drawn for it, not a sleep later.
#include "platform/window_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <malloc.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "core/layout.h"
#include "platform/desktop_platform.h"
#include "platform/quit_signals.h"
#include "platform/sdl_events.h"
#include "platform/sdl_frame.h"
#include "render/launch_screen.h"
#include "render/renderer.h"
#include "render/sprite_prefetch.h"

namespace {

constexpr double kMaxStep = 0.1;
constexpr double kDefaultRefresh = 60.0;   // where the display does not say its rate

// The accelerated renderer where the machine has a graphics device; SDL's own software renderer
// where it has none (a virtual machine, a virtual X server), since OpenGL there is Mesa's
// software rasteriser, which costs about 90 MB and 100 ms before the first frame, for frames the
// software renderer draws too. PICQUIZ_RENDERER=software|accelerated decides instead, and so does
// SDL's own SDL_RENDER_DRIVER.
bool SoftwareRenderer() {
    if (const char* r = std::getenv("PICQUIZ_RENDERER")) return std::string(r) == "software";
    if (std::getenv("SDL_RENDER_DRIVER")) return false;
#ifdef __linux__
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return false;
    return true;
#else
    return false;
#endif
}

// Everything before the first frame that needs neither a window nor the main thread: the
// configuration, the store, the scene, and its pictures decoded. It runs on a thread of its own
// while SDL opens the display, which takes about as long. The start-up hooks are not part of it:
// they, like every later hook, run on the main thread (an ad network's library insists on it).
struct Prepared {
    std::unique_ptr<Game> game;
    std::string error;
    DecodedSprites sprites;
};

Prepared Prepare(const GameOptions& options, const SceneTypes& types, Platform platform) {
    // While it opens the display SDL sets the process's locale to the user's for a moment; this
    // thread reads numbers from text (a decimal comma would break them) and keeps the C locale.
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    locale_t before = c ? uselocale(c) : nullptr;
    Prepared p;
    p.game = Game::Load(options, types, platform, p.error);
    if (p.game) p.sprites = DecodeShownSprites(p.game->engine().Root(), options.assets, static_cast<int>(std::thread::hardware_concurrency()));
    if (c) {
        uselocale(before);
        freelocale(c);
    }
    return p;
}

// Seconds between two refreshes of the display that shows the window.
double RefreshInterval(SDL_Window* window) {
    SDL_DisplayMode mode;
    const int hz = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 0;
    return 1.0 / (hz > 0 ? hz : kDefaultRefresh);
}

// The calling thread's processor time and its time waiting for a processor, in ms, from the
// scheduler's own count (Linux): a frame on a shared machine can be slow for want of a core.
std::pair<double, double> ThreadSchedule() {
    unsigned long long ran = 0, waited = 0;
#ifdef __linux__
    if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(f, "%llu %llu", &ran, &waited) != 2) ran = waited = 0;
        std::fclose(f);
    }
#endif
    return {static_cast<double>(ran) / 1e6, static_cast<double>(waited) / 1e6};
}

// Whether an event can change what the game shows: a mouse moving with no button held cannot.
bool Changes(const SDL_Event& e) {
    if (e.type == SDL_MOUSEMOTION) return (e.motion.state & SDL_BUTTON_LMASK) != 0;
    return e.type != SDL_KEYUP && e.type != SDL_TEXTINPUT;
}

}  // namespace

int RestSleepMs(double now, double nextWake, double streamCloses) {
    const double until = std::min(nextWake, streamCloses);
    if (!std::isfinite(until)) return -1;
    const double ms = (until - now) * 1000.0;
    if (ms < 0) return 0;
    // Rounded up, and a millisecond over, so that the step is due when the wait ends rather
    // than a hair before; bounded to fit the wait's int.
    return static_cast<int>(std::min(std::ceil(ms) + 1, 1e9));
}

int RunWindow(GameOptions options, const SceneTypes& types, const WindowOptions& windowOptions) {
#ifdef __GLIBC__
    // Pictures come and go as the level grid scrolls (a fifth of a MB to a MB each). Kept out of
    // the heap, each one let go gives its memory back at once, where glibc would otherwise raise
    // its threshold after the first and keep the heap as large as it ever was; and the threads
    // that read them share two arenas rather than holding one each.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
    const std::string& language = windowOptions.language;
    const std::string& network = windowOptions.network;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A game that sits still costs nothing, so it need not hold the screen saver off either;
    // holding it off would also start a D-Bus session bus where none runs.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const bool software = SoftwareRenderer();
    // Otherwise SDL puts the software renderer's frames on the screen through OpenGL.
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // One line on standard output for each frame presented: "frame N SECONDS MS UPDATE EVENTS
    // DRAW FLUSH PRESENT CPU WAIT", what the benchmarks count, MS being the frame's own work, then
    // its parts (SdlOutput::Steps), then the main thread's processor time in it and its time
    // waiting for a processor (the rest is the present waiting for the display).
    const char* frameLog = std::getenv("PICQUIZ_FRAME_LOG");
    const bool logFrames = frameLog && *frameLog && std::string(frameLog) != "0";
    // Before the first thread below starts, so that none of them takes a quit signal: the
    // watcher started once SDL's events run turns it into SDL_QUIT. Its end gives the caller's
    // thread back its signals, on every way out.
    QuitSignalWatch quitWatch;
    if (options.store.empty()) {
        char* pref = SDL_GetPrefPath("PicQuiz Studio", "picquiz");
        options.store = std::string(pref ? pref : "./") + "settings.db";
        SDL_free(pref);
    }

    MixerAudio audio(options.assets + "/sounds");
    HapticVibration vibration;
    SystemNetwork net;
    if (!network.empty()) net.Override(network == "on" ? 1 : 0);
    LocaleLanguage localeLanguage;
    struct FixedLanguage : SystemLanguage {
        std::string code;
        std::string Code() override { return code; }
    } fixedLanguage;
    fixedLanguage.code = language;
    UrlStoreApp storeApp;
    SdlApplication app;
    Platform platform{&audio, &vibration, &net, language.empty() ? static_cast<SystemLanguage*>(&localeLanguage) : &fixedLanguage,
                      &storeApp, &app};
    // The game takes no typed text (its keyboard is on the screen), so X11's input method needs
    // no compose table; reading the locale's one was 16-18 ms of SDL_Init. Set before the thread
    // starts (the environment is not for writing beside readers) and taken back once it is done,
    // so that programs the game opens (a store page's browser) get the player's own.
    const bool composeGiven = std::getenv("XCOMPOSEFILE") != nullptr;
    if (!composeGiven) setenv("XCOMPOSEFILE", "/dev/null", 1);
    // Joined before anything below uses the game; on an early return the future's end waits for it.
    std::future<Prepared> preparing = std::async(std::launch::async, Prepare, std::cref(options), std::cref(types), platform);

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) < 0) {
        std::fprintf(stderr, "picquiz: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    // Without a display SDL settles for a driver that shows nothing; unasked for, that would leave
    // the game running where nobody can see or close it.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !std::getenv("SDL_VIDEODRIVER") &&
                                                         (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
        std::fprintf(stderr, "picquiz: no display to open a window on (is DISPLAY or WAYLAND_DISPLAY set?); --headless runs without one\n");
        preparing.wait();   // the thread uses SDL too
        SDL_Quit();
        return 1;
    }
    // A signal that came before this waits, held back, until the watcher takes it.
    quitWatch.Start();
    if (TTF_Init() < 0) std::fprintf(stderr, "picquiz: cannot start the font library: %s\n", TTF_GetError());
    LaunchScreen launch;
    const std::string launchError = LoadLaunchScreen(options.assets + "/scene/launch.json", launch);

    SDL_DisplayMode mode;
    int height = 900;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) height = std::clamp(mode.h - 120, 480, kDesignHeight);
    int width = height * kDesignWidth / kDesignHeight;
    if (windowOptions.width > 0 && windowOptions.height > 0) {
        width = windowOptions.width;
        height = windowOptions.height;
    }
    SDL_Window* window = SDL_CreateWindow("Picture Quiz", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "picquiz: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* target = software ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!target) target = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!target) {
        std::fprintf(stderr, "picquiz: cannot draw in the window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);

    // While the other thread still prepares the game, the launch screen goes on the screen: the
    // player sees the game at once, as soon as an empty window would show, and the window's
    // picture, fresh memory whose pages come at the first write, is paid for before the first frame.
    if (launchError.empty()) {
        DrawLaunchScreen(target, launch);
        SDL_RenderPresent(target);
    } else {
        std::fprintf(stderr, "picquiz: %s\n", launchError.c_str());
        SDL_SetRenderDrawColor(target, 0, 0, 0, 255);
        SDL_RenderClear(target);
        SDL_RenderFlush(target);
    }
    Prepared prepared = preparing.get();
    if (!composeGiven) unsetenv("XCOMPOSEFILE");
    std::unique_ptr<Game> game = std::move(prepared.game);
    if (!game) {
        std::fprintf(stderr, "picquiz: %s\n", prepared.error.c_str());
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Picture Quiz", prepared.error.c_str(), window);
        return 1;
    }
    game->Begin();
    Engine& engine = game->engine();
    WakeOnNotification(engine);
    const std::string fontDir =
        engine.Config().contains("fontDir") && engine.Config()["fontDir"].is_string() ? engine.Config()["fontDir"].get<std::string>()
                                                                                     : "/usr/share/fonts/truetype/dejavu";
    auto renderer = std::make_unique<Renderer>(target, options.assets, fontDir);
    renderer->Adopt(std::move(prepared.sprites));
    // A picture coming into view (a row of the level grid, a panel sliding in) is read on a
    // thread and shows a frame or two later, rather than holding up the frame that shows it.
    renderer->SetWaitForPictures(false);
    bool devicesOpen = false;
    OutputLayout layout;
    SdlOutput output{engine, *renderer, layout, window, target, {}};

    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    bool dirty = true;
    unsigned long frames = 0;
    Uint64 lastFrame = last;
    while (!app.QuitRequested()) {
        // Pictures still being read count as movement: frames keep coming, a refresh apart, until
        // the last one is in.
        const bool moving = !engine.Idle() || renderer->Waiting();
        bool slept = false;
        int sleptMs = -1;   // how long the rest's wait was allowed; -1 for until an event
        if (!moving && !dirty) {
            // Nothing moves: the first time, the panels' sprites are readied before the sleep
            // (a few milliseconds, once), rather than at a wake that a tap may take first.
            RehearseAtRest(output);
            // Sleep until an event, the next timed step, or the stream's close, and no longer:
            // a still game wakes for nothing else.
            sleptMs = RestSleepMs(engine.Now(), engine.NextWake(), audio.NextRest(engine.Now()));
            SDL_WaitEventTimeout(nullptr, sleptMs);
            slept = true;
        } else if (moving && !dirty) {
            // Something moves: the next frame starts a screen refresh after the last one did, not
            // as soon as the processor can draw it (where presenting does not wait for the screen).
            // The display is asked each time: the window may have moved to another one.
            const double since = (SDL_GetPerformanceCounter() - lastFrame) / freq;
            const int ms = static_cast<int>((RefreshInterval(window) - since) * 1000.0);
            if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
        }
        const std::pair<double, double> scheduleStart = logFrames ? ThreadSchedule() : std::pair<double, double>{};
        const Uint64 passStart = SDL_GetPerformanceCounter();
        const Uint64 now = SDL_GetPerformanceCounter();
        // A stall (a dragged window, a busy machine) is capped so that the game does not jump; a
        // sleep the loop chose itself is time that passed for the game too, or a waiting sequence
        // would resume a tenth of a second of game time per wake, seconds late.
        const double elapsed = (now - last) / freq;
        last = now;
        const FrameTime time{.before = !slept ? std::min(kMaxStep, elapsed)
                                       : sleptMs < 0 ? elapsed
                                                     : std::min(elapsed, sleptMs / 1000.0 + kMaxStep)};
        const bool drawn = RunFrame(output, time, dirty, [&](const SDL_Event& e) {
            if (e.type == SDL_QUIT) app.Quit();
            return Changes(e);
        });
        audio.Rest(engine.Now());
        if (drawn) {
            lastFrame = output.drawStart;
            // The frame's own work: its events (a tap's handler), the update, the drawing and the present.
            const double workMs = (SDL_GetPerformanceCounter() - passStart) * 1000.0 / freq;
            if (!devicesOpen) {
                // After the first frame, not before it: the player sees the game while the
                // sound server answers.
                audio.Open();
                vibration.Open();
                devicesOpen = true;
            }
            if (logFrames) {
                const SdlOutput::Steps& st = output.steps;
                const std::pair<double, double> scheduleEnd = ThreadSchedule();
                std::printf("frame %lu %.3f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", ++frames, SDL_GetTicks64() / 1000.0, workMs, st.update,
                            st.events, st.draw, st.flush, st.present, scheduleEnd.first - scheduleStart.first,
                            scheduleEnd.second - scheduleStart.second);
                std::fflush(stdout);
            }
        }
        if (windowOptions.afterPass && !windowOptions.afterPass(*game, layout.Fit(engine.Root(), target))) break;
    }
    if (engine.OffThreadEntries() > 0)
        std::fprintf(stderr, "picquiz: the game's code was entered %d times off its main thread\n", engine.OffThreadEntries());
    StopWaking(engine);
    quitWatch.Stop();   // its events go before SDL does
    // Textures and fonts go before the renderer and the font library that made them.
    renderer.reset();
    game.reset();
    SDL_DestroyRenderer(target);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
