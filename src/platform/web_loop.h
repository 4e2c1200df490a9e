// The page's loop: a frame runs on the browser's animation frame only while the game asks for
// one. Between them the page sleeps, costing nothing, until input arrives, the next timed step is
// due, or the page becomes visible again.
#pragma once

namespace web_loop {

// What a frame asks for next, besides a number of milliseconds to sleep (a positive value).
constexpr int kNextFrame = 0;      // another frame on the next animation frame
constexpr int kSleep = -1;         // nothing until input, a resize or the page shown again
constexpr int kStop = -2;          // no more frames at all

// Runs `frame(arg)` on the next animation frame, then as its answers ask; returns at once.
void Run(int (*frame)(void*), void* arg);

}  // namespace web_loop
