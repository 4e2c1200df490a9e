// Field values that refer to controllers, and floats written as the short decimals they were given as.
#include "core/fields.h"

#include "core/controller.h"

#include <cstdio>
#include <cstdlib>

double TidyFloat(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(v));
    return std::strtod(text, nullptr);
}

std::string ControllerPath(const Controller* c) { return c->node ? c->node->Path() : std::string(); }

Controller* FindControllerAt(const SceneLookup& scene, const std::string& path, const std::function<bool(Controller*)>& fits) {
    Node* n = scene.FindNode(path);
    if (!n) throw FieldError("unknown path \"" + path + "\"");
    for (Controller* c : n->components)
        if (fits(c)) return c;
    throw FieldError("no controller of the field's class on \"" + path + "\"");
}
