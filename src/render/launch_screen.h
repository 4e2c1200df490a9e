// The launch screen: what the window shows while the game starts behind it, as a phone shows an
// app's launch picture. A few flat rectangles read from a small file (assets/scene/launch.json),
// drawn with plain fills, so that it needs neither the scene, nor a font, nor a decoded picture,
// and is on the screen as soon as the window is.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "core/color.h"
#include "core/layout.h"

struct LaunchScreen {
    struct Panel {
        SDL_FRect rect{};   // in the design's units, from the top left
        Color color;
    };
    float width = kDesignWidth, height = kDesignHeight;   // the design's size, fitted into the output whole
    Color background;                   // fills the whole output, margins included
    std::vector<Panel> panels;          // drawn in order, over the background
};

// Reads a launch screen from `file`; returns "" or a message naming the file and what is wrong.
std::string LoadLaunchScreen(const std::string& file, LaunchScreen& out);
// Draws `screen` on `target`, the design fitted whole and centred in the target's output.
void DrawLaunchScreen(SDL_Renderer* target, const LaunchScreen& screen);
