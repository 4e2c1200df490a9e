// Screen rectangles: where two overlap.
#include "core/geometry.h"

#include <algorithm>

Rect Rect::Intersect(const Rect& o) const {
    const float l = std::max(left, o.left), b = std::max(bottom, o.bottom);
    const float r = std::min(left + width, o.left + o.width), t = std::min(bottom + height, o.bottom + o.height);
    return {l, b, std::max(0.0f, r - l), std::max(0.0f, t - b)};
}
