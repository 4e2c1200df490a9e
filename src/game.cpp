// Starting a game: configuration, store, scene, start-up hooks.
#include "game.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A configuration with a "base" key states only what differs from that file (named relative to
// it): the base is read first and this file's keys are merged over it, so the release
// configuration cannot drift from the development one. Returns an empty string or the problem.
std::string MergeBase(const std::string& file, nlohmann::json& config) {
    if (!config.contains("base")) return {};
    if (!config["base"].is_string()) return file + ": \"base\" must name a configuration file";
    const std::string baseFile = (fs::path(file).parent_path() / config["base"].get<std::string>()).string();
    std::ifstream in(baseFile);
    if (!in) return baseFile + ": cannot open the base configuration named by " + file;
    nlohmann::json base;
    try {
        base = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        return baseFile + ": not valid JSON: " + e.what();
    }
    if (!base.is_object()) return baseFile + ": the configuration is not a JSON object";
    if (base.contains("base")) return baseFile + ": a base configuration cannot have a base of its own";
    config.erase("base");
    base.merge_patch(config);
    config = std::move(base);
    return {};
}

}  // namespace

std::unique_ptr<Game> Game::Start(const GameOptions& options, const SceneTypes& types, Platform platform, std::string& error) {
    auto game = Load(options, types, platform, error);
    if (game) game->Begin();
    return game;
}

std::unique_ptr<Game> Game::Load(const GameOptions& options, const SceneTypes& types, Platform platform, std::string& error) {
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
        error = MergeBase(game->options_.config, config);
        if (!error.empty()) return nullptr;
    } else if (!options.config.empty()) {
        error = game->options_.config + ": cannot open the configuration";
        return nullptr;
    }

    game->store_ = std::make_unique<SettingsStore>(options.store);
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
