// The desktop window: the 720 × 1280 canvas scaled to fit with its proportions kept, the mouse
// and touch as fingers, and a loop that draws only when something changed or moves.
#pragma once

#include <string>

#include "core/scene_loader.h"
#include "game.h"

// Runs the game in a window until it is closed; returns the exit status.
int RunWindow(GameOptions options, const SceneTypes& types, const std::string& language, const std::string& network);
