// The configuration file on any text: the game starts with it, or refuses with one message
// naming the file. The rest of the start (scene, catalogue, texts) is the built game's.
#include <SDL_ttf.h>

#include "core/scripted_platform.h"
#include "fuzz_support.h"
#include "game.h"
#include "json_mutator.h"

// Mutations of the configuration as a document: values of every type in every place.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    return fuzz::MutateJson(data, size, maxSize, seed, {"config.json", "base.json"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SceneTypes types = [] {
        SceneTypes t;
        RegisterGameTypes(t);
        if (!TTF_WasInit()) TTF_Init();
        return t;
    }();
    // A "base" key names a file next to this one: the built configuration sits beside it.
    static const bool copied = [] {
        const std::string here = fuzz::WriteInput("config.json", nullptr, 0);
        const std::string dir = here.substr(0, here.rfind('/'));
        std::FILE* in = std::fopen((fuzz::Assets() + "/config.json").c_str(), "rb");
        std::FILE* out = std::fopen((dir + "/base.json").c_str(), "wb");
        if (in && out)
            for (int c; (c = std::fgetc(in)) != EOF;) std::fputc(c, out);
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        return true;
    }();
    (void)copied;
    GameOptions options;
    options.assets = fuzz::Assets();
    options.store = ":memory:";
    options.config = fuzz::WriteInput("config.json", data, size);
    ScriptedPlatform platform;
    std::string error;
    auto game = Game::Start(options, types, platform.Facades(), error);
    if (!game) {
        if (error.find("config") == std::string::npos && error.find("base") == std::string::npos) __builtin_trap();
        return 0;
    }
    // A started game runs: the grant, the ads' first loads, the first frames, and the settings
    // and their store pages, which read the configuration again.
    for (int i = 0; i < 90; ++i) game->engine().Tick(1.0 / 60);
    game->engine().Call("Decor_Controller", "SettingsButton", std::nullopt);
    game->engine().Call("Popups_Controller", "MoreGames", 1);
    for (int i = 0; i < 60; ++i) game->engine().Tick(1.0 / 60);
    return 0;
}
