// The button part of a scene object: whether it takes taps, and the handlers the scene binds to it.
// Button kinds other than the plain one derive from it and decide which clicks they accept.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Binding {
    std::string target;             // controller class, "Gameplay_Controller"
    std::string method;             // "ClickOnKey"
    std::optional<int> argument;    // the integer the scene passes, if the handler takes one
    std::function<void()> call;     // resolved when the scene is wired

    std::string Describe() const;   // "Gameplay_Controller.ClickOnKey 3"
};

class Button {
public:
    virtual ~Button() = default;

    bool interactable = true;
    std::vector<Binding> onClick;

    virtual const char* ClassName() const { return "Button"; }
    // A click reached this button; touches is the number of fingers on the screen.
    virtual void OnPointerClick(int touches);
    // Runs every bound handler in order, as a plain button does.
    void Press();
};

// The button kinds that a scene may name ("Custom_Button"), registered once at start.
class ButtonTypes {
public:
    using Factory = std::function<std::unique_ptr<Button>()>;
    template <class B> void Register(const std::string& name) {
        factories_.push_back({name, [] { return std::make_unique<B>(); }});
    }
    std::unique_ptr<Button> Make(const std::string& name) const;   // null for an unknown kind

private:
    std::vector<std::pair<std::string, Factory>> factories_;
};
