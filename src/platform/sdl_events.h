// SDL's events as the game's input, shared by the desktop window and the browser page: the mouse
// is one finger, each touch is a finger of its own, and the keys the game knows go by name.
#pragma once

#include <SDL.h>

#include <string>

#include "core/engine.h"
#include "render/renderer.h"

// The scene laid out for the renderer's output: again whenever the output's size or its unsafe
// margins change (a resized window, a phone turned), and not otherwise.
class OutputLayout {
public:
    // Where the canvas lands in the output, after laying the scene out if the output changed.
    const Viewport& Fit(Node& root, SDL_Renderer* target, const Insets& unsafe = {});

private:
    DeviceScreen laidOut_{0, 0, 1, {}};
    Viewport view_;
};
// Output pixels (top left, y down) to canvas units (bottom left, y up).
Vec2 OutputToScreen(const Viewport& v, float px, float py);
// "A".."Z", "2", "7", "Backspace", "Left", "Right", or empty for a key the game does not use.
std::string KeyName(SDL_Keycode key);
// Hands one pointer, touch or key event to the game; other events are left to the backend.
void DeliverEvent(Engine& engine, SDL_Window* window, const Viewport& v, const SDL_Event& e);
