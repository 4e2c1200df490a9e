// Starting a game: configuration, store, scene, start-up hooks.
#include "game.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::unique_ptr<Game> Game::Start(const GameOptions& options, const SceneTypes& types, Platform platform, std::string& error) {
    auto game = std::unique_ptr<Game>(new Game());
    game->options_ = options;
    if (game->options_.scene.empty()) game->options_.scene = options.assets + "/scene/main.json";
    if (game->options_.config.empty()) game->options_.config = options.assets + "/config.json";

    nlohmann::json config = nlohmann::json::object();
    if (std::ifstream in(game->options_.config); in) {
        try {
            config = nlohmann::json::parse(in);
        } catch (const nlohmann::json::parse_error& e) {
            error = game->options_.config + ": not valid JSON: " + e.what();
            return nullptr;
        }
        if (!config.is_object()) {
            error = game->options_.config + ": the configuration is not a JSON object";
            return nullptr;
        }
    } else if (!options.config.empty()) {
        error = game->options_.config + ": cannot open the configuration";
        return nullptr;
    }

    game->store_ = std::make_unique<SettingsStore>(options.store);
    game->engine_ = std::make_unique<Engine>(*game->store_, platform, TextAssets(options.assets), std::move(config));
    error = LoadScene(*game->engine_, types, game->options_.scene, options.assets);
    if (!error.empty()) return nullptr;
    game->engine_->StartAll();
    return game;
}

std::string DefaultAssetsDir(const char* argv0) {
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    for (const fs::path& candidate : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets", fs::path("assets")})
        if (fs::exists(candidate / "scene" / "main.json", ec)) return candidate.string();
    return (exe.parent_path() / "assets").string();
}
