// The page's loop, in JavaScript: requestAnimationFrame only when a frame is wanted, a timer for
// the next timed step, and listeners that wake it for input. Module.picquizLoop counts the frames
// run, so the browser test can see that a page at rest runs none.
#include "platform/web_loop.h"

#include <emscripten.h>

#include <cstdint>

namespace {

EM_JS(void, JsRunLoop, (int frame, int arg), {
    var loop = Module['picquizLoop'] = { frames: 0, pending: false, timer: 0, stopped: false };
    // A message to itself runs as a task of its own, after what the browser has waiting, with
    // none of setTimeout's clamping of nested timers to 4 ms.
    var channel = new MessageChannel();
    var run = function() {
        loop.pending = false;
        if (loop.stopped) return;
        if (loop.timer) { clearTimeout(loop.timer); loop.timer = 0; }
        loop.frames++;
        var next = dynCall('iii', frame, [arg]);
        if (next === 0) wake();
        else if (next > 0) loop.timer = setTimeout(wake, next);
        else if (next === -2) loop.stopped = true;
        else if (next === -3) { loop.pending = true; channel.port2.postMessage(0); }
    };
    channel.port1.onmessage = run;
    // Drawing waits for the animation frame even when a timer or an event wakes the loop, so the
    // canvas changes only when the browser is about to show it.
    var wake = function() {
        if (loop.pending || loop.stopped) return;
        loop.pending = true;
        requestAnimationFrame(run);
    };
    loop.wake = wake;
    // SDL has its own listeners for these and queues the events; this only makes sure a frame
    // comes to read them. Capture, so that nothing that stops the event on its way hides it.
    var input = ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'mousedown', 'mousemove', 'mouseup',
                 'touchstart', 'touchmove', 'touchend', 'touchcancel', 'wheel', 'keydown', 'keyup', 'resize',
                 'focus', 'blur'];
    input.forEach(function(type) { window.addEventListener(type, wake, { capture: true, passive: true }); });
    document.addEventListener('visibilitychange', function() { if (!document.hidden) wake(); });
    wake();
});

EM_JS(int, JsCalls, (), { return Module['picquizLoop'] ? Module['picquizLoop'].frames : 0; });

}  // namespace

namespace web_loop {

void Run(int (*frame)(void*), void* arg) {
    // A wasm function pointer is its index in the function table, which dynCall takes.
    JsRunLoop(static_cast<int>(reinterpret_cast<intptr_t>(frame)), static_cast<int>(reinterpret_cast<intptr_t>(arg)));
}

int Calls() { return JsCalls(); }

}  // namespace web_loop
