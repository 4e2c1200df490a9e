// The browser page and its loop.
//
// The loop (platform/web_loop) runs a frame on the browser's animation frame only while the game
// needs one. Each frame is the one the window runs too (platform/sdl_frame.h): every waiting
// event handled (pointer, touch, keys, canvas size), the clock moved by the time that passed, and
// a drawing only if something changed or moves: the canvas keeps its last picture otherwise.
// Then the page says when the next frame is due: at once while
// something moves, at the next timed step, or not until input comes, so a page at rest runs
// nothing at all.
// The canvas fills the page in the device's own pixels, and the scene is laid out for it, clear
// of the page's unsafe margins.
//
// Before the first frame of play the saved game is read back from IndexedDB; the store's file
// lives in that folder, and every durable write is followed by a write-out to IndexedDB. The
// start runs in short steps, one task each (see StartGame), so that the page stays responsive,
// and the game loads on a thread of its own meanwhile (see Prepare).
//
// The page can ask about the running game through Module.picquiz (see picquiz_probe below):
// read-only, for the browser test and for looking at the game from the developer tools.
//
// All of this runs in a worker beside the page (web/CMakeLists.txt): the canvas is an
// OffscreenCanvas there, SDL's listeners on the page queue the input to it, and what only the
// page's thread can do (its messages, its margins) is asked of that thread
// (platform/web_page_thread.h). The probe runs on the page's thread, between two frames.
#include "platform/web_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/input.h"
#include "core/whole_file.h"
#include "gameplay/gameplay_controller.h"
#include "platform/desktop_platform.h"
#include "platform/sdl_events.h"
#include "platform/sdl_frame.h"
#include "platform/web_loop.h"
#include "platform/web_page_thread.h"
#include "platform/web_platform.h"
#include "render/renderer.h"
#include "render/sprite_prefetch.h"

namespace {

constexpr double kMaxStep = 0.1;
// A timed step further off than this wakes the page early, and it sleeps again.
constexpr int kLongestSleepMs = 60000;
constexpr const char* kSaveDir = "/save";
// The page ships its own copies of the fonts (see web/CMakeLists.txt): the machine's font
// folder named in the configuration does not exist in the browser.
constexpr const char* kFontDir = "/fonts";

// The start, cut into steps that each run in a task of their own, so that the page answers
// between them and no one task holds the browser for long: the canvas's drawing context, the
// game loaded (configuration, store, scene), its start-up hooks, the first screen's pictures
// decoded, and the renderer with the first frame. The load runs on a thread of its own from the
// moment the game's worker starts (see Prepare), beside the canvas's step, as the window's
// backend loads beside opening the display; the load step takes the loaded game over. Each
// step's time goes to the probe's "startSteps" ("load": the load's own time on its thread).
enum class StartStep { Canvas, Load, Begin, Pictures, Renderer, Done };

struct WebPage {
    GameOptions options;
    const SceneTypes* types = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* target = nullptr;
    std::unique_ptr<MixerAudio> audio;
    bool audioOpen = false;
    BrowserVibration vibration;
    BrowserNetwork network;
    BrowserLanguage language;
    BrowserStoreApp storeApp;
    BrowserApplication app;
    std::unique_ptr<Game> game;
    std::unique_ptr<Renderer> renderer;
    DecodedSprites firstPictures;    // decoded in a step of their own, for the first frame to take
    OutputLayout layout;
    std::unique_ptr<SdlOutput> output;    // the frame's game, renderer and canvas, once started
    double lastMs = 0;
    int sleptMs = 0;              // what the last frame asked: 0 the next frame, -1 sleep, or ms
    bool dirty = true;
    StartStep step = StartStep::Canvas;
    // The thread that loads the game (Prepare); what it made is this thread's once joined.
    std::thread preparing;
    std::unique_ptr<Game> prepared;
    std::string prepareError;
    double prepareLoadMs = 0;
    struct StepTime {
        const char* step;
        double ms;
        int call;                 // the loop's call it ran in: a task of its own when they differ
    };
    std::vector<StepTime> steps;  // the start's steps, in order
    double firstFrameMs = 0;      // when the first frame was presented, from the page's navigation
    Viewport view;                // the scene's place on the canvas after the last frame, for the probe
    int canvasWidth = 0, canvasHeight = 0;    // the canvas's pixels after the last frame
    // Held by a frame as it runs, and by the probe on the page's thread, which so sees the game
    // between two frames only.
    std::mutex frameLock;
};

// The page outlives main(), which returns once the loop is set up; the probe, called from the
// page's JavaScript, has no other way to reach it (declared with the page's margins above).

EM_JS(void, JsStartedOnPage, (), {
    if (typeof Module['onGameStarted'] === 'function') Module['onGameStarted']();
});

EM_JS(void, JsFailedOnPage, (const char* message), {
    var text = UTF8ToString(message);
    if (typeof Module['onGameFailed'] === 'function') Module['onGameFailed'](text);
});

// The page's unsafe margins (a notch, rounded corners: CSS's safe-area insets) in the canvas's
// pixels, as web/shell.html measures them: 0 where the page says nothing.
// `ratio` is the canvas's pixels per CSS pixel (the canvas itself is the worker's).
EM_JS(float, JsInset, (int side, float ratio), {
    var insets = Module['safeInsets'];
    if (!insets) return 0;
    return (insets[side] || 0) * ratio;
});

void JsStarted() { page_thread::Run([] { JsStartedOnPage(); }); }
void JsFailed(const char* message) { page_thread::Run([message] { JsFailedOnPage(message); }); }

WebPage* page = nullptr;

Insets PageInsets() {
    Insets in;
    int pixels = 0, css = 0;
    if (page && page->target) SDL_GetRendererOutputSize(page->target, &pixels, nullptr);
    if (page && page->window) SDL_GetWindowSize(page->window, &css, nullptr);
    const float ratio = css > 0 ? float(pixels) / float(css) : 0.0f;
    page_thread::Run([&in, ratio] { in = {JsInset(0, ratio), JsInset(1, ratio), JsInset(2, ratio), JsInset(3, ratio)}; });
    return in;
}

EM_JS(void, JsInstallProbeOnPage, (), {
    var ask = function(what, arg) {
        // Until the start has run to the end there is nothing to ask the game about (and the
        // start's steps are not held up by the page waiting between them).
        if (!Module['_picquiz_started']()) return what === 'paths' ? [] : what === 'state' ? { started: false } : null;
        var out = Module.ccall('picquiz_probe', 'string', ['string', 'string'], [what, arg || ""]);
        return out ? JSON.parse(out) : null;
    };
    Module['picquiz'] = {
        node: function(path) { return ask('node', path); },
        level: function() { return ask('level'); },
        paths: function() { return ask('paths'); },
        state: function() { return ask('state'); }
    };
});

void JsInstallProbe() { page_thread::Run([] { JsInstallProbeOnPage(); }); }

std::atomic<bool> started{false};

// Notes a start step's time since t0 and the loop call that it ran in.
void Timed(WebPage& p, const char* step, double t0) { p.steps.push_back({step, emscripten_get_now() - t0, web_loop::Calls()}); }

// The canvas's drawing context: WebGL where the browser has it, else SDL's own pixels. No depth
// buffer (SDL asks for one by default): the scene is drawn in order, and a context without one
// is made sooner.
SDL_Renderer* MakeCanvasRenderer(SDL_Window* window) {
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (r) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    return r;
}

// On a thread of its own while the game's worker makes the canvas's context: the assets and the
// fonts into the worker's memory at once (one call to the page's thread, where the file system
// is, instead of one for every scene, picture and font file), then, once IndexedDB has given the
// saved game back, the game loaded. V8 compiles each function of the load on its first call,
// and that time too now passes beside the canvas's.
void Prepare(WebPage& p) {
    KeepFolderInMemory(p.options.assets);
    KeepFolderInMemory(kFontDir);
    save_folder::WaitUntilReady();
    Platform platform{p.audio.get(), &p.vibration, &p.network, &p.language, &p.storeApp, &p.app};
    const double t0 = emscripten_get_now();
    p.prepared = Game::Load(p.options, *p.types, platform, p.prepareError);
    p.prepareLoadMs = emscripten_get_now() - t0;
}

// Runs the next step of the start; returns what the loop should do next, or kNextFrame with
// p.step at Done once the game can run its first frame in this same task.
int StartGame(WebPage& p) {
    // Events that came before the game (a tap on the loading screen) belong to nothing.
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    const double t0 = emscripten_get_now();
    switch (p.step) {
    case StartStep::Canvas:
        p.target = MakeCanvasRenderer(p.window);
        Timed(p, "canvas", t0);
        if (!p.target) {
            std::fprintf(stderr, "picquiz: cannot draw on the canvas: %s\n", SDL_GetError());
            JsFailed(SDL_GetError());
            p.preparing.detach();   // the page outlives it, and nothing takes its game
            return web_loop::kStop;
        }
        p.step = StartStep::Load;
        return web_loop::kYield;
    case StartStep::Load:
        // Waits here for the rest of the load, if any: the page's thread is not this one and
        // answers the loading thread's calls meanwhile.
        p.preparing.join();
        p.game = std::move(p.prepared);
        p.steps.push_back({"load", p.prepareLoadMs, web_loop::Calls()});
        if (!p.game) {
            std::fprintf(stderr, "picquiz: %s\n", p.prepareError.c_str());
            JsFailed(p.prepareError.c_str());
            return web_loop::kStop;
        }
        p.step = StartStep::Begin;
        return web_loop::kYield;
    case StartStep::Begin:
        p.game->Begin();
        Timed(p, "begin", t0);
        p.game->store().afterWrite = [] { save_folder::Sync(); };
        // The start-up hooks may already have written (the first pack unlocked, a damaged file
        // set aside) before the hook was in place.
        save_folder::Sync();
        p.step = StartStep::Pictures;
        return web_loop::kYield;
    case StartStep::Pictures:
        // Decoding the PNGs is a large part of the first draw; the browser has no threads for
        // the game here, so they are decoded in a task of their own.
        p.firstPictures = DecodeShownSprites(p.game->engine().Root(), p.options.assets, 1);
        Timed(p, "pictures", t0);
        p.step = StartStep::Renderer;
        return web_loop::kYield;
    case StartStep::Renderer:
        p.renderer = std::make_unique<Renderer>(p.target, p.options.assets, kFontDir);
        p.renderer->Adopt(std::move(p.firstPictures));
        p.output = std::make_unique<SdlOutput>(SdlOutput{p.game->engine(), *p.renderer, p.layout, p.window, p.target, PageInsets});
        Timed(p, "renderer", t0);
        p.lastMs = emscripten_get_now();
        p.dirty = true;
        p.step = StartStep::Done;
        JsStarted();
        return web_loop::kNextFrame;
    case StartStep::Done:
        break;
    }
    return web_loop::kNextFrame;
}

// One frame of the page; returns when the next one is wanted (see web_loop.h).
int FrameLocked(WebPage& p);

int Frame(void* arg) {
    WebPage& p = *static_cast<WebPage*>(arg);
    std::lock_guard<std::mutex> hold(p.frameLock);
    const int next = FrameLocked(p);
    started.store(p.step == StartStep::Done && p.game != nullptr);
    if (p.output) {
        p.view = p.layout.Fit(p.game->engine().Root(), p.target, PageInsets());
        SDL_GetRendererOutputSize(p.target, &p.canvasWidth, &p.canvasHeight);
    }
    return next;
}

int FrameLocked(WebPage& p) {
    if (p.step != StartStep::Done) {
        const int next = StartGame(p);
        if (p.step != StartStep::Done) return next;
    }
    Engine& engine = p.game->engine();
    const double now = emscripten_get_now();
    const double elapsed = std::max(0.0, (now - p.lastMs) / 1000.0);
    p.lastMs = now;
    FrameTime time;
    if (p.sleptMs != 0) {
        // After a sleep the clock catches up first: the time passed while nothing ran, and a tap
        // that woke the page starts its tweens from now, not a sleep's length into them. A timed
        // step that woke it is due by now. (A stall of a moving game, a tab in the background,
        // stays capped so that the game does not jump.)
        time.before = p.sleptMs > 0 ? std::min(elapsed, kMaxStep + p.sleptMs / 1000.0) : elapsed;
    } else {
        time.after = std::min(elapsed, kMaxStep);
    }
    const bool drawn = RunFrame(*p.output, time, p.dirty, [&p](const SDL_Event& e) {
        const bool gesture = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN || e.type == SDL_KEYDOWN;
        if (gesture && !p.audioOpen) {
            // Before the event is handled, so that the sound of this very tap plays.
            p.audio->Open();
            p.audioOpen = true;
        }
        return true;
    });
    if (drawn && p.firstFrameMs == 0) {
        p.firstFrameMs = emscripten_get_now();
        p.steps.push_back({"first frame", p.firstFrameMs - now, web_loop::Calls()});
    }
    if (p.app.QuitRequested()) {
        // Ending the game on a phone closes it; in a tab the nearest thing is a fresh start,
        // after the store's last write has reached IndexedDB.
        p.output.reset();
        p.renderer.reset();
        p.game.reset();
        save_folder::RestartWhenSynced();
        return web_loop::kStop;
    }
    p.sleptMs = 0;
    if (!engine.Idle()) return web_loop::kNextFrame;
    const double wake = engine.NextWake();
    if (!std::isfinite(wake)) {
        p.sleptMs = web_loop::kSleep;
        return web_loop::kSleep;
    }
    // One millisecond past the due time, so that the frame it wakes finds the step due.
    p.sleptMs = static_cast<int>(std::clamp((wake - engine.Now()) * 1000.0 + 1, 1.0, double(kLongestSleepMs)));
    return p.sleptMs;
}

// The game is there to ask about once its start has run to the end.
bool Running(const WebPage& p) { return p.game && p.step == StartStep::Done; }

nlohmann::json ProbeNode(WebPage& p, const std::string& path) {
    if (!Running(p)) return nullptr;
    const Node* n = p.game->engine().Find(path);
    if (!n) return nullptr;
    // The node's rectangle in CSS pixels from the canvas's top left, where the page's events land.
    const Viewport& v = p.view;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(p.window, &ww, &wh);
    const float cssX = float(ww) / std::max(v.outputWidth, 1), cssY = float(wh) / std::max(v.outputHeight, 1);
    const Rect r = Input::ScreenRect(*n);
    nlohmann::json j;
    j["path"] = path;
    j["shown"] = n->ActiveInHierarchy();
    j["rect"] = {v.ToPixelX(r.left) * cssX, v.ToPixelY(r.bottom + r.height) * cssY, r.width * v.scale * cssX, r.height * v.scale * cssY};
    if (n->image) j["sprite"] = n->image->sprite.name;
    if (n->text) j["text"] = n->text->value;
    if (n->button) j["interactable"] = n->button->interactable;
    return j;
}

nlohmann::json ProbeLevel(const WebPage& p) {
    if (!Running(p)) return nullptr;
    auto* g = p.game->engine().Get<Gameplay_Controller>();
    if (!g) return nullptr;
    const Levels& level = g->CurrentLevel();
    nlohmann::json keys = nlohmann::json::array();
    for (const Node* k : g->lettersInKeyboard) keys.push_back(k ? k->Path() : "");
    return {{"pack", g->packNumb},
            {"level", g->lvlID},
            {"answer", level.trueAnswer},
            {"keyboard", level.KeyboardUP + level.KeyboardDOWN},
            {"keys", keys}};
}

nlohmann::json ProbePaths(const WebPage& p) {
    nlohmann::json out = nlohmann::json::array();
    if (!Running(p)) return out;
    auto walk = [&out](const Node& n, auto& self) -> void {
        out.push_back(n.Path());
        for (const auto& c : n.Children()) self(*c, self);
    };
    for (const auto& c : p.game->engine().Root().Children()) walk(*c, walk);
    return out;
}

nlohmann::json ProbeState(const WebPage& p) {
    nlohmann::json j;
    j["started"] = Running(p);
    if (!Running(p)) return j;
    Engine& engine = p.game->engine();
    j["idle"] = engine.Idle();
    j["touches"] = engine.Pointer().TouchCount();
    j["store"] = p.game->store().All();
    j["storePath"] = p.game->store().Path();
    // Game::Start's share of the start: the load and the start-up hooks.
    double startMs = 0;
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& s : p.steps) {
        steps.push_back({{"step", s.step}, {"ms", s.ms}, {"call", s.call}});
        if (std::string_view(s.step) == "load" || std::string_view(s.step) == "begin") startMs += s.ms;
    }
    j["startMs"] = startMs;
    j["startSteps"] = steps;
    j["firstFrameMs"] = p.firstFrameMs;
    // The canvas's own pixels: the page's element only stands in for the worker's canvas.
    j["canvas"] = {p.canvasWidth, p.canvasHeight};
    return j;
}

}  // namespace

// Read-only answers about the running game, as JSON ("null" when there is nothing to say):
// "node" PATH: shown, sprite, text and the rectangle in CSS pixels of the canvas; "level": the
// current level's pack, index, answer, key faces and key node paths; "paths": every node's path;
// "state": started, idle, the fingers on the screen, the store, and the start's figures
// (startMs, firstFrameMs, and startSteps: each step's name, time and loop call). Valid until the
// next call.
// Whether the probe has a game to ask about; read by the probe's JavaScript on the page.
extern "C" EMSCRIPTEN_KEEPALIVE int picquiz_started() { return started.load() ? 1 : 0; }

extern "C" EMSCRIPTEN_KEEPALIVE const char* picquiz_probe(const char* what, const char* arg) {
    static std::string out;
    nlohmann::json j;
    std::unique_lock<std::mutex> hold;
    if (page) {
        // A frame may be waiting on this thread for one of its calls (the file system, the
        // page's margins): those run while the frame is waited for, or neither would end.
        hold = std::unique_lock<std::mutex>(page->frameLock, std::try_to_lock);
        while (!hold.owns_lock()) {
            emscripten_main_thread_process_queued_calls();
            hold.try_lock();
        }
    }
    const std::string w = what ? what : "";
    if (page && w == "node") j = ProbeNode(*page, arg ? arg : "");
    else if (page && w == "level") j = ProbeLevel(*page);
    else if (page && w == "paths") j = ProbePaths(*page);
    else if (page && w == "state") j = ProbeState(*page);
    // A store key or a text of any bytes must not end the page: they are written replaced.
    out = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out.c_str();
}

int RunWeb(GameOptions options, const SceneTypes& types) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) < 0) {
        std::fprintf(stderr, "picquiz: cannot use the canvas: %s\n", SDL_GetError());
        JsFailed(SDL_GetError());
        return 1;
    }
    if (TTF_Init() < 0) std::fprintf(stderr, "picquiz: cannot start the font library: %s\n", TTF_GetError());

    auto* p = new WebPage();
    p->options = std::move(options);
    p->options.store = std::string(kSaveDir) + "/settings.db";
    p->types = &types;
    // Resizable and high-DPI: the canvas takes its size from the page's CSS, in device pixels.
    // Made for OpenGL at once: SDL's WebGL renderer otherwise makes the window again, and a
    // window made or ended on the canvas adds or removes each of its twenty listeners on the
    // page's thread, one call to it and one wait each: about half of the canvas's step.
    p->window = SDL_CreateWindow("Picture Quiz", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 360, 640,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
    if (!p->window) {
        std::fprintf(stderr, "picquiz: cannot use the canvas: %s\n", SDL_GetError());
        JsFailed(SDL_GetError());
        return 1;
    }
    page = p;
    JsInstallProbe();
    save_folder::Mount(kSaveDir);
    // The sound device opens at the player's first touch or key (see Frame): a browser lets no
    // page play before that, and opening it costs a long moment that the first frame need not
    // wait.
    p->audio = std::make_unique<MixerAudio>(p->options.assets + "/sounds");
    p->preparing = std::thread(Prepare, std::ref(*p));
    web_loop::Run(Frame, p);
    return 0;
}
