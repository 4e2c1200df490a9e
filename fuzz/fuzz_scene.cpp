// The scene loader on any text at all: it either loads the scene or names the problem. Includes
// resolve against the built assets, so a seed may pull in the game's real parts.
#include <SDL_ttf.h>

#include "core/engine.h"
#include "core/scene_loader.h"
#include "core/scripted_platform.h"
#include "fuzz_support.h"
#include "game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SceneTypes types = [] {
        SceneTypes t;
        RegisterGameTypes(t);
        return t;
    }();
    const std::string file = fuzz::WriteInput("scene.json", data, size);
    SettingsStore store(":memory:");
    ScriptedPlatform platform;
    Engine engine(store, platform.Facades(), TextAssets(fuzz::Assets()), nlohmann::json::object());
    const std::string error = LoadScene(engine, types, file, fuzz::Assets());
    // A refusal must say what is wrong; a success leaves a scene to walk.
    if (!error.empty() && error.find(file) == std::string::npos && error.find("scene") == std::string::npos) __builtin_trap();
    return 0;
}
