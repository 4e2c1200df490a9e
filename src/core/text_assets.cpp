// Text assets under the assets folder.
#include "core/text_assets.h"

#include <cstdio>

#include "core/whole_file.h"

std::string TextAssets::FilePath(const std::string& relative) const { return root_ + "/" + relative; }

std::optional<std::string> TextAssets::Load(const std::string& resourcePath) const {
    // Resource paths are the game's own names; one that climbs out of the folder is refused.
    if (resourcePath.empty() || resourcePath.find("..") != std::string::npos || resourcePath[0] == '/') return std::nullopt;
    for (const char* ext : {"", ".json", ".txt"}) {
        std::string text;
        if (ReadWholeFile(FilePath(resourcePath + ext), text) == WholeFile::Read) return text;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> TextAssets::LoadJson(const std::string& resourcePath) const {
    auto text = Load(resourcePath);
    if (!text) {
        std::fprintf(stderr, "picquiz: %s: the text asset is missing\n", FilePath(resourcePath).c_str());
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& e) {
        std::fprintf(stderr, "picquiz: %s: not valid JSON: %s\n", FilePath(resourcePath).c_str(), e.what());
        return std::nullopt;
    }
}
