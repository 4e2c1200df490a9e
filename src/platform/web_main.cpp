// picquiz in a web browser: the page's entry point. The assets are preloaded at /assets.
#include "game.h"
#include "platform/web_backend.h"

int main() {
    // The game outlives main(), which returns to the browser once the page's loop is set up.
    static SceneTypes types;
    RegisterGameTypes(types);
    GameOptions options;
    options.assets = "/assets";
    return RunWeb(options, types);
}
