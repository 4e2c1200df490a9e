// The scene laid out for the screen it runs on. A portrait screen is filled edge to edge: the
// canvas is at least 720 units wide and 1280 tall and takes the screen's shape, and every node's
// anchors keep it to its parent's edges or stretch it with them. A screen wider than tall shows a
// centred 720 × 1280 portrait column, with only the nodes that bleed (the background) beside it.
#pragma once

#include "core/node.h"

// The design canvas: the portrait screen, in units, that the scene is made for and that every
// other size of screen is fitted from.
inline constexpr int kDesignWidth = 720, kDesignHeight = 1280;

// A screen in its own pixels, from the top left, with the margins that a notch, rounded corners
// or a browser's bars make unsafe. `ratio` is the pixels to one CSS pixel (the device pixel
// ratio); the layout does not need it, the tests of finger sizes do.
struct DeviceScreen {
    int width = kDesignWidth, height = kDesignHeight;
    float ratio = 1;
    Insets insets;   // in pixels
    bool operator==(const DeviceScreen&) const = default;
};

// Where the canvas lands on the output, in output pixels.
struct Viewport {
    float scale = 1;                    // output pixels per canvas unit
    float left = 0, top = 0;            // the canvas's top left corner
    int outputWidth = kDesignWidth, outputHeight = kDesignHeight;
    float canvasWidth = kDesignWidth, canvasHeight = kDesignHeight;   // in units
    bool column = false;                // the canvas is narrower than the output: a portrait column

    float ToPixelX(float x) const { return left + x * scale; }                          // canvas units to output pixels
    float ToPixelY(float y) const { return top + (canvasHeight - y) * scale; }          // (y up to y down)
    Vec2 FromPixels(float px, float py) const { return {(px - left) / scale, canvasHeight - (py - top) / scale}; }
};

// Where the canvas lands on a screen of that size, and the canvas's size in units.
Viewport FitScreen(const DeviceScreen& screen);
// Gives the root the canvas's size and safe margins, and lays every node out by its anchors.
// Returns the viewport. Walks the whole scene: a backend calls it when the screen changes.
Viewport LayOut(Node& root, const DeviceScreen& screen);
// Lays out the children of `parent` again (after the parent's size changed).
void LayOutChildren(Node& parent, const Viewport& v);
