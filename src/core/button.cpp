// The plain button: a click runs the bound handlers in the order the scene lists them.
#include "core/button.h"

void Button::OnPointerClick(int) { Press(); }

void Button::Press() {
    // Copy: a handler may rebind nothing today, but must never see the list change under it.
    const auto handlers = onClick;
    for (const auto& b : handlers)
        if (b.call) b.call();
}

std::string Binding::Describe() const {
    return target + "." + method + (argument ? " " + std::to_string(*argument) : std::string());
}

std::unique_ptr<Button> ButtonTypes::Make(const std::string& name) const {
    if (name.empty() || name == "Button") return std::make_unique<Button>();
    for (const auto& [n, f] : factories_)
        if (n == name) return f();
    return nullptr;
}
