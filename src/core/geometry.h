// Rectangles on the screen, in pixels from the bottom left, as the dump and hit tests use them.
#pragma once

struct Rect {
    float left = 0, bottom = 0, width = 0, height = 0;

    bool Contains(float x, float y) const {
        return x >= left && x <= left + width && y >= bottom && y <= bottom + height;
    }
    Rect Intersect(const Rect& o) const;
};
