// The page's loop: a frame runs on the browser's animation frame only while the game asks for
// one. Between them the page sleeps, costing nothing, until input arrives, the next timed step is
// due, or the page becomes visible again.
#pragma once

namespace web_loop {

// What a frame asks for next, besides a number of milliseconds to sleep (a positive value).
constexpr int kNextFrame = 0;      // another frame on the next animation frame
constexpr int kSleep = -1;         // nothing until input, a resize or the page shown again
constexpr int kStop = -2;          // no more frames at all
// Again in a task of its own as soon as the browser has had its turn (input, a paint): for work
// cut into steps, each short, that must not wait an animation frame between them.
constexpr int kYield = -3;

// Runs `frame(arg)` on the next animation frame, then as its answers ask; returns at once.
void Run(int (*frame)(void*), void* arg);
// How many times the loop has called its frame function, the call running now included.
int Calls();

}  // namespace web_loop
