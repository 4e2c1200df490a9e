// Text assets loaded by resource path: "Localization/EN" is a file under the assets folder
// (tried as it stands, then with ".json" and ".txt").
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class TextAssets {
public:
    explicit TextAssets(std::string root) : root_(std::move(root)) {}

    std::optional<std::string> Load(const std::string& resourcePath) const;   // null when absent
    // Parses a JSON asset; on a missing or broken file prints one message naming it and returns null.
    std::optional<nlohmann::json> LoadJson(const std::string& resourcePath) const;
    std::string FilePath(const std::string& relative) const;   // the file under the assets folder
    const std::string& Root() const { return root_; }

private:
    std::string root_;
};
