// A structure-aware mutator for the JSON formats: an input that parses is changed as a document
// (a value's type swapped, a key dropped, a subtree copied elsewhere, an include or a template
// use pointed at a name the document or the game already has), so that the fuzzers reach the
// faults of documents that are valid JSON but wrong for the game: a configuration value of the
// wrong type, a missing controller field, an include or template cycle. Inputs that do not
// parse get libFuzzer's own byte mutations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz {

using nlohmann::json;

// Every value of the document, by pointer, and the names it uses (keys, template and file names).
inline void Collect(json& j, std::vector<json*>& values, std::vector<std::string>& names) {
    values.push_back(&j);
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            names.push_back(k);
            Collect(v, values, names);
        }
    } else if (j.is_array()) {
        for (auto& v : j) Collect(v, values, names);
    } else if (j.is_string() && j.get_ref<const std::string&>().size() < 64) {
        names.push_back(j.get<std::string>());
    }
}

// Changes the document at one random place; `extra` are names worth trying (the game's files).
inline void MutateDocument(json& doc, std::mt19937& random, const std::vector<std::string>& extra) {
    std::vector<json*> values;
    std::vector<std::string> names(extra);
    Collect(doc, values, names);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    json& at = *values[pick(values.size())];
    const std::string name = names.empty() ? "x" : names[pick(names.size())];
    switch (pick(9)) {
    case 0: at = static_cast<int>(pick(7)) - 1; break;                         // a small number
    case 1: at = name; break;                                                  // a string
    case 2: at = pick(2) == 0; break;                                          // a boolean
    case 3: at = nullptr; break;
    case 4: at = json::array({at}); break;                                     // wrapped in a list
    case 5: at = json::object({{name, at}}); break;                            // wrapped in an object
    case 6:                                                                    // a key dropped
        if (at.is_object() && !at.empty()) {
            auto it = at.begin();
            std::advance(it, static_cast<long>(pick(at.size())));
            at.erase(it);
        }
        break;
    case 7: *values[pick(values.size())] = at; break;                          // a subtree copied
    default:                                                                   // an include or a use
        if (at.is_array()) at.push_back(pick(2) ? json{{"include", name}} : json{{"use", name}, {"name", name}});
        else if (at.is_object()) at[pick(2) ? "use" : "include"] = name;
        break;
    }
}

// The body of LLVMFuzzerCustomMutator for a JSON format.
inline std::size_t MutateJson(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
                              const std::vector<std::string>& extra) {
    std::mt19937 random(seed);
    json doc = json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded() || random() % 8 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    const int rounds = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < rounds; ++i) MutateDocument(doc, random, extra);
    const std::string text = doc.dump();
    if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, text.data(), text.size());
    return text.size();
}

}  // namespace fuzz
