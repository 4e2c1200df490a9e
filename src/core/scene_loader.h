// The scene file: the node tree, each node's parts, the button bindings and every controller's
// scene fields, as data. Loading checks everything and stops at the first problem with a message
// naming the file, the node path and what is wrong.
//
// A scene file is a JSON object:
//   "values":    named values; any string "$name" elsewhere stands for the value
//   "templates": named nodes that {"use": "Name", ...overrides} copies
//   "root":      {"children": [...]} the nodes under the canvas (in the main file)
//   "nodes":     [...] the nodes of an included file
// A node: "name", "active", "x", "y", "scale", "rotation", "width", "height",
//   "anchor": {"x": left|center|right|stretch|[min, max], "y": bottom|middle|top|stretch|[min, max],
//              "safe", "fit", "bleed"} (how it follows its parent on a screen of another shape: core/layout.h),
//   "image": {"sprite", "color", "slice", "raycast", "preserveAspect"},
//   "text": {"value", "size", "color", "align": left|center|right, "valign": top|middle|bottom, "wrap", "bold"},
//   "button": {"class", "interactable", "onClick": ["Class.Method", "Class.Method 3"]},
//   "scroll": {"content": "ChildName"},
//   "components": [{"class": "Gameplay_Controller", "fields": {...}}],
//   "children": [...].
// In a children list, {"include": "scene/play.json"} splices in that file's nodes, and
// {"repeat": N, "start": 0, "columns": C, "x": .., "y": .., "dx": .., "dy": .., "node": {...}} makes
// N copies laid out on a grid (C to a row; without "columns", a row when "dx" is given, else a
// column), with "{i}" in their strings replaced by start + k and "{i1}" by
// start + k + 1.
#pragma once

#include <string>

#include "core/ad_networks.h"
#include "core/button.h"
#include "core/controller.h"

class Engine;

struct SceneTypes {
    ControllerTypes controllers;
    ButtonTypes buttons;
    AdBackendTypes adNetworks;      // the ad-network backends the configuration may name
};

// How large a scene the loader builds before it stops with a message: larger than the game's own
// scene many times over, yet small enough that a damaged file cannot exhaust the memory. Only a
// benchmark that measures far larger scenes on purpose raises it.
struct SceneLimits {
    int maxNodes = 50000;
};

// Loads the scene at `file` (its includes relative to `assetsRoot`) into the engine's root.
// Returns an empty string on success, or the message that names the problem.
std::string LoadScene(Engine& engine, const SceneTypes& types, const std::string& file, const std::string& assetsRoot,
                      const SceneLimits& limits = {});
