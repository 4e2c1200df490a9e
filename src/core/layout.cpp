// Laying the scene out for a screen: the canvas's size, then each node by its anchors, from the
// root down, so that every parent has its size before its children are placed.
#include "core/layout.h"

#include <algorithm>

namespace {

// One axis of a child: where its anchor point went, and how much its stretched span grew.
struct Axis {
    float offset = 0, grow = 0;
};

// lo, hi: the parent's (safe) edges now; loD, hiD: the same edges as the scene designed them.
Axis Place(float lo, float hi, float loD, float hiD, float amin, float amax) {
    const float mid = (amin + amax) / 2;
    Axis a;
    a.offset = (lo + mid * (hi - lo)) - (loD + mid * (hiD - loD));
    if (amax > amin) a.grow = (amax - amin) * ((hi - lo) - (hiD - loD));
    return a;
}

void Capture(Node& n) {
    if (n.designSize.x < 0) n.designSize = {n.width, n.height};
}

void LayOutChild(const Node& parent, Node& c, const Viewport& v) {
    Capture(c);
    const Anchor& a = c.anchor;
    if (a.bleed && !parent.Parent()) {
        // The whole output, whatever the canvas covers of it.
        c.width = v.outputWidth / v.scale;
        c.height = v.outputHeight / v.scale;
        c.anchorOffset = {(v.outputWidth / 2.0f - v.left) / v.scale - v.canvasWidth / 2, v.canvasHeight / 2 - (v.outputHeight / 2.0f - v.top) / v.scale};
        c.unsafe = {};
        return;
    }
    const float pw = parent.width, ph = parent.height;
    const float pdw = parent.designSize.x < 0 ? pw : parent.designSize.x, pdh = parent.designSize.y < 0 ? ph : parent.designSize.y;
    const Insets in = a.safe ? parent.unsafe : Insets{};
    const float l = -pw / 2 + in.left, r = pw / 2 - in.right, b = -ph / 2 + in.bottom, t = ph / 2 - in.top;
    const float ld = -pdw / 2, rd = pdw / 2, bd = -pdh / 2, td = pdh / 2;
    const Vec2 d = c.designSize;
    if (a.fit) {
        // The room its margins leave, as a stretch over the whole parent would give it; the node
        // keeps its proportions inside and takes the rest of the room in its own units.
        const Axis x = Place(l, r, ld, rd, 0, 1), y = Place(b, t, bd, td, 0, 1);
        const float roomW = std::max(1.0f, d.x + x.grow), roomH = std::max(1.0f, d.y + y.grow);
        const float s = d.x > 0 && d.y > 0 ? std::min(roomW / d.x, roomH / d.y) : 1;
        c.scale = s;
        c.width = roomW / s;
        c.height = roomH / s;
        c.anchorOffset = {x.offset, y.offset};
    } else {
        const Axis x = Place(l, r, ld, rd, a.min.x, a.max.x), y = Place(b, t, bd, td, a.min.y, a.max.y);
        if (a.max.x > a.min.x) c.width = std::max(0.0f, d.x + x.grow);
        if (a.max.y > a.min.y) c.height = std::max(0.0f, d.y + y.grow);
        c.anchorOffset = {x.offset, y.offset};
    }
    // What of the parent's unsafe margins reaches into the child, in the child's units.
    const float s = c.scale > 0 ? c.scale : 1;
    const float cx = c.position.x + c.anchorOffset.x, cy = c.position.y + c.anchorOffset.y;
    const float cl = cx - c.width * s / 2, cr = cx + c.width * s / 2, cb = cy - c.height * s / 2, ct = cy + c.height * s / 2;
    const Insets& pu = parent.unsafe;
    c.unsafe = {std::max(0.0f, ct - (ph / 2 - pu.top)) / s, std::max(0.0f, cr - (pw / 2 - pu.right)) / s,
                std::max(0.0f, (-ph / 2 + pu.bottom) - cb) / s, std::max(0.0f, (-pw / 2 + pu.left) - cl) / s};
}

}  // namespace

Viewport FitScreen(const DeviceScreen& screen) {
    Viewport v;
    const float w = std::max(1, screen.width), h = std::max(1, screen.height);
    v.outputWidth = static_cast<int>(w);
    v.outputHeight = static_cast<int>(h);
    if (w > h) {
        // A portrait column as tall as the screen.
        v.scale = h / kDesignHeight;
        v.canvasWidth = kDesignWidth;
        v.canvasHeight = kDesignHeight;
        v.left = (w - kDesignWidth * v.scale) / 2;
        v.column = true;
    } else {
        v.scale = std::min(w / kDesignWidth, h / kDesignHeight);
        v.canvasWidth = w / v.scale;
        v.canvasHeight = h / v.scale;
    }
    return v;
}

void LayOutChildren(Node& parent, const Viewport& v) {
    for (const auto& c : parent.Children()) {
        LayOutChild(parent, *c, v);
        LayOutChildren(*c, v);
    }
}

Viewport LayOut(Node& root, const DeviceScreen& screen) {
    const Viewport v = FitScreen(screen);
    root.designSize = {kDesignWidth, kDesignHeight};
    root.width = v.canvasWidth;
    root.height = v.canvasHeight;
    root.anchorOffset = {};
    // The screen's unsafe margins, less what the column already keeps clear of, in units.
    const Insets& px = screen.insets;
    const float right = v.outputWidth - (v.left + v.canvasWidth * v.scale);
    root.unsafe = {std::max(0.0f, px.top - v.top) / v.scale, std::max(0.0f, px.right - right) / v.scale, std::max(0.0f, px.bottom) / v.scale,
                   std::max(0.0f, px.left - v.left) / v.scale};
    LayOutChildren(root, v);
    return v;
}
