// Pointer input: routes pointer down, up and click to the topmost shown node under the pointer
// that takes input, so that a dimmer blocks what lies behind it. Positions are pixels of the
// 720 × 1280 reference screen, from the bottom left, y up; backends convert to them.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "core/geometry.h"
#include "core/node.h"

class Input {
public:
    explicit Input(Node& root) : root_(root) {}

    void PointerDown(int id, Vec2 screen);
    void PointerMove(int id, Vec2 screen);
    void PointerUp(int id, Vec2 screen);
    int TouchCount() const { return static_cast<int>(pointers_.size()); }   // fingers on the screen
    // Asked before a click runs: true refuses it (a window on its way out takes no taps).
    void SetRefusal(std::function<bool(const Node&)> refuses) { refuses_ = std::move(refuses); }

    void Update(double dt);           // lets scroll views fling and settle
    bool Busy() const;                // a scroll view is still moving

    Node* HitTest(Vec2 screen) const; // topmost shown node under the point that takes the pointer
    static Rect ScreenRect(const Node& n);    // the node's rectangle in screen pixels
    static float ContentHeight(const Node& view);   // how far the view's content reaches below it

private:
    struct Pointer {
        Vec2 down, last;
        Node* target = nullptr;       // gets the up and the click
        Node* scroller = nullptr;     // a scroll view the pointer may drag
        bool dragged = false;
        double lastMoveTime = 0;
    };
    Node* Hit(Node& n, Vec2 p, const Rect* clip) const;
    void Scroll(Node& view, float dy);
    // Every frame looks at the scroll views; they are found by one walk of the scene, kept until
    // the scene grows, so that a frame costs nothing for the nodes that are not scroll views.
    const std::vector<Node*>& ScrollViews() const;

    Node& root_;
    std::function<bool(const Node&)> refuses_;
    std::map<int, Pointer> pointers_;
    double time_ = 0;
    mutable std::vector<Node*> scrollViews_;
    mutable unsigned long scanned_ = ~0UL;     // the scene's generation when they were found
};

// The thresholds that make a drag out of a tap.
inline constexpr float kDragThreshold = 12.0f;
