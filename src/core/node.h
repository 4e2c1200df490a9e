// Scene objects: the named tree that every panel, button, text and picture of the game lives in.
// Positions are in canvas units, y up, each relative to the centre of its parent as the scene
// lays it out on its 720 × 1280 design screen; a node's anchored position is the same quantity as
// its local position. On another screen a node's anchors move it (and may size it) with its
// parent's edges, and its position stays what it was, relative to where the anchors took it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/color.h"
#include "core/sprite.h"

class Controller;
class Node;
class Button;

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct Image {
    Sprite sprite;          // empty: a plain rectangle of the colour
    Color color;
    int slice = 0;          // 9-slice border in sprite pixels (and canvas units); 0 stretches whole
    bool raycast = true;    // takes the pointer, so that it blocks what lies behind it
    bool preserveAspect = false;
};

struct Text {
    std::string value;
    float fontSize = 32;
    Color color{0.27f, 0.30f, 0.31f, 1};
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;
    bool wrap = true;
    bool bold = false;
};

// A vertical scroll view: its content child moves by anchored Y; what leaves the view's
// rectangle is clipped and cannot be tapped.
struct ScrollView {
    Node* content = nullptr;
    float velocity = 0;     // units per second while a fling decays
    bool dragging = false;
};

// Where a node keeps when its parent's rectangle is not the size the scene designed it for (a
// screen that is not 720 × 1280): on each axis, a point of the parent's rectangle that its centre
// follows (0 the left or bottom edge, 0.5 the middle, 1 the right or top edge), or a span that it
// stretches over, keeping its margins (min 0, max 1).
struct Anchor {
    Vec2 min{0.5f, 0.5f}, max{0.5f, 0.5f};
    bool safe = false;   // measured from the parent's safe edges: clear of a notch, rounded corners, a browser's insets
    bool fit = false;    // scaled as a whole to fit the room its margins leave, then grown to fill that room
    bool bleed = false;  // covers the whole screen, past the sides of a portrait column on a wide screen
    bool operator==(const Anchor&) const = default;
};

// The parts of a node's rectangle, in its own units, that the screen cannot be trusted to show.
struct Insets {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const Insets&) const = default;
};

class Node {
public:
    explicit Node(std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    bool active = true;
    Vec2 position;          // local = anchored position
    float scale = 1;
    float rotation = 0;     // degrees, counter-clockwise in the plane of the screen
    float width = 100, height = 100;
    Anchor anchor;
    // Set by the layout (core/layout.h): the size the scene gave it, how far its anchors moved it
    // from where the scene placed it, and its unsafe margins.
    Vec2 designSize{-1, -1};   // negative until known: the layout takes the size it finds
    Vec2 anchorOffset;
    Insets unsafe;

    std::optional<Image> image;
    std::optional<Text> text;
    std::unique_ptr<Button> button;
    std::optional<ScrollView> scroll;
    std::vector<Controller*> components;    // owned by the engine, attached here by the scene

    Node* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    Node& AddChild(std::unique_ptr<Node> child);                  // takes ownership, returns the child
    // Changes whenever a node joins a tree, so that what is found by walking a tree once (the
    // scroll views) can be kept until the tree grows.
    static unsigned long Generation();

    Node* Find(std::string_view path) const;                      // child by "A/B/C" under this node, or null
    Node& Get(std::string_view path) const;                       // the same; asserts, naming what is missing
    std::string Path() const;                                     // names from the top (the root excluded)

    bool ActiveInHierarchy() const;                               // it and every ancestor is active
    float WorldScale() const;                                     // product of the scales up to the root
    float LayoutScale() const;                                    // the part of it that the layout set (fitted nodes)
    float WorldRotation() const;                                  // sum of rotations up to the root
    Vec2 WorldPosition() const;                                   // centre in canvas units from the bottom left

    Vec2 AnchoredPosition() const { return position; }
    void SetActive(bool on) { active = on; }
    void SetLocalPosition(Vec2 p) { position = p; }
    void SetSize(float w, float h) { width = w; height = h; }
    void SetColor(Color c);                                       // of the image, or of the text without one

    template <class C> C* GetComponent() const {
        for (Controller* c : components)
            if (auto* typed = dynamic_cast<C*>(c)) return typed;
        return nullptr;
    }

private:
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
};

// A 2D vector reads and writes as [x, y].
inline void to_json(nlohmann::json& j, const Vec2& v) { j = {v.x, v.y}; }
inline void from_json(const nlohmann::json& j, Vec2& v) { v = {j.at(0).get<float>(), j.at(1).get<float>()}; }
