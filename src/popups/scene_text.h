// Small scene helpers shared by the popups and the localisation: writing a label found by path,
// and placing one object exactly over another (the frame on the chosen language button).
#pragma once

#include <string>
#include <string_view>

#include "core/node.h"

namespace popups {

// Sets the text of `parent`'s child at `path`; a child that is absent or has no text is left alone.
void SetLabel(const Node* parent, std::string_view path, const std::string& value);

// Moves `mover` so that its centre lands on the world point `world` (canvas units, from the
// bottom left). Nothing moves while an ancestor is scaled to 0, where no local point maps there.
void PlaceAtWorld(Node& mover, Vec2 world);

// Moves `mover` onto the centre of `target`. Worked out through their common ancestor, so it is
// exact even while the popup that holds both is scaled to nothing.
void PlaceOnto(Node& mover, const Node& target);

}  // namespace popups
