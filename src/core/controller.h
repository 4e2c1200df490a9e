// The base of every controller: a component that the scene attaches to a node, fills with its
// fields, binds to buttons, and starts once after loading.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/fields.h"

class Engine;

// Handlers that the scene can bind by name: no argument, or one integer.
class Methods {
public:
    struct Handler {
        std::function<void(int)> call;
        bool takesInt = false;
    };
    void Add(const std::string& name, std::function<void()> f) { map_[name] = {[f](int) { f(); }, false}; }
    void AddInt(const std::string& name, std::function<void(int)> f) { map_[name] = {std::move(f), true}; }
    const Handler* Find(const std::string& name) const {
        auto it = map_.find(name);
        return it == map_.end() ? nullptr : &it->second;
    }
    const std::map<std::string, Handler>& All() const { return map_; }

private:
    std::map<std::string, Handler> map_;
};

struct PointerEvent {
    Vec2 screen;    // pixels from the bottom left, y up
    int pointerId = 0;
};

class Controller {
public:
    virtual ~Controller() = default;

    virtual const char* ClassName() const = 0;
    virtual void Reflect(Fields& f) = 0;          // every field, in declaration order
    virtual void Bind(Methods&) {}                // the handlers that buttons and `call` reach
    virtual void Start() {}                       // the start-up hook, once after the scene loads
    // After the scene is wired and before any start-up hook: loads and checks what the controller
    // needs beyond its fields; a message (naming the file and the problem) stops the game.
    virtual std::string Prepare() { return {}; }
    virtual void Update() {}                      // the per-frame hook (only for WantsFrames)
    virtual bool WantsFrames() const { return false; }
    virtual bool WantsPointer() const { return false; } // takes pointer down and up on its node
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    // A key of a physical keyboard: "A".."Z", "2", "7", "Backspace", "Left", "Right".
    virtual void OnKeyboard(const std::string&) {}

    Node* node = nullptr;       // the scene object it sits on
    Engine* engine = nullptr;   // the services of the game: clock, tweens, store, platform
};

// The controller classes that a scene may name, registered once at start.
class ControllerTypes {
public:
    using Factory = std::function<std::unique_ptr<Controller>()>;
    template <class C> void Register(const std::string& name) {
        factories_[name] = [] { return std::make_unique<C>(); };
    }
    const Factory* Find(const std::string& name) const {
        auto it = factories_.find(name);
        return it == factories_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Factory> factories_;
};
