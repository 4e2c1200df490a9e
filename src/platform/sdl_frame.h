// One frame of the game on SDL, the same in the desktop window and the browser page; each
// backend decides only when a frame runs and how much time it brings.
//
// A frame, in this order: the clock moves by the time that passed before the events (timed
// sequences that are due, tweens and their completions, scroll views, per-frame hooks); every
// waiting event (pointer, touch, keys, window) reaches the game; the clock moves by the time
// that belongs after the events; and the scene is drawn and presented only if something
// changed or moves (or a picture is still being read), so that a still screen keeps its last
// picture. The first frame that finds the game at rest readies, off the screen, the sprites of
// the panels not yet shown (RehearseAtRest).
#pragma once

#include <SDL.h>

#include <functional>

#include "core/engine.h"
#include "platform/sdl_events.h"
#include "render/renderer.h"

// What a frame draws with: the game, its renderer, and the output it lays the scene out for.
struct SdlOutput {
    Engine& engine;
    Renderer& renderer;
    OutputLayout& layout;
    SDL_Window* window;
    SDL_Renderer* target;
    std::function<Insets()> unsafe;     // the output's unsafe margins; none when empty
    Uint64 drawStart = 0;               // SDL's performance counter when the last picture began
    // Where the last frame that presented spent its time, in ms: the clock moved (before and
    // after the events), the events (a tap's handler among them), the renderer's drawing (its
    // texts and textures made, its calls queued), the queued calls carried out (SDL batches
    // them; the software renderer's pixels are drawn there), and the present.
    struct Steps {
        double update = 0, events = 0, draw = 0, flush = 0, present = 0;
    } steps{};
};

// The time a frame brings, in seconds: moved before the events, and after them.
struct FrameTime {
    double before = 0;
    double after = 0;
};

// Moves the game clock on by `dt`. A timed step that falls due inside that time runs in a tick
// of its own, so that a movement it starts is advanced only by the time since it was due.
void Advance(Engine& engine, double dt);

// Makes a notification that an ad network posts from its own thread wake a loop asleep in
// SDL_WaitEventTimeout at once, by an event of the game's own (its frame delivers it); until
// StopWaking, which the loop calls before SDL goes.
void WakeOnNotification(Engine& engine);
void StopWaking(Engine& engine);

// Once the game is at rest (nothing moves, no picture is on its way), readies off the screen the
// sprites of the panels not yet shown (Renderer::Rehearse), once; true if it did it now. A frame
// that draws nothing calls it; a loop about to sleep may call it too.
bool RehearseAtRest(SdlOutput& out);

// Runs one frame. `onEvent` sees each event before the game does and says whether it can change
// the picture; `dirty` asks for a drawing (set by such an event, cleared once drawn). True when
// the frame presented a picture.
bool RunFrame(SdlOutput& out, FrameTime time, bool& dirty, const std::function<bool(const SDL_Event&)>& onEvent);
