// The desktop window: the scene laid out for the window's size in its real pixels, the mouse
// and touch as fingers, and a loop that draws only when something changed or moves.
#pragma once

#include <functional>
#include <string>

#include "core/layout.h"
#include "core/scene_loader.h"
#include "game.h"

struct WindowOptions {
    std::string language;       // the system language to report; empty asks the system
    std::string network;        // "on" or "off" overrides the system's reachability
    int width = 0, height = 0;  // the window's size in pixels; 0 fits it to the screen
    // Called on the loop's thread at the end of every pass (its events handled, its frame drawn),
    // with where the canvas lies in the window's pixels; the loop ends when it returns false.
    // For tests that drive the window with real input and look at the game it runs.
    std::function<bool(Game&, const Viewport&)> afterPass;
};

// How long the loop at rest sleeps, in ms, the game clock at `now`: until the next timed step
// (`nextWake`) or the moment the sound stream is to close (`streamCloses`), whichever is first,
// a millisecond over; -1 (until an event) when neither will come, both being infinite.
int RestSleepMs(double now, double nextWake, double streamCloses);

// Runs the game in a window until it is closed; returns the exit status.
int RunWindow(GameOptions options, const SceneTypes& types, const WindowOptions& window);
