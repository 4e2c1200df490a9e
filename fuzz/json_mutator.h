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

// The templates of the document (every "templates" object's entries): names and bodies.
inline void Templates(json& j, std::vector<std::string>& names, std::vector<json*>& bodies) {
    if (j.is_object()) {
        if (j.contains("templates") && j["templates"].is_object())
            for (auto& [k, v] : j["templates"].items()) {
                names.push_back(k);
                bodies.push_back(&v);
            }
        for (auto& [k, v] : j.items()) Templates(v, names, bodies);
    } else if (j.is_array()) {
        for (auto& v : j) Templates(v, names, bodies);
    }
}

// Changes the document at one random place; `extra` are names worth trying (the game's files).
inline void MutateDocument(json& doc, std::mt19937& random, const std::vector<std::string>& extra) {
    std::vector<json*> values;
    std::vector<std::string> names(extra), templates;
    std::vector<json*> bodies;
    Collect(doc, values, names);
    Templates(doc, templates, bodies);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::vector<json*> objects, arrays;
    for (json* v : values) {
        if (v->is_object()) objects.push_back(v);
        if (v->is_array()) arrays.push_back(v);
    }
    json& at = *values[pick(values.size())];
    const std::string name = names.empty() ? "x" : names[pick(names.size())];
    switch (pick(13)) {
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
    case 8:                                                                    // a node made a template
        if (doc.is_object() && !objects.empty()) {
            const json node = *objects[pick(objects.size())];
            doc["templates"][node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : name] = node;
        }
        break;
    case 9:                                                                    // a template used (often by a template)
        if (!objects.empty() && !templates.empty()) {
            // A template's body as often as any other object, and then mostly its own name: the
            // loops worth finding are a template that uses itself or its user.
            const std::size_t t = pick(bodies.size());
            json& user = pick(2) ? *bodies[t] : *objects[pick(objects.size())];
            if (user.is_object()) user["use"] = &user == bodies[t] && pick(3) != 0 ? templates[t] : templates[pick(templates.size())];
        }
        break;
    case 10:                                                                   // a template used by a new child
        if (!arrays.empty() && !templates.empty()) {
            const std::size_t t = pick(bodies.size());
            json& body = *bodies[t];
            const bool inBody = pick(2) && body.is_object();
            json& list = inBody ? body["children"] : *arrays[pick(arrays.size())];
            if (list.is_null()) list = json::array();
            // A child inside a template's body often uses that same template.
            const std::string& used = inBody && pick(2) ? templates[t] : templates[pick(templates.size())];
            if (list.is_array()) list.push_back({{"use", used}, {"name", name}});
        }
        break;
    case 11:                                                                   // a template that uses itself
        if (!bodies.empty()) {
            const std::size_t t = pick(bodies.size());
            json& body = *bodies[t];
            if (!body.is_object()) break;
            if (pick(2)) {
                body["use"] = templates[t];
            } else {
                json& list = body["children"];
                if (list.is_null()) list = json::array();
                if (list.is_array()) list.push_back({{"use", templates[t]}, {"name", name}});
            }
        }
        break;
    default:                                                                   // a file included
        if (!arrays.empty() && !extra.empty()) arrays[pick(arrays.size())]->push_back({{"include", extra[pick(extra.size())]}});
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
    try {
        for (int i = 0; i < rounds; ++i) MutateDocument(doc, random, extra);
    } catch (const json::exception&) {
        return LLVMFuzzerMutate(data, size, maxSize);   // a mutation that does not fit this document
    }
    const std::string text = doc.dump();
    if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, text.data(), text.size());
    return text.size();
}

}  // namespace fuzz
