// Reading and checking the configuration. The checks follow the readers (the ad controller, the
// simulated networks, the settings' store pages, the renderers' font folder): each value they
// take is of the type they take it as, in a range where their arithmetic is defined.
#include "game_config.h"

#include <filesystem>

#include "core/whole_file.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

enum class Outcome { Read, Missing, Failed };

// The file's JSON object, or the reason it cannot be had. A folder, a device or a FIFO is not
// read: a folder named by --config would otherwise reach the parser as an unreadable stream.
Outcome ReadObject(const std::string& file, json& out, std::string& error) {
    std::string text;
    const WholeFile read = ReadWholeFile(file, text);
    if (read == WholeFile::Missing) {
        error = file + ": cannot open the configuration (no such file)";
        return Outcome::Missing;
    }
    if (read == WholeFile::NotAFile) {
        error = file + ": the configuration is not a regular file";
        return Outcome::Failed;
    }
    if (read != WholeFile::Read) {
        error = file + ": cannot read the configuration";
        return Outcome::Failed;
    }
    try {
        out = json::parse(text);
    } catch (const json::exception& e) {
        error = file + ": not valid JSON: " + e.what();
        return Outcome::Failed;
    }
    if (!out.is_object()) {
        error = file + ": the configuration is not a JSON object";
        return Outcome::Failed;
    }
    return Outcome::Read;
}

// Type checks along a path such as "ads.simulation.seed", for the message.
struct Checker {
    const std::string& file;
    std::string problem;

    bool Fail(const std::string& path, const std::string& what) {
        if (problem.empty()) problem = file + ": \"" + path + "\" " + what;
        return false;
    }
    // The member, or null when absent; a present member of another kind is a problem.
    const json* Member(const json& obj, const std::string& base, const char* key, json::value_t kind, const char* what) {
        const auto it = obj.find(key);
        if (it == obj.end()) return nullptr;
        const bool fits = kind == json::value_t::number_float ? it->is_number() : it->type() == kind;
        if (!fits) {
            Fail(base + key, std::string("must be ") + what + ", not " + it->dump());
            return nullptr;
        }
        return &*it;
    }
    void String(const json& obj, const std::string& base, const char* key) {
        Member(obj, base, key, json::value_t::string, "a string");
    }
    void Number(const json& obj, const std::string& base, const char* key, double low, double high) {
        if (const json* v = Member(obj, base, key, json::value_t::number_float, "a number")) {
            const double d = v->get<double>();
            if (!(d >= low && d <= high))
                Fail(base + key, "must be from " + json(low).dump() + " to " + json(high).dump() + ", not " + v->dump());
        }
    }
};

void CheckAds(Checker& c, const json& ads) {
    if (const json* p = c.Member(ads, "ads.", "primary", json::value_t::object, "an object"))
        for (const char* k : {"network", "rewardedUnit", "interstitialUnit", "bannerUnit"}) c.String(*p, "ads.primary.", k);
    if (const json* s = c.Member(ads, "ads.", "secondary", json::value_t::object, "an object")) {
        c.String(*s, "ads.secondary.", "network");
        c.String(*s, "ads.secondary.", "gameId");
        c.Member(*s, "ads.secondary.", "testMode", json::value_t::boolean, "true or false");
    }
    if (const json* r = c.Member(ads, "ads.", "retryDelays", json::value_t::array, "an array of seconds"))
        for (std::size_t i = 0; i < r->size(); ++i)
            if (!(*r)[i].is_number() || !((*r)[i].get<double>() >= 0 && (*r)[i].get<double>() <= 86400))
                c.Fail("ads.retryDelays[" + std::to_string(i) + "]", "must be seconds from 0 to 86400, not " + (*r)[i].dump());
    const json* sim = c.Member(ads, "ads.", "simulation", json::value_t::object, "an object");
    if (!sim) return;
    c.Number(*sim, "ads.simulation.", "seed", 0, 4294967295.0);
    c.Number(*sim, "ads.simulation.", "secondaryRetryDelay", 0, 86400);
    if (const json* formats = c.Member(*sim, "ads.simulation.", "formats", json::value_t::object, "an object"))
        for (const auto& [name, f] : formats->items()) {
            const std::string base = "ads.simulation.formats." + name;
            if (name == "comment") continue;
            if (!f.is_object()) {
                c.Fail(base, "must be an object, not " + f.dump());
                continue;
            }
            for (const char* k : {"loadDelay", "length", "skipAfter"}) c.Number(f, base + ".", k, 0, 86400);
            c.Number(f, base + ".", "fillRate", 0, 1);
        }
    if (const json* house = c.Member(*sim, "ads.simulation.", "houseAds", json::value_t::array, "an array"))
        for (std::size_t i = 0; i < house->size(); ++i) {
            const std::string base = "ads.simulation.houseAds[" + std::to_string(i) + "]";
            if (!(*house)[i].is_object()) {
                c.Fail(base, "must be an object, not " + (*house)[i].dump());
                continue;
            }
            c.String((*house)[i], base + ".", "title");
            c.String((*house)[i], base + ".", "line");
        }
}

}  // namespace

std::string CheckConfiguration(const json& config, const std::string& file) {
    Checker c{file, {}};
    if (!config.is_object()) return file + ": the configuration is not a JSON object";
    c.String(config, "", "fontDir");
    if (const json* games = c.Member(config, "", "moreGames", json::value_t::array, "an array of store pages"))
        for (std::size_t i = 0; i < games->size(); ++i)
            if (!(*games)[i].is_string()) c.Fail("moreGames[" + std::to_string(i) + "]", "must be a string, not " + (*games)[i].dump());
    if (const json* ads = c.Member(config, "", "ads", json::value_t::object, "an object")) CheckAds(c, *ads);
    return c.problem;
}

std::string ReadConfiguration(const std::string& file, bool named, json& config) {
    config = json::object();
    std::string error;
    const Outcome read = ReadObject(file, config, error);
    if (read == Outcome::Missing && !named) {
        config = json::object();   // no file: every value at its default, the panel off
        return {};
    }
    if (read != Outcome::Read) return error;
    // A configuration with a "base" key states only what differs from that file (named relative
    // to it): the base is read first and this file's keys are merged over it, so the release
    // configuration cannot drift from the development one.
    if (config.contains("base")) {
        if (!config["base"].is_string()) return file + ": \"base\" must name a configuration file, not " + config["base"].dump();
        const std::string baseFile = (fs::path(file).parent_path() / config["base"].get<std::string>()).string();
        json base;
        const Outcome baseRead = ReadObject(baseFile, base, error);
        config.erase("base");
        if (baseRead == Outcome::Missing && !named) {
            // A player's build whose base went missing still runs its own file, panel off.
        } else if (baseRead != Outcome::Read) {
            return error + " (the base named by " + file + ")";
        } else if (base.contains("base")) {
            return baseFile + ": a base configuration cannot have a base of its own";
        } else {
            // The base's own values are named by the base's file, where they can be mended.
            if (std::string problem = CheckConfiguration(base, baseFile); !problem.empty()) return problem;
            base.merge_patch(config);
            config = std::move(base);
        }
    }
    return CheckConfiguration(config, file);
}
