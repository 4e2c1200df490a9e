// Starting a game: configuration, store, scene, start-up hooks.
#include "game.h"

#include <cassert>
#include <cstdlib>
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
    error = LoadScene(*game->engine_, types, game->options_.scene, options.assets, options.sceneLimits);
    if (!error.empty()) return nullptr;
    error = game->ChooseAdNetworks(types.adNetworks);
    if (!error.empty()) return nullptr;
    return game;
}

std::string Game::ChooseAdNetworks(const AdBackendTypes& backends) {
    const nlohmann::json& ads = engine_->Config().contains("ads") ? engine_->Config()["ads"] : nlohmann::json::object();
    AdNetworks networks;
    std::string madeName;   // one backend that serves both networks is made once
    for (const bool primary : {true, false}) {
        const char* which = primary ? "primary" : "secondary";
        std::string name = kDefaultAdNetwork;
        if (ads.contains(which) && ads[which].contains("network")) name = ads[which]["network"].get<std::string>();
        if (adBackends_.empty() || name != madeName) {
            const AdBackendTypes::Factory* make = backends.Find(name);
            if (!make)
                return options_.config + ": \"ads." + which + ".network\" names no ad network the game has (" + backends.Names() + "), not \"" + name + "\"";
            adBackends_.push_back((*make)(*engine_));
            madeName = name;
        }
        AdBackend& backend = *adBackends_.back();
        if (primary) networks.primary = backend.Primary();
        else networks.secondary = backend.Secondary();
        if (!networks.steering) networks.steering = backend.Steering();
        if (primary ? !networks.primary : !networks.secondary)
            return options_.config + ": \"ads." + which + ".network\" names \"" + name + "\", which has no " + which + " network";
    }
    engine_->SetAdNetworks(networks);
    return {};
}

SimulatedAds& Game::ads() {
    for (auto& backend : adBackends_)
        if (auto* simulated = dynamic_cast<SimulatedAds*>(backend.get())) return *simulated;
    assert(!"the game runs no simulated ad networks");
    std::abort();
}

std::string DefaultAssetsDir(const char* argv0) {
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    for (const fs::path& candidate : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets", fs::path("assets")})
        if (fs::exists(candidate / "scene" / "main.json", ec)) return candidate.string();
    return (exe.parent_path() / "assets").string();
}
