// Starting a game: configuration, store, scene, start-up hooks.
#include "game.h"

#include <filesystem>

#include "game_config.h"

namespace fs = std::filesystem;

std::unique_ptr<Game> Game::Start(const GameOptions& options, const SceneTypes& types, Platform platform, std::string& error) {
    auto game = Load(options, types, platform, error);
    if (game) game->Begin();
    return game;
}

std::unique_ptr<Game> Game::Load(const GameOptions& options, const SceneTypes& types, Platform platform, std::string& error) {
    auto game = std::unique_ptr<Game>(new Game());
    game->options_ = options;
    if (game->options_.scene.empty()) game->options_.scene = options.assets + "/scene/main.json";
    // Whatever a player starts without naming a configuration runs the release one: the
    // development configuration (and its panel) is only ever had by asking for it.
    if (game->options_.config.empty()) game->options_.config = options.assets + "/" + kReleaseConfig;

    nlohmann::json config;
    error = ReadConfiguration(game->options_.config, !options.config.empty(), config);
    if (!error.empty()) return nullptr;

    // One game at a time on a store: a second one would count two completions as one. It stops
    // before it reads or writes anything.
    game->lock_ = std::make_unique<StoreLock>(options.store);
    if (game->lock_->Busy()) {
        error = options.store + ": the game is already running on this store; only one game can play at a time";
        return nullptr;
    }
    game->store_ = std::make_unique<SettingsStore>(options.store);
    game->lock_->Again();   // on the file as the store left it: made new, or set aside and begun afresh
    game->engine_ = std::make_unique<Engine>(*game->store_, platform, TextAssets(options.assets), std::move(config));
    error = LoadScene(*game->engine_, types, game->options_.scene, options.assets);
    if (!error.empty()) return nullptr;
    game->ads_ = std::make_unique<SimulatedAds>(*game->engine_);
    game->engine_->SetAdNetworks(game->ads_->Networks());
    return game;
}

std::string DefaultAssetsDir(const char* argv0) {
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    for (const fs::path& candidate : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets", fs::path("assets")})
        if (fs::exists(candidate / "scene" / "main.json", ec)) return candidate.string();
    return (exe.parent_path() / "assets").string();
}
