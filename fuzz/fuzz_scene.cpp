// The scene loader on any text at all: it either loads the scene or names the problem. Includes
// resolve against the built assets, so a seed may pull in the game's real parts.
#include <SDL_ttf.h>

#include "core/engine.h"
#include "core/scene_loader.h"
#include "core/scripted_platform.h"
#include "fuzz_support.h"
#include "game.h"
#include "json_mutator.h"

// Mutations of the scene as a document: fields dropped, types swapped, includes and template
// uses pointed at the game's own files and the document's own names (cycles among them).
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    return fuzz::MutateJson(data, size, maxSize, seed,
                            {"scene/main.json", "scene/gameplay.json", "scene/bar.json", "scene/popups.json", "scene/settings.json",
                             "scene/levels.json", "scene/hints.json", "scene/ads.json", "scene/devpanel.json", "scene/fuzz.json"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SceneTypes types = [] {
        SceneTypes t;
        RegisterGameTypes(t);
        return t;
    }();
    // Written where includes look, so that the input can include itself ("scene/fuzz.json").
    static const std::string assets = fuzz::ScratchAssets();
    const std::string file = assets + "/scene/fuzz.json";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    SettingsStore store(":memory:");
    ScriptedPlatform platform;
    Engine engine(store, platform.Facades(), TextAssets(assets), nlohmann::json::object());
    const std::string error = LoadScene(engine, types, file, assets);
    // A refusal names a file: the input, or one of the assets it included.
    if (!error.empty()) {
        if (error.rfind(assets, 0) != 0) __builtin_trap();
        return 0;
    }
    // A scene that loads is started and played for a moment, as the game would: a field the
    // scene left out that play relies on shows here, not at load.
    engine.StartAll();
    for (int i = 0; i < 120; ++i) engine.Tick(1.0 / 60);
    engine.Call("Gameplay_Controller", "ClickOnLevel", 2);
    for (int i = 0; i < 60; ++i) engine.Tick(1.0 / 60);
    engine.Call("Gameplay_Controller", "HintShowAnswer", std::nullopt);
    for (int i = 0; i < 180; ++i) engine.Tick(1.0 / 60);
    return 0;
}
