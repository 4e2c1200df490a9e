// Pointer routing and the vertical scroll view.
#include "core/input.h"

#include <algorithm>
#include <cmath>

#include "core/button.h"
#include "core/controller.h"

namespace {

bool TakesPointer(const Node& n) {
    if (n.button || n.scroll) return true;
    for (Controller* c : n.components)
        if (c->WantsPointer()) return true;
    return n.image && n.image->raycast;
}

// The node that handles an event that hit `n`: the first of it and its ancestors with a button
// or a pointer handler. An image alone (a dimmer) swallows the event.
Node* Handler(Node* n) {
    for (; n; n = n->Parent()) {
        if (n->button) return n;
        for (Controller* c : n->components)
            if (c->WantsPointer()) return n;
        if (n->scroll) return n;
        if (n->image && n->image->raycast) {
            // a raycast image that is part of a button's face passes the event up
            continue;
        }
    }
    return nullptr;
}

Node* ScrollerOf(Node* n) {
    for (; n; n = n->Parent())
        if (n->scroll) return n;
    return nullptr;
}

}  // namespace

Rect Input::ScreenRect(const Node& n) {
    const Vec2 c = n.WorldPosition();
    const float s = n.WorldScale();
    const float w = n.width * s, h = n.height * s;
    return {c.x - w / 2, c.y - h / 2, w, h};
}

float Input::ContentHeight(const Node& view) {
    // The content's own height, less the view's: how far it may move up.
    if (!view.scroll || !view.scroll->content) return 0;
    return std::max(0.0f, view.scroll->content->height - view.height);
}

Node* Input::Hit(Node& n, Vec2 p, const Rect* clip) const {
    if (!n.active) return nullptr;
    Rect own = ScreenRect(n);
    Rect clipped;
    const Rect* childClip = clip;
    if (n.scroll) {
        clipped = clip ? own.Intersect(*clip) : own;
        childClip = &clipped;
    }
    // Later children draw on top, so they are asked first.
    const auto& kids = n.Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Node* h = Hit(**it, p, childClip)) return h;
    if (!n.Parent()) return nullptr;
    if (clip && !clip->Contains(p.x, p.y)) return nullptr;
    if (!TakesPointer(n)) return nullptr;
    if (std::fabs(n.WorldRotation()) > 0.01f) {
        // Turn the point into the node's frame; a rotated rectangle is hit by its own shape.
        const Vec2 c = n.WorldPosition();
        const float a = -n.WorldRotation() * 3.14159265f / 180.0f;
        const float dx = p.x - c.x, dy = p.y - c.y;
        p = {c.x + dx * std::cos(a) - dy * std::sin(a), c.y + dx * std::sin(a) + dy * std::cos(a)};
    }
    return own.Contains(p.x, p.y) ? &n : nullptr;
}

Node* Input::HitTest(Vec2 screen) const { return Hit(root_, screen, nullptr); }

void Input::PointerDown(int id, Vec2 screen) {
    Pointer ptr;
    ptr.down = ptr.last = screen;
    ptr.lastMoveTime = time_;
    Node* hit = HitTest(screen);
    ptr.target = Handler(hit);
    ptr.scroller = ScrollerOf(hit);
    if (ptr.scroller) {
        ptr.scroller->scroll->velocity = 0;  // a finger stops a fling
    }
    pointers_[id] = ptr;
    if (ptr.target)
        for (Controller* c : ptr.target->components)
            if (c->WantsPointer()) c->OnPointerDown({screen, id});
}

void Input::Scroll(Node& view, float dy) {
    Node* content = view.scroll->content;
    if (!content) return;
    content->position.y = std::clamp(content->position.y + dy, 0.0f, ContentHeight(view));
}

void Input::PointerMove(int id, Vec2 screen) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& p = it->second;
    const float dy = screen.y - p.last.y;
    const double dt = std::max(1e-3, time_ - p.lastMoveTime);
    if (!p.dragged && std::hypot(screen.x - p.down.x, screen.y - p.down.y) > kDragThreshold) p.dragged = true;
    if (p.dragged && p.scroller && p.scroller->ActiveInHierarchy()) {
        // Screen pixels to the view's units: the content moves with the finger.
        const float units = dy / std::max(1e-6f, p.scroller->WorldScale());
        Scroll(*p.scroller, units);
        p.scroller->scroll->dragging = true;
        // Smoothed, so that one uneven step does not decide the fling.
        const float v = static_cast<float>(units / dt);
        p.scroller->scroll->velocity = 0.6f * v + 0.4f * p.scroller->scroll->velocity;
    }
    p.last = screen;
    p.lastMoveTime = time_;
}

void Input::PointerUp(int id, Vec2 screen) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    if (screen.x != it->second.last.x || screen.y != it->second.last.y) PointerMove(id, screen);
    Pointer p = it->second;
    const int touches = TouchCount();   // the lifting finger still counts during its click
    if (p.scroller) {
        p.scroller->scroll->dragging = false;
        if (!p.dragged) p.scroller->scroll->velocity = 0;
    }
    if (p.target) {
        for (Controller* c : p.target->components)
            if (c->WantsPointer()) c->OnPointerUp({screen, id});
        // A click: the up lands on the node that took the down, and it was no drag of a scroll view.
        const bool dragCancels = p.dragged && p.scroller;
        if (p.target->button && !dragCancels && Handler(HitTest(screen)) == p.target && p.target->ActiveInHierarchy() &&
            p.target->button->interactable && !(refuses_ && refuses_(*p.target)))
            p.target->button->OnPointerClick(touches);
    }
    pointers_.erase(id);
}

const std::vector<Node*>& Input::ScrollViews() const {
    if (scanned_ == Node::Generation()) return scrollViews_;
    scrollViews_.clear();
    std::vector<Node*> stack{&root_};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->scroll) scrollViews_.push_back(n);
        for (const auto& c : n->Children()) stack.push_back(c.get());
    }
    scanned_ = Node::Generation();
    return scrollViews_;
}

void Input::Update(double dt) {
    time_ += dt;
    // Flings decay and stop; the content stays inside its bounds.
    for (Node* n : ScrollViews()) {
        if (!n->scroll->dragging && n->scroll->velocity != 0) {
            Scroll(*n, static_cast<float>(n->scroll->velocity * dt));
            n->scroll->velocity *= static_cast<float>(std::exp(-4.0 * dt));
            const float y = n->scroll->content ? n->scroll->content->position.y : 0;
            if (std::fabs(n->scroll->velocity) < 5 || y <= 0 || y >= ContentHeight(*n)) n->scroll->velocity = 0;
        }
    }
}

bool Input::Busy() const {
    for (const Node* n : ScrollViews())
        if (n->scroll->velocity != 0) return true;
    return false;
}
