// picquiz in a web browser: the page's entry point. The assets are preloaded at /assets.
#include "game.h"
#include "platform/web_backend.h"

#include <emscripten.h>

int main() {
    // The game outlives main(), which hands its worker back to the browser once the page's loop
    // is set up: the worker then runs the loop's frames as they come.
    static SceneTypes types;
    RegisterGameTypes(types);
    GameOptions options;
    options.assets = "/assets";
    if (const int failed = RunWeb(options, types)) return failed;
    emscripten_exit_with_live_runtime();
    return 0;
}
