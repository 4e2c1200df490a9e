// The browser page: the game on the page's canvas, run from the browser's animation frames.
#pragma once

#include "core/scene_loader.h"
#include "game.h"

// Starts the game in the page once the saved game has been read back from the browser storage;
// returns at once, leaving the game to the browser's frames. Nonzero when the page cannot host
// it at all (no canvas); a canvas that cannot be drawn on is reported to the page as it starts.
int RunWeb(GameOptions options, const SceneTypes& types);
