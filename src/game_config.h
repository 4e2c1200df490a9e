// The game's configuration file (assets/config*.json): read, merged over its base, and checked
// value by value before anything uses it, so that a wrong type stops the start with one line
// instead of an exception in the middle of play.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The configuration a player's build runs: the release one, with the developer panel off.
inline constexpr const char* kReleaseConfig = "config.release.json";
// The development configuration (panel on): only ever used when asked for by name.
inline constexpr const char* kDevelopmentConfig = "config.json";

// The ad-network backend that each network runs when the configuration names none.
inline constexpr const char* kDefaultAdNetwork = "simulated";

// Reads `file` into `config` (its "base" merged under it) and checks every value the game reads.
// `named`: the file was asked for by name, so a missing file is an error; otherwise a missing
// file (or a missing base) plays on with what there is. Returns "" or one line naming the file.
std::string ReadConfiguration(const std::string& file, bool named, nlohmann::json& config);

// Checks the types and ranges of every value the game reads; "" or the problem, naming `file`
// and the value's path. The developer panel's values are not checked: malformed means off.
std::string CheckConfiguration(const nlohmann::json& config, const std::string& file);
