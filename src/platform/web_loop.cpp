// The page's loop, in JavaScript, in the worker the game runs in (web/CMakeLists.txt):
// requestAnimationFrame only when a frame is wanted, a timer for the next timed step, and a wake
// for every event that SDL queues (SDL's listeners stay on the page and hand their events to
// the worker). The frames run are counted in shared memory, and the page reads the count as
// Module.picquizLoop, so the browser test can see that a page at rest runs none.
#include "platform/web_loop.h"

#include <SDL.h>
#include <emscripten.h>

#include <atomic>
#include <cstdint>

#include "platform/web_page_thread.h"

namespace {

int (*loopFrame)(void*) = nullptr;
void* loopArg = nullptr;
std::atomic<int> calls{0};
std::atomic<int> asked{0};    // animation frames the loop asked the browser for

EM_JS(void, JsRunLoop, (), {
    var loop = Module['picquizLoop'] = { pending: false, timer: 0, stopped: false };
    // A message to itself runs as a task of its own, after what the worker has waiting (the
    // page's events among them), with none of setTimeout's clamping of nested timers to 4 ms.
    // In a worker a message to `self` would go to the page, so the loop has a channel of its own.
    var channel = new MessageChannel();
    var run = function() {
        loop.pending = false;
        if (loop.stopped) return;
        if (loop.timer) { clearTimeout(loop.timer); loop.timer = 0; }
        var next = Module['_picquiz_loop_frame']();
        if (next === 0) wake();
        else if (next > 0) loop.timer = setTimeout(wake, next);
        else if (next === -2) loop.stopped = true;
        else if (next === -3) { loop.pending = true; channel.port2.postMessage(0); }
    };
    channel.port1.onmessage = run;
    // Drawing waits for the animation frame even when a timer or an event wakes the loop, so the
    // canvas changes only when the browser is about to show it. Chromium's dedicated workers
    // have requestAnimationFrame; elsewhere a timer stands in for it.
    var frameLater = typeof requestAnimationFrame === 'function' ? requestAnimationFrame
                                                                : function(f) { return setTimeout(f, 16); };
    var wake = function() {
        if (loop.pending || loop.stopped) return;
        loop.pending = true;
        Module['_picquiz_loop_asked']();
        frameLater(run);
    };
    loop.wake = wake;
    wake();
});

// The loop is the worker's; SDL's audio queues its few events on the page's thread, and those
// need no frame of their own (the next frame reads them).
EM_JS(void, JsWake, (), {
    var loop = Module['picquizLoop'];
    if (loop && typeof loop.wake === 'function') loop.wake();
});

// On the page: what the test and the developer tools read, from the shared counters.
EM_JS(void, JsPublishLoop, (), {
    Module['picquizLoop'] = {
        get frames() { return Module['_picquiz_loop_calls'](); },
        get asked() { return Module['_picquiz_loop_requests'](); }
    };
});

// Every event SDL queues (pointer, touch, keys, a resize, the page shown again) wakes the loop,
// which then reads it in a frame. Not the marker that SDL queues itself as a frame polls: that
// would wake the loop again after every frame.
int WakeOnEvent(void*, SDL_Event* e) {
    if (e->type == SDL_POLLSENTINEL) return 0;
    JsWake();
    return 0;
}

}  // namespace

extern "C" {
// The loop's JavaScript calls these; not for anything else.
EMSCRIPTEN_KEEPALIVE int picquiz_loop_frame() {
    calls.fetch_add(1);
    return loopFrame(loopArg);
}
EMSCRIPTEN_KEEPALIVE void picquiz_loop_asked() { asked.fetch_add(1); }
EMSCRIPTEN_KEEPALIVE int picquiz_loop_calls() { return calls.load(); }
EMSCRIPTEN_KEEPALIVE int picquiz_loop_requests() { return asked.load(); }
}

namespace web_loop {

void Run(int (*frame)(void*), void* arg) {
    loopFrame = frame;
    loopArg = arg;
    page_thread::Run([] { JsPublishLoop(); });
    SDL_AddEventWatch(WakeOnEvent, nullptr);
    JsRunLoop();
}

int Calls() { return calls.load(); }

}  // namespace web_loop
