// Scene objects: lookup by path, and the transforms that place them on the screen.
#include "core/node.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/button.h"

Node::Node(std::string n) : name(std::move(n)) {}
Node::~Node() = default;

namespace {
unsigned long generation = 0;
}  // namespace

unsigned long Node::Generation() { return generation; }

Node& Node::AddChild(std::unique_ptr<Node> child) {
    ++generation;
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

Node* Node::Find(std::string_view path) const {
    const Node* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (const auto& c : at->children_)
            if (c->name == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Node*>(at);
}

Node& Node::Get(std::string_view path) const {
    Node* n = Find(path);
    if (!n) {
        std::fprintf(stderr, "picquiz: no scene object \"%.*s\" under \"%s\"\n", static_cast<int>(path.size()), path.data(),
                     Path().c_str());
        assert(n && "scene object missing");
        std::abort();
    }
    return *n;
}

std::string Node::Path() const {
    if (!parent_) return "";
    const std::string up = parent_->Path();
    return up.empty() ? name : up + "/" + name;
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active) return false;
    return true;
}

float Node::WorldScale() const {
    float s = 1;
    for (const Node* n = this; n; n = n->parent_) s *= n->scale;
    return s;
}

float Node::LayoutScale() const {
    float s = 1;
    for (const Node* n = this; n; n = n->parent_)
        if (n->anchor.fit) s *= n->scale;
    return s;
}

float Node::WorldRotation() const {
    float r = 0;
    for (const Node* n = this; n; n = n->parent_) r += n->rotation;
    return r;
}

Vec2 Node::WorldPosition() const {
    if (!parent_) return {width / 2, height / 2};   // the root is the canvas, from the bottom left
    const Vec2 origin = parent_->WorldPosition();
    const float s = parent_->WorldScale();
    const float a = parent_->WorldRotation() * 3.14159265f / 180.0f;
    const float x = (position.x + anchorOffset.x) * s, y = (position.y + anchorOffset.y) * s;
    return {origin.x + x * std::cos(a) - y * std::sin(a), origin.y + x * std::sin(a) + y * std::cos(a)};
}

void Node::SetColor(Color c) {
    if (image)
        image->color = c;
    else if (text)
        text->color = c;
}
