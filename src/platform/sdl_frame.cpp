// The frame that the window and the page share.
#include "platform/sdl_frame.h"

#include <cmath>

void Advance(Engine& engine, double dt) {
    const double toWake = engine.NextWake() - engine.Now();
    constexpr double kBeforeWake = 1e-4;
    if (std::isfinite(toWake) && toWake > kBeforeWake && toWake < dt) {
        engine.Tick(toWake - kBeforeWake);
        dt -= toWake - kBeforeWake;
    }
    engine.Tick(dt);
}

void WakeOnNotification(Engine& engine) {
    const Uint32 wake = SDL_RegisterEvents(1);
    if (wake == static_cast<Uint32>(-1)) return;   // none left: the wait's own timeout still comes
    engine.AdSeam().SetWake([wake] {
        SDL_Event e{};
        e.type = wake;
        SDL_PushEvent(&e);   // thread-safe; a full queue wakes the loop anyway
    });
}

void StopWaking(Engine& engine) { engine.AdSeam().SetWake(nullptr); }

bool RehearseAtRest(SdlOutput& out) {
    // The first rest: the panels not yet shown get their sprites ready, off the screen, so that
    // their first showing costs no more than any other frame of it.
    if (out.renderer.Rehearsed() || !out.engine.Idle() || out.renderer.Waiting()) return false;
    const Insets unsafe = out.unsafe ? out.unsafe() : Insets{};
    return out.renderer.Rehearse(out.engine.Root(), out.layout.Fit(out.engine.Root(), out.target, unsafe));
}

bool RunFrame(SdlOutput& out, FrameTime time, bool& dirty, const std::function<bool(const SDL_Event&)>& onEvent) {
    Engine& engine = out.engine;
    auto unsafe = [&out] { return out.unsafe ? out.unsafe() : Insets{}; };
    const double msPerTick = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 start = SDL_GetPerformanceCounter();
    bool worked = false;
    if (time.before > 0) {
        Advance(engine, time.before);
        worked = engine.Worked();
    }
    const Uint64 eventsStart = SDL_GetPerformanceCounter();
    // The events land where the scene stands now; a resize among them is laid out for the drawing.
    const Viewport v = out.layout.Fit(engine.Root(), out.target, unsafe());
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (onEvent(e)) dirty = true;
        DeliverEvent(engine, out.window, v, e);
    }
    const Uint64 eventsEnd = SDL_GetPerformanceCounter();
    if (time.after > 0) {
        Advance(engine, time.after);
        worked = engine.Worked();
    }
    // A picture still being read leaves a gap that the next drawing fills, once it is in.
    if (!dirty && !worked && !out.renderer.Waiting()) {
        RehearseAtRest(out);
        return false;
    }
    out.drawStart = SDL_GetPerformanceCounter();
    out.renderer.Draw(engine.Root(), out.layout.Fit(engine.Root(), out.target, unsafe()));
    const Uint64 flushStart = SDL_GetPerformanceCounter();
    // The present would carry out the queued calls itself; done first, each part is timed alone.
    SDL_RenderFlush(out.target);
    const Uint64 presentStart = SDL_GetPerformanceCounter();
    SDL_RenderPresent(out.target);
    const Uint64 end = SDL_GetPerformanceCounter();
    out.steps = {.update = static_cast<double>((eventsStart - start) + (out.drawStart - eventsEnd)) * msPerTick,
                 .events = static_cast<double>(eventsEnd - eventsStart) * msPerTick,
                 .draw = static_cast<double>(flushStart - out.drawStart) * msPerTick,
                 .flush = static_cast<double>(presentStart - flushStart) * msPerTick,
                 .present = static_cast<double>(end - presentStart) * msPerTick};
    dirty = false;
    return true;
}
