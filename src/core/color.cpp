// Colours read from the scene's [r, g, b, a] arrays and written back as short decimals.
#include "core/color.h"

#include "core/fields.h"

void to_json(nlohmann::json& j, const Color& c) { j = {TidyFloat(c.r), TidyFloat(c.g), TidyFloat(c.b), TidyFloat(c.a)}; }

void from_json(const nlohmann::json& j, Color& c) {
    if (!j.is_array() || j.size() != 4) throw nlohmann::json::type_error::create(302, "a colour is [r, g, b, a]", &j);
    c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}
