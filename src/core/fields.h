// Reflection of controller fields: each controller lists its fields once, in declaration order,
// and the same list serves the scene loader (which fills the scene fields) and the dump (which
// writes every field). Values travel as JSON; scene references travel as node paths.
#pragma once

#include <concepts>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/node.h"

class Controller;

// What a field needs from the scene to turn paths into objects and back.
class SceneLookup {
public:
    virtual ~SceneLookup() = default;
    virtual Node* FindNode(const std::string& path) const = 0;              // null when absent
    virtual std::vector<Node*> ChildrenOf(const std::string& path) const = 0; // for "Path/*"
};

// A field value that does not fit its field; the loader adds the file and the path.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T> struct FieldCodec {
    // Through plain JSON, so that every type with a to_json(json&) fits.
    static nlohmann::ordered_json Write(const T& v) { return nlohmann::ordered_json(nlohmann::json(v)); }
    static void Read(const nlohmann::json& j, T& v, const SceneLookup&) {
        try {
            v = j.get<T>();
        } catch (const nlohmann::json::exception& e) {
            throw FieldError(std::string("wrong type: ") + e.what());
        }
    }
};

// Floats read back as the short decimal they were written as: 0.27, not 0.27000001072883606.
double TidyFloat(float v);

template <> struct FieldCodec<float> {
    static nlohmann::ordered_json Write(float v) { return TidyFloat(v); }
    static void Read(const nlohmann::json& j, float& v, const SceneLookup&) {
        if (!j.is_number()) throw FieldError("wrong type: expected a number");
        v = j.get<float>();
    }
};

template <> struct FieldCodec<char> {
    static nlohmann::ordered_json Write(char c) { return c ? std::string(1, c) : std::string(); }
    static void Read(const nlohmann::json& j, char& c, const SceneLookup&) {
        if (!j.is_string() || j.get<std::string>().size() > 1) throw FieldError("wrong type: expected a one-letter string");
        const auto s = j.get<std::string>();
        c = s.empty() ? '\0' : s[0];
    }
};

template <> struct FieldCodec<Node*> {
    static nlohmann::ordered_json Write(const Node* n) { return n ? nlohmann::ordered_json(n->Path()) : nullptr; }
    static void Read(const nlohmann::json& j, Node*& n, const SceneLookup& scene) {
        if (j.is_null()) { n = nullptr; return; }
        if (!j.is_string()) throw FieldError("wrong type: expected a node path");
        n = scene.FindNode(j.get<std::string>());
        if (!n) throw FieldError("unknown path \"" + j.get<std::string>() + "\"");
    }
};

std::string ControllerPath(const Controller* c);
Controller* FindControllerAt(const SceneLookup& scene, const std::string& path, const std::function<bool(Controller*)>& fits);

template <class C> requires std::derived_from<C, Controller> struct FieldCodec<C*> {
    static nlohmann::ordered_json Write(const C* c) { return c ? nlohmann::ordered_json(ControllerPath(c)) : nullptr; }
    static void Read(const nlohmann::json& j, C*& c, const SceneLookup& scene) {
        if (j.is_null()) { c = nullptr; return; }
        if (!j.is_string()) throw FieldError("wrong type: expected the path of a node with a controller");
        Controller* found = FindControllerAt(scene, j.get<std::string>(), [](Controller* x) { return dynamic_cast<C*>(x) != nullptr; });
        c = dynamic_cast<C*>(found);
    }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static nlohmann::ordered_json Write(const std::vector<T>& v) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& e : v) out.push_back(FieldCodec<T>::Write(e));
        return out;
    }
    static void Read(const nlohmann::json& j, std::vector<T>& v, const SceneLookup& scene) {
        if constexpr (std::is_same_v<T, Node*>) {
            // "Keyboard/*" stands for every child of Keyboard, in order
            if (j.is_string()) {
                auto path = j.get<std::string>();
                if (path.size() < 2 || path.substr(path.size() - 2) != "/*") throw FieldError("wrong type: expected a list of paths or \"Path/*\"");
                path.resize(path.size() - 2);
                if (!scene.FindNode(path)) throw FieldError("unknown path \"" + path + "\"");
                v = scene.ChildrenOf(path);
                return;
            }
        }
        if (!j.is_array()) throw FieldError("wrong type: expected an array");
        v.clear();
        for (const auto& e : j) {
            T item{};
            FieldCodec<T>::Read(e, item, scene);
            v.push_back(std::move(item));
        }
    }
};

// vector<bool> has no references to its elements, so it gets its own codec.
template <> struct FieldCodec<std::vector<bool>> {
    static nlohmann::ordered_json Write(const std::vector<bool>& v) {
        auto out = nlohmann::ordered_json::array();
        for (bool b : v) out.push_back(b);
        return out;
    }
    static void Read(const nlohmann::json& j, std::vector<bool>& v, const SceneLookup&) {
        if (!j.is_array()) throw FieldError("wrong type: expected an array of booleans");
        v.clear();
        for (const auto& e : j) {
            if (!e.is_boolean()) throw FieldError("wrong type: expected an array of booleans");
            v.push_back(e.get<bool>());
        }
    }
};

class Fields {
public:
    struct Entry {
        std::string name;
        bool scene;     // filled by the scene; run-time fields are only written out
        std::function<nlohmann::ordered_json()> write;
        std::function<void(const nlohmann::json&, const SceneLookup&)> read;
        bool required = false;   // the scene must set it, to something (the game uses it unchecked)
    };

    // A field that the scene fills (and the dump shows).
    template <class T> void Field(const char* name, T& ref) { Add(name, true, ref); }
    // A scene field that the game relies on: the scene must give it a node, a controller or a
    // list that is not empty, or loading stops naming it.
    template <class T> void Required(const char* name, T& ref) {
        Add(name, true, ref);
        entries_.back().required = true;
    }
    // A run-time field: starts from its initial value, changed only by code; shown by the dump.
    template <class T> void State(const char* name, T& ref) { Add(name, false, ref); }

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    template <class T> void Add(const char* name, bool scene, T& ref) {
        entries_.push_back({name, scene,
                            [&ref] { return FieldCodec<T>::Write(ref); },
                            [&ref](const nlohmann::json& j, const SceneLookup& s) { FieldCodec<T>::Read(j, ref, s); }});
    }
    std::vector<Entry> entries_;
};
