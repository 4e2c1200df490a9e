// The desktop window and its loop.
//
// Each pass of the loop: handle every waiting event (pointer, keys, window), advance the clock
// by the time that passed (capped, so a stall does not jump the game), draw if anything changed
// or moves, and otherwise sleep in the event wait until the next timed step is due.
#include "platform/window_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>

#include "core/renderer.h"
#include "platform/desktop_platform.h"

namespace {

constexpr double kMaxStep = 0.1;
constexpr int kLongestSleepMs = 1000;

// A quit signal (Ctrl+C, a session ending) only sets this; the loop sees it within a second.
std::atomic<bool> quitSignalled{false};
extern "C" void OnQuitSignal(int) { quitSignalled = true; }

Viewport Fit(SDL_Renderer* r) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    Viewport v;
    v.scale = std::min(w / 720.0f, h / 1280.0f);
    v.left = (w - 720 * v.scale) / 2;
    v.top = (h - 1280 * v.scale) / 2;
    v.outputWidth = w;
    v.outputHeight = h;
    return v;
}

// Output pixels to reference-screen pixels (bottom left, y up).
Vec2 ToScreen(const Viewport& v, float px, float py) { return {(px - v.left) / v.scale, 1280.0f - (py - v.top) / v.scale}; }

std::string KeyName(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
    if (k == SDLK_2 || k == SDLK_KP_2) return "2";
    if (k == SDLK_7 || k == SDLK_KP_7) return "7";
    if (k == SDLK_BACKSPACE) return "Backspace";
    if (k == SDLK_LEFT) return "Left";
    if (k == SDLK_RIGHT) return "Right";
    return {};
}

}  // namespace

int RunWindow(GameOptions options, const SceneTypes& types, const WindowOptions& windowOptions) {
    const std::string& language = windowOptions.language;
    const std::string& network = windowOptions.network;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::signal(SIGTERM, OnQuitSignal);
    std::signal(SIGINT, OnQuitSignal);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) < 0) {
        std::fprintf(stderr, "picquiz: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    if (TTF_Init() < 0) std::fprintf(stderr, "picquiz: cannot start the font library: %s\n", TTF_GetError());
    if (options.store.empty()) {
        char* pref = SDL_GetPrefPath("PicQuiz Studio", "picquiz");
        options.store = std::string(pref ? pref : "./") + "settings.db";
        SDL_free(pref);
    }

    SDL_DisplayMode mode;
    int height = 900;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) height = std::clamp(mode.h - 120, 480, 1280);
    int width = height * 9 / 16;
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
    SDL_Renderer* target = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!target) target = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!target) {
        std::fprintf(stderr, "picquiz: cannot draw in the window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);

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

    std::string error;
    auto game = Game::Start(options, types, platform, error);
    if (!game) {
        std::fprintf(stderr, "picquiz: %s\n", error.c_str());
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Picture Quiz", error.c_str(), window);
        return 1;
    }
    Engine& engine = game->engine();
    const std::string fontDir =
        engine.Config().contains("fontDir") ? engine.Config()["fontDir"].get<std::string>() : "/usr/share/fonts/truetype/dejavu";
    auto renderer = std::make_unique<Renderer>(target, options.assets, fontDir);

    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    bool dirty = true;
    while (!app.QuitRequested() && !quitSignalled) {
        SDL_Event e;
        const bool moving = !engine.Idle();
        if (!moving && !dirty) {
            // Nothing moves: sleep until an event, or until the next timed step is due.
            const double wake = engine.NextWake();
            // The wait wakes at least once a second: a quit signal sets only a flag, which the
            // next look at the event queue turns into a quit event.
            int timeout = kLongestSleepMs;
            if (std::isfinite(wake)) timeout = static_cast<int>(std::clamp((wake - engine.Now()) * 1000.0 + 1, 0.0, double(kLongestSleepMs)));
            const int got = SDL_WaitEventTimeout(&e, timeout);
            if (got) SDL_PushEvent(&e);
        }
        const Viewport v = Fit(target);
        while (SDL_PollEvent(&e)) {
            dirty = true;
            switch (e.type) {
                case SDL_QUIT: app.Quit(); break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                        float sx = 1, sy = 1;
                        SDL_RenderGetScale(target, &sx, &sy);
                        int ww, wh, ow, oh;
                        SDL_GetWindowSize(window, &ww, &wh);
                        SDL_GetRendererOutputSize(target, &ow, &oh);
                        engine.Pointer().PointerDown(0, ToScreen(v, e.button.x * float(ow) / ww, e.button.y * float(oh) / wh));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK)) {
                        int ww, wh, ow, oh;
                        SDL_GetWindowSize(window, &ww, &wh);
                        SDL_GetRendererOutputSize(target, &ow, &oh);
                        engine.Pointer().PointerMove(0, ToScreen(v, e.motion.x * float(ow) / ww, e.motion.y * float(oh) / wh));
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                        int ww, wh, ow, oh;
                        SDL_GetWindowSize(window, &ww, &wh);
                        SDL_GetRendererOutputSize(target, &ow, &oh);
                        engine.Pointer().PointerUp(0, ToScreen(v, e.button.x * float(ow) / ww, e.button.y * float(oh) / wh));
                    }
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    const Vec2 p = ToScreen(v, e.tfinger.x * v.outputWidth, e.tfinger.y * v.outputHeight);
                    const int id = 1000 + static_cast<int>(e.tfinger.fingerId & 0xffff);
                    if (e.type == SDL_FINGERDOWN) engine.Pointer().PointerDown(id, p);
                    if (e.type == SDL_FINGERMOTION) engine.Pointer().PointerMove(id, p);
                    if (e.type == SDL_FINGERUP) engine.Pointer().PointerUp(id, p);
                    break;
                }
                case SDL_KEYDOWN: {
                    const std::string key = KeyName(e.key.keysym.sym);
                    if (!key.empty() && !e.key.repeat)
                        for (auto& c : engine.Controllers()) c->OnKeyboard(key);
                    break;
                }
                default: break;
            }
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = std::min(kMaxStep, (now - last) / freq);
        last = now;
        engine.Tick(dt);
        if (dirty || engine.Worked()) {
            renderer->Draw(engine.Root(), Fit(target));
            SDL_RenderPresent(target);
            dirty = false;
        }
    }
    // Textures and fonts go before the renderer and the font library that made them.
    renderer.reset();
    game.reset();
    SDL_DestroyRenderer(target);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
