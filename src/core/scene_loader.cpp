// Scene file loading: expand includes, templates, repeats and values; build the nodes; create the
// controllers; fill their fields; resolve the button bindings.
//
// Index of this file:
// [SECTION] Reading files
// [SECTION] Values, merges and repeats
// [SECTION] Children and includes
// [SECTION] Templates
// [SECTION] Reading values of a node
// [SECTION] Building a node
// [SECTION] Controllers and bindings
// [SECTION] The entry point
#include "core/scene_loader.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "core/engine.h"
#include "core/whole_file.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Bounds on what a scene can ask the loader to build: deeper than any real screen, yet small
// enough that a damaged file stops with a message instead of exhausting the stack or the memory
// (the bound on the number of nodes is the caller's, in SceneLimits).
constexpr int kMaxDepth = 64;
constexpr int kMaxRepeat = 1000;

// The file a path names, links resolved, for finding an include cycle; a path that cannot be
// resolved is compared as written. A file kept in memory is read by its path as written, with
// no link to follow (the browser's assets: resolving them there would ask the page's thread for
// each part of the path), so its normal form names it alone.
std::string Canonical(const std::string& path) {
    if (KeptInMemory(path)) return fs::path(path).lexically_normal().generic_string();
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    return ec ? fs::path(path).lexically_normal().string() : p.string();
}

struct SceneError {
    std::string file, path, problem;
};

class Loader : public SceneLookup {
public:
    Loader(Engine& e, const SceneTypes& t, std::string root, const SceneLimits& limits)
        : engine_(e), types_(t), assetsRoot_(std::move(root)), limits_(limits) {}

    void LoadMain(const std::string& file) {
        const json doc = ReadFile(file);
        Absorb(doc, file);
        including_.push_back(Canonical(file));
        if (!doc.contains("root") || !doc["root"].is_object()) throw SceneError{file, "", "no \"root\" object"};
        for (const auto& [k, v] : doc["root"].items())
            if (k != "children") throw SceneError{file, "", "unknown key \"" + k + "\" in root"};
        BuildChildren(engine_.Root(), doc["root"].value("children", json::array()), file);
        for (auto& p : pending_) Wire(p);
        for (auto& b : bindings_) Resolve(b);
        for (auto& c : engine_.Controllers()) {
            const std::string problem = c->Prepare();
            if (!problem.empty()) throw SceneError{file, c->node->Path(), problem};
        }
    }

    Node* FindNode(const std::string& path) const override { return engine_.Root().Find(path); }
    std::vector<Node*> ChildrenOf(const std::string& path) const override {
        std::vector<Node*> out;
        if (Node* n = FindNode(path))
            for (const auto& c : n->Children()) out.push_back(c.get());
        return out;
    }

private:
    struct PendingController {
        Controller* controller;
        json fields;
        std::string file;
    };
    struct PendingBinding {
        Binding* binding;
        std::string file, path;
    };

    // [SECTION] Reading files
    json ReadFile(const std::string& file) {
        std::string text;
        const WholeFile read = ReadWholeFile(file, text);
        if (read == WholeFile::NotAFile) throw SceneError{file, "", "not a regular file"};
        if (read != WholeFile::Read) throw SceneError{file, "", "cannot open the file"};
        try {
            return json::parse(text);
        } catch (const json::parse_error& e) {
            throw SceneError{file, "", std::string("not valid JSON: ") + e.what()};
        }
    }

    void Absorb(const json& doc, const std::string& file) {
        if (!doc.is_object()) throw SceneError{file, "", "the file is not a JSON object"};
        if (doc.contains("values"))
            for (const auto& [k, v] : doc["values"].items()) values_[k] = v;
        if (doc.contains("templates"))
            for (const auto& [k, v] : doc["templates"].items()) templates_[k] = std::make_shared<const json>(v);
    }

    // [SECTION] Values, merges and repeats
    // "$name" → the named value, everywhere in a node's JSON.
    json Substitute(const json& j, const std::string& file, const std::string& path) {
        if (j.is_string()) {
            const auto& s = j.get_ref<const std::string&>();
            if (s.size() > 1 && s[0] == '$') {
                auto it = values_.find(s.substr(1));
                if (it == values_.end()) throw SceneError{file, path, "unknown value \"" + s + "\""};
                return it->second;
            }
            return j;
        }
        if (j.is_array()) {
            json out = json::array();
            for (const auto& e : j) out.push_back(Substitute(e, file, path));
            return out;
        }
        if (j.is_object()) {
            json out = json::object();
            for (const auto& [k, v] : j.items()) out[k] = Substitute(v, file, path);
            return out;
        }
        return j;
    }

    static void Merge(json& base, const json& over) {
        for (const auto& [k, v] : over.items()) {
            if (v.is_object() && base.contains(k) && base[k].is_object())
                Merge(base[k], v);
            else
                base[k] = v;
        }
    }

    static std::string ReplaceIndex(std::string s, int i) {
        for (auto [key, value] : {std::pair<const char*, int>{"{i1}", i + 1}, {"{i}", i}}) {
            const std::string k = key, v = std::to_string(value);
            for (std::size_t at; (at = s.find(k)) != std::string::npos;) s.replace(at, k.size(), v);
        }
        return s;
    }
    static json WithIndex(const json& j, int i) {
        if (j.is_string()) return ReplaceIndex(j.get<std::string>(), i);
        if (j.is_array()) {
            json out = json::array();
            for (const auto& e : j) out.push_back(WithIndex(e, i));
            return out;
        }
        if (j.is_object()) {
            json out = json::object();
            for (const auto& [k, v] : j.items()) out[k] = WithIndex(v, i);
            return out;
        }
        return j;
    }

    // [SECTION] Children and includes
    void BuildChildren(Node& parent, const json& list, const std::string& file) {
        const std::string where = parent.Path();
        if (!list.is_array()) throw SceneError{file, where, "\"children\" is not an array"};
        for (const auto& entry : list) {
            if (!entry.is_object()) throw SceneError{file, where, "a child is not an object"};
            if (entry.contains("include")) {
                const std::string inc = IncludedFile(entry["include"], file, where);
                const std::string seen = Canonical(inc);
                for (const std::string& open : including_)
                    if (open == seen) throw SceneError{file, where, "\"" + entry["include"].get<std::string>() + "\" includes itself (an include cycle)"};
                const json doc = ReadFile(inc);
                Absorb(doc, inc);
                including_.push_back(seen);
                BuildChildren(parent, doc.contains("nodes") ? doc["nodes"] : json::array(), inc);
                including_.pop_back();
            } else if (entry.contains("repeat")) {
                const int count = Count(entry, "repeat", 0, kMaxRepeat, 0, file, where);
                const int start = Count(entry, "start", -kMaxRepeat, kMaxRepeat, 0, file, where);
                const float x0 = Num(entry, "x", 0, file, where), y0 = Num(entry, "y", 0, file, where);
                const float dx = Num(entry, "dx", 0, file, where), dy = Num(entry, "dy", 0, file, where);
                // Without a column count, a step in x makes a row and a step in y a column.
                const int columns = std::max(1, Count(entry, "columns", 1, kMaxRepeat, dx != 0 ? std::max(1, count) : 1, file, where));
                if (!entry.contains("node")) throw SceneError{file, where, "a repeat without \"node\""};
                for (int k = 0; k < count; ++k) {
                    json one = WithIndex(entry["node"], start + k);
                    one["x"] = x0 + static_cast<float>(k % columns) * dx;
                    one["y"] = y0 + static_cast<float>(k / columns) * dy;
                    Build(parent, one, file);
                }
            } else {
                Build(parent, entry, file);
            }
        }
    }

    // An include names a file under the assets folder, relative to it: never an absolute path or
    // one that climbs out with "..", so a scene cannot make the game read any file of the machine.
    std::string IncludedFile(const json& name, const std::string& file, const std::string& where) const {
        if (!name.is_string() || name.get<std::string>().empty()) throw SceneError{file, where, "\"include\" must name a file under the assets folder"};
        const fs::path rel(name.get<std::string>());
        bool climbs = rel.is_absolute();
        for (const auto& part : rel) climbs |= part == "..";
        if (climbs) throw SceneError{file, where, "the include \"" + rel.string() + "\" is outside the assets folder"};
        return assetsRoot_ + "/" + rel.string();
    }

    // A whole number of a repeat, within its bounds.
    int Count(const json& j, const char* key, int low, int high, int fallback, const std::string& file, const std::string& path) {
        if (!j.contains(key)) return fallback;
        const json v = Substitute(j[key], file, path);
        if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high)
            throw SceneError{file, path, std::string("\"") + key + "\" must be a whole number from " + std::to_string(low) + " to " + std::to_string(high)};
        return v.get<int>();
    }

    float Num(const json& j, const char* key, float fallback, const std::string& file, const std::string& path) {
        if (!j.contains(key)) return fallback;
        const json v = Substitute(j[key], file, path);
        if (!v.is_number()) throw SceneError{file, path, std::string("\"") + key + "\" is not a number"};
        return v.get<float>();
    }

    // [SECTION] Templates
    // A node as it is built: its own keys with the templates it uses applied and the values
    // substituted, and its children where they stand (in the scene file or in a template), since
    // copying them here would copy every subtree once for each level above it.
    struct Expanded {
        json node;
        const json* children = nullptr;
        std::shared_ptr<const json> keep;   // the template the children are in
        std::string from;                   // that template's name
    };

    Expanded Expand(const json& raw, const std::string& file, const std::string& where) {
        Expanded e;
        json node = json::object();
        for (const auto& [k, v] : raw.items()) {
            if (k == "children") e.children = &v;
            else node[k] = v;
        }
        std::vector<std::string> used;
        while (node.contains("use")) {
            if (!node["use"].is_string()) throw SceneError{file, where, "\"use\" must name a template"};
            const std::string t = node["use"].get<std::string>();
            auto it = templates_.find(t);
            if (it == templates_.end()) throw SceneError{file, where, "unknown template \"" + t + "\""};
            if (std::find(used.begin(), used.end(), t) != used.end()) throw SceneError{file, where, "template cycle: " + Chain(used, t)};
            used.push_back(t);
            json base = json::object();
            for (const auto& [k, v] : it->second->items()) {
                if (k != "children") base[k] = v;
                else if (!e.children) {
                    e.children = &v;
                    e.keep = it->second;
                    e.from = t;
                }
            }
            node.erase("use");
            Merge(base, node);
            node = std::move(base);
        }
        e.node = json::object();
        for (auto& [k, v] : node.items()) e.node[k] = Substitute(v, file, where);
        return e;
    }

    // [SECTION] Reading values of a node
    static std::string Chain(const std::vector<std::string>& names, const std::string& last) {
        std::string out;
        for (const auto& n : names) out += "\"" + n + "\" uses ";
        return out + "\"" + last + "\"";
    }

    static Color ColorOf(const json& j, const std::string& file, const std::string& path) {
        try {
            return j.get<Color>();
        } catch (const json::exception&) {
            throw SceneError{file, path, "a colour must be [r, g, b, a]"};
        }
    }

    template <class T> static T Get(const json& obj, const char* key, T fallback, const std::string& file, const std::string& path) {
        if (!obj.contains(key)) return fallback;
        try {
            return obj[key].get<T>();
        } catch (const json::exception&) {
            throw SceneError{file, path, std::string("\"") + key + "\" has the wrong type"};
        }
    }

    // One axis of an anchor: a word for an edge, the middle or a stretch, or [min, max].
    static void AnchorAxis(const json& j, const char* lo, const char* mid, const char* hi, float& amin, float& amax, const std::string& file,
                           const std::string& path) {
        if (j.is_string()) {
            const std::string w = j.get<std::string>();
            if (w == lo) amin = amax = 0;
            else if (w == mid) amin = amax = 0.5f;
            else if (w == hi) amin = amax = 1;
            else if (w == "stretch") amin = 0, amax = 1;
            else throw SceneError{file, path, "an anchor is " + std::string(lo) + ", " + mid + ", " + hi + ", stretch or [min, max], not \"" + w + "\""};
            return;
        }
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            throw SceneError{file, path, "an anchor is " + std::string(lo) + ", " + mid + ", " + hi + ", stretch or [min, max]"};
        amin = j[0].get<float>();
        amax = j[1].get<float>();
        if (!(amin >= 0 && amin <= amax && amax <= 1)) throw SceneError{file, path, "an anchor's [min, max] lie in 0..1, min first"};
    }

    static Anchor AnchorOf(const json& j, const std::string& file, const std::string& path) {
        if (!j.is_object()) throw SceneError{file, path, "\"anchor\" must be an object"};
        OnlyKeys(j, {"x", "y", "safe", "fit", "bleed"}, file, path, "anchor");
        Anchor a;
        if (j.contains("x")) AnchorAxis(j["x"], "left", "center", "right", a.min.x, a.max.x, file, path);
        if (j.contains("y")) AnchorAxis(j["y"], "bottom", "middle", "top", a.min.y, a.max.y, file, path);
        a.safe = Get(j, "safe", false, file, path);
        a.fit = Get(j, "fit", false, file, path);
        a.bleed = Get(j, "bleed", false, file, path);
        return a;
    }

    static void OnlyKeys(const json& obj, std::initializer_list<const char*> keys, const std::string& file, const std::string& path,
                         const char* what) {
        for (const auto& [k, v] : obj.items()) {
            bool known = false;
            for (const char* key : keys) known |= k == key;
            if (!known) throw SceneError{file, path, "unknown key \"" + k + "\" in " + what};
        }
    }

    // A sprite is a file under the assets' sprites folder, named without climbing out of it.
    static bool SpriteNameFits(const std::string& name) {
        if (name.empty()) return true;
        const fs::path p(name);
        if (p.is_absolute() || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
        for (const auto& part : p)
            if (part == ".." || part == ".") return false;
        return true;
    }

    // [SECTION] Building a node
    void Build(Node& parent, const json& raw, const std::string& file) {
        if (++nodes_ > limits_.maxNodes) throw SceneError{file, parent.Path(), "more than " + std::to_string(limits_.maxNodes) + " nodes"};
        if (static_cast<int>(depth_.size()) >= kMaxDepth)
            throw SceneError{file, parent.Path(), "nodes nested more than " + std::to_string(kMaxDepth) + " deep"};
        const Expanded expanded = Expand(raw, file, parent.Path());
        const json& j = expanded.node;
        if (!j.contains("name") || !j["name"].is_string()) throw SceneError{file, parent.Path(), "a node without a name"};
        auto owned = std::make_unique<Node>(j["name"].get<std::string>());
        Node& n = parent.AddChild(std::move(owned));
        const std::string path = n.Path();
        // The names each parent has taken so far: comparing with every sibling instead made a
        // grid of thousands of cards start in time that grew with the square of their number.
        auto [taken, first] = siblingNames_.try_emplace(&parent);
        if (first)
            for (const auto& c : parent.Children())
                if (c.get() != &n) taken->second.insert(c->name);
        if (!taken->second.insert(n.name).second) throw SceneError{file, path, "two nodes with this path"};
        OnlyKeys(j, {"name", "active", "x", "y", "scale", "rotation", "width", "height", "anchor", "image", "text", "button", "scroll",
                     "components", "children", "comment"},
                 file, path, "node");
        n.active = Get(j, "active", true, file, path);
        n.position = {Get(j, "x", 0.0f, file, path), Get(j, "y", 0.0f, file, path)};
        n.scale = Get(j, "scale", 1.0f, file, path);
        n.rotation = Get(j, "rotation", 0.0f, file, path);
        n.width = Get(j, "width", 100.0f, file, path);
        n.height = Get(j, "height", 100.0f, file, path);
        n.designSize = {n.width, n.height};
        if (j.contains("anchor")) n.anchor = AnchorOf(j["anchor"], file, path);
        if (j.contains("image")) {
            const json& im = j["image"];
            OnlyKeys(im, {"sprite", "color", "slice", "raycast", "preserveAspect"}, file, path, "image");
            Image img;
            img.sprite.name = Get(im, "sprite", std::string(), file, path);
            if (!SpriteNameFits(img.sprite.name)) throw SceneError{file, path, "the sprite \"" + img.sprite.name + "\" is outside the assets folder"};
            if (im.contains("color")) img.color = ColorOf(im["color"], file, path);
            img.slice = Get(im, "slice", 0, file, path);
            img.raycast = Get(im, "raycast", true, file, path);
            img.preserveAspect = Get(im, "preserveAspect", false, file, path);
            n.image = img;
        }
        if (j.contains("text")) {
            const json& tx = j["text"];
            OnlyKeys(tx, {"value", "size", "color", "align", "valign", "wrap", "bold"}, file, path, "text");
            Text t;
            t.value = Get(tx, "value", std::string(), file, path);
            t.fontSize = Get(tx, "size", 32.0f, file, path);
            if (tx.contains("color")) t.color = ColorOf(tx["color"], file, path);
            const std::string a = Get(tx, "align", std::string("center"), file, path);
            const std::string v = Get(tx, "valign", std::string("middle"), file, path);
            if (a == "left") t.align = HAlign::Left;
            else if (a == "right") t.align = HAlign::Right;
            else if (a == "center") t.align = HAlign::Center;
            else throw SceneError{file, path, "unknown text align \"" + a + "\""};
            if (v == "top") t.valign = VAlign::Top;
            else if (v == "bottom") t.valign = VAlign::Bottom;
            else if (v == "middle") t.valign = VAlign::Middle;
            else throw SceneError{file, path, "unknown text valign \"" + v + "\""};
            t.wrap = Get(tx, "wrap", true, file, path);
            t.bold = Get(tx, "bold", false, file, path);
            n.text = t;
        }
        if (j.contains("button")) {
            const json& bt = j["button"];
            OnlyKeys(bt, {"class", "interactable", "onClick"}, file, path, "button");
            const std::string kind = Get(bt, "class", std::string("Button"), file, path);
            n.button = types_.buttons.Make(kind);
            if (!n.button) throw SceneError{file, path, "unknown button class \"" + kind + "\""};
            n.button->interactable = Get(bt, "interactable", true, file, path);
            for (const auto& b : Get(bt, "onClick", json::array(), file, path)) {
                if (!b.is_string()) throw SceneError{file, path, "a binding is not a string"};
                n.button->onClick.push_back(ParseBinding(b.get<std::string>(), file, path));
            }
        }
        for (const auto& c : Get(j, "components", json::array(), file, path)) {
            const std::string cls = Get(c, "class", std::string(), file, path);
            const auto* factory = types_.controllers.Find(cls);
            if (!factory) throw SceneError{file, path, "unknown controller class \"" + cls + "\""};
            OnlyKeys(c, {"class", "fields"}, file, path, "component");
            Controller& made = engine_.AddController((*factory)(), n);
            pending_.push_back({&made, c.value("fields", json::object()), file});
        }
        if (expanded.children) {
            // Children taken from a template that are already being built further up would be
            // built inside themselves for ever: a template whose child uses that template.
            if (expanded.keep)
                for (const auto& [open, name] : depth_)
                    if (open == expanded.children)
                        throw SceneError{file, path, "template cycle: \"" + expanded.from + "\" has a child that uses \"" + expanded.from + "\""};
            depth_.push_back({expanded.keep ? expanded.children : nullptr, expanded.from});
            BuildChildren(n, *expanded.children, file);
            depth_.pop_back();
        }
        if (j.contains("scroll")) {
            const json& sc = j["scroll"];
            OnlyKeys(sc, {"content"}, file, path, "scroll");
            ScrollView view;
            const std::string content = Get(sc, "content", std::string(), file, path);
            view.content = n.Find(content);
            if (!view.content) throw SceneError{file, path, "unknown scroll content \"" + content + "\""};
            n.scroll = view;
        }
        if (n.button)
            for (auto& b : n.button->onClick) bindings_.push_back({&b, file, path});
    }

    // [SECTION] Controllers and bindings
    static Binding ParseBinding(const std::string& s, const std::string& file, const std::string& path) {
        Binding b;
        std::istringstream in(s);
        std::string target, extra;
        in >> target;
        const auto dot = target.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
            throw SceneError{file, path, "a binding must be \"Class.Method [N]\", not \"" + s + "\""};
        b.target = target.substr(0, dot);
        b.method = target.substr(dot + 1);
        int arg;
        if (in >> arg) b.argument = arg;
        if (in >> extra || (!in.eof() && in.fail() && !b.argument))
            throw SceneError{file, path, "a binding must be \"Class.Method [N]\", not \"" + s + "\""};
        return b;
    }

    void Wire(PendingController& p) {
        Controller& c = *p.controller;
        const std::string path = c.node->Path();
        if (!p.fields.is_object()) throw SceneError{p.file, path, std::string(c.ClassName()) + ": \"fields\" is not an object"};
        Fields f;
        c.Reflect(f);
        for (const auto& [k, v] : p.fields.items()) {
            const Fields::Entry* entry = nullptr;
            for (const auto& e : f.Entries())
                if (e.name == k) entry = &e;
            if (!entry) throw SceneError{p.file, path, std::string(c.ClassName()) + ": unknown field \"" + k + "\""};
            if (!entry->scene) throw SceneError{p.file, path, std::string(c.ClassName()) + ": \"" + k + "\" is set by the game, not the scene"};
            try {
                entry->read(v, *this);
            } catch (const FieldError& e) {
                throw SceneError{p.file, path, std::string(c.ClassName()) + "." + k + ": " + e.what()};
            }
        }
        for (const auto& e : f.Entries()) {
            if (!e.required) continue;
            if (!p.fields.contains(e.name)) throw SceneError{p.file, path, std::string(c.ClassName()) + ": the scene must set \"" + e.name + "\""};
            const auto value = e.write();
            if (value.is_null() || (value.is_array() && value.empty()))
                throw SceneError{p.file, path, std::string(c.ClassName()) + "." + e.name + ": must name something, not " + p.fields[e.name].dump()};
        }
    }

    void Resolve(PendingBinding& p) {
        Binding& b = *p.binding;
        Controller* c = engine_.ControllerByClass(b.target);
        if (!c) throw SceneError{p.file, p.path, "binding \"" + b.Describe() + "\": no controller of class \"" + b.target + "\" in the scene"};
        const Methods::Handler* h = engine_.MethodsOf(*c)->Find(b.method);
        if (!h) throw SceneError{p.file, p.path, "binding \"" + b.Describe() + "\": unknown handler \"" + b.method + "\""};
        if (h->takesInt != b.argument.has_value())
            throw SceneError{p.file, p.path,
                             "binding \"" + b.Describe() + "\": " + (h->takesInt ? "the handler takes an integer" : "the handler takes no argument")};
        const auto call = h->call;
        const int arg = b.argument.value_or(0);
        b.call = [call, arg] { call(arg); };
    }

    Engine& engine_;
    const SceneTypes& types_;
    std::string assetsRoot_;
    std::map<std::string, json> values_;
    // Shared, so that a template that a later file names again stays whole while nodes built
    // from it are still being built.
    std::map<std::string, std::shared_ptr<const json>> templates_;
    std::vector<PendingController> pending_;
    std::vector<PendingBinding> bindings_;
    std::unordered_map<const Node*, std::unordered_set<std::string>> siblingNames_;
    std::vector<std::string> including_;                          // the includes being built, outermost first
    std::vector<std::pair<const json*, std::string>> depth_;      // per level being built: template children, or null
    const SceneLimits limits_;
    int nodes_ = 0;
};

}  // namespace

// [SECTION] The entry point
std::string LoadScene(Engine& engine, const SceneTypes& types, const std::string& file, const std::string& assetsRoot,
                      const SceneLimits& limits) {
    try {
        Loader(engine, types, assetsRoot, limits).LoadMain(file);
        return {};
    } catch (const SceneError& e) {
        return e.file + (e.path.empty() ? "" : ": " + e.path) + ": " + e.problem;
    } catch (const json::exception& e) {
        return file + ": " + e.what();
    }
}
