// picquiz: the picture quiz. With --headless it runs on the virtual clock from a script;
// otherwise it opens the game's window.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "core/layout.h"
#include "core/scripted_platform.h"
#include "game.h"
#include "platform/headless_driver.h"
#include "platform/quit_signals.h"
#include "platform/window_backend.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: picquiz [--headless --script FILE|-] [--store FILE] [--assets DIR] [--scene FILE] [--config FILE]\n"
                 "               [--system-language CODE] [--network on|off] [--window WxH]\n"
                 "               [--screen WxH[@RATIO] [--insets T,R,B,L]] [--frames exact|jitter:SEED]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    GameOptions options;
    options.assets = DefaultAssetsDir(argv[0]);
    bool headless = false;
    std::string script, language, network, size, screen, insets, frames;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--headless") headless = true;
        else if (a == "--script") ok = value(script);
        else if (a == "--store") ok = value(options.store);
        else if (a == "--assets") ok = value(options.assets);
        else if (a == "--scene") ok = value(options.scene);
        else if (a == "--config") ok = value(options.config);
        else if (a == "--system-language") ok = value(language);
        else if (a == "--network") ok = value(network) && (network == "on" || network == "off");
        else if (a == "--frames") ok = value(frames);
        else if (a == "--window") ok = value(size) && size.find('x') != std::string::npos;
        else if (a == "--screen") ok = value(screen);
        else if (a == "--insets") ok = value(insets);
        else ok = false;
        if (!ok) return Usage();
    }

    SceneTypes types;
    RegisterGameTypes(types);

    if (!headless) {
        // No thread exists yet: every one started from here on holds the quit signals back, and
        // the window's watcher alone takes them (platform/quit_signals.h).
        HoldQuitSignals();
        WindowOptions window;
        window.language = language;
        window.network = network;
        if (!size.empty() && std::sscanf(size.c_str(), "%dx%d", &window.width, &window.height) != 2) return Usage();
        return RunWindow(options, types, window);
    }

    if (options.store.empty()) options.store = ":memory:";
    if (TTF_Init() < 0) std::fprintf(stderr, "picquiz: cannot start the font library: %s\n", TTF_GetError());
    ScriptedPlatform platform;
    if (!language.empty()) platform.language.code = language;
    if (!network.empty()) platform.network.reachable = network == "on";
    std::string error;
    auto game = Game::Start(options, types, platform.Facades(), error);
    if (!game) {
        std::fprintf(stderr, "picquiz: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        // The driver draws with fonts: it goes before the game and the font library do.
        HeadlessDriver driver(game->engine(), &platform, std::cout);
        if (!screen.empty() || !insets.empty()) {
            if (const std::string problem = driver.SetScreen(screen.empty() ? std::to_string(kDesignWidth) + "x" + std::to_string(kDesignHeight) : screen, insets); !problem.empty()) {
                std::fprintf(stderr, "picquiz: %s\n", problem.c_str());
                return 2;
            }
        }
        if (!frames.empty() && !driver.SetFrames(frames)) return Usage();
        if (script.empty() || script == "-") {
            status = driver.Run(std::cin, std::cerr);
        } else {
            std::ifstream in(script);
            if (!in) {
                std::fprintf(stderr, "picquiz: %s: cannot open the script\n", script.c_str());
                return 2;
            }
            status = driver.Run(in, std::cerr);
        }
    }
    game.reset();
    TTF_Quit();
    return status;
}
