// Labels by path and placement of one object over another.
#include "popups/scene_text.h"

#include <cmath>
#include <vector>

namespace popups {
namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

Vec2 Turn(Vec2 p, float degrees) {
    const float a = degrees * kDegrees;
    return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
}

// A point of `from`'s own frame carried up into the frame of `ancestor`.
Vec2 UpTo(const Node& from, const Node* ancestor, Vec2 p) {
    for (const Node* n = &from; n && n != ancestor; n = n->Parent()) {
        const Vec2 t = Turn({p.x * n->scale, p.y * n->scale}, n->rotation);
        p = {n->position.x + t.x, n->position.y + t.y};
    }
    return p;
}

bool IsAncestor(const Node* a, const Node* of) {
    for (const Node* n = of; n; n = n->Parent())
        if (n == a) return true;
    return false;
}

}  // namespace

void SetLabel(const Node* parent, std::string_view path, const std::string& value) {
    if (!parent) return;
    Node* n = parent->Find(path);
    if (n && n->text) n->text->value = value;
}

void PlaceAtWorld(Node& mover, Vec2 world) {
    const Node* parent = mover.Parent();
    if (!parent) {
        mover.position = world;
        return;
    }
    const float s = parent->WorldScale();
    if (s == 0) return;
    const Vec2 origin = parent->WorldPosition();
    const Vec2 local = Turn({(world.x - origin.x) / s, (world.y - origin.y) / s}, -parent->WorldRotation());
    mover.position = local;
}

void PlaceOnto(Node& mover, const Node& target) {
    Node* parent = mover.Parent();
    if (!parent) return;
    // The nearest node above both; the root if they share nothing else.
    const Node* common = parent;
    while (common && !IsAncestor(common, &target)) common = common->Parent();
    const Vec2 inCommon = UpTo(target, common, {0, 0});
    // Undo, from the common ancestor down, each node between it and the mover's parent.
    std::vector<const Node*> chain;
    for (const Node* n = parent; n && n != common; n = n->Parent()) chain.push_back(n);
    Vec2 p = inCommon;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node* n = *it;
        if (n->scale == 0) return;
        const Vec2 d = Turn({p.x - n->position.x, p.y - n->position.y}, -n->rotation);
        p = {d.x / n->scale, d.y / n->scale};
    }
    mover.position = p;
}

}  // namespace popups
