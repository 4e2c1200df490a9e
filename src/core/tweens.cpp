// Tweens: out-quad interpolation of scale, anchored X/Y and alpha on the game clock.
#include "core/tweens.h"

#include <algorithm>
#include <cmath>

#include "core/node.h"

namespace {
float OutQuad(float t) { return 1 - (1 - t) * (1 - t); }
}  // namespace

float Tweens::Read(const Node& n, TweenProperty p) {
    switch (p) {
        case TweenProperty::Scale: return n.scale;
        case TweenProperty::AnchoredX: return n.position.x;
        case TweenProperty::AnchoredY: return n.position.y;
        case TweenProperty::Alpha:
            if (n.image) return n.image->color.a;
            if (n.text) return n.text->color.a;
            return 1;
    }
    return 0;
}

void Tweens::Write(Node& n, TweenProperty p, float v) {
    switch (p) {
        case TweenProperty::Scale: n.scale = v; break;
        case TweenProperty::AnchoredX: n.position.x = v; break;
        case TweenProperty::AnchoredY: n.position.y = v; break;
        case TweenProperty::Alpha:
            if (n.image)
                n.image->color.a = v;
            else if (n.text)
                n.text->color.a = v;
            break;
    }
}

bool TweenHandle::Running() const { return owner_ && owner_->Runs(id_); }

void TweenHandle::Stop() {
    if (owner_) owner_->Stop(id_);
}

bool Tweens::Runs(unsigned long long id) const {
    return std::any_of(running_.begin(), running_.end(), [id](const Running& r) { return r.id == id; });
}

void Tweens::Stop(unsigned long long id) {
    // Completions run only after Update has rebuilt running_, so no walk of it is under way here.
    std::erase_if(running_, [id](const Running& r) { return r.id == id; });
}

TweenHandle Tweens::To(Node& node, TweenProperty property, float to, double seconds, TweenOptions options) {
    // The newcomer takes the property over; the older tween keeps its clock for its completion.
    for (auto& r : running_)
        if (r.node == &node && r.property == property) r.overridden = true;
    const unsigned long long id = nextId_++;
    Running r{id, &node, property, Read(node, property), to, std::max(0.0, seconds), 0, options.snap, false, std::move(options.onComplete)};
    if (r.seconds == 0) Write(node, property, to);   // a zero duration lands at once; completion next frame
    running_.push_back(std::move(r));
    return TweenHandle(this, id);
}

void Tweens::Update(double dt) {
    // Only the tweens that exist now advance; those started by completions begin next frame.
    const std::size_t count = running_.size();
    std::vector<std::function<void()>> done;
    std::vector<Running> still;
    still.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Running& r = running_[i];
        r.elapsed += dt;
        const bool finished = r.elapsed >= r.seconds - 1e-9;
        if (!r.overridden) {
            const float t = finished ? 1.0f : static_cast<float>(r.elapsed / r.seconds);
            float v = r.from + (r.to - r.from) * OutQuad(t);
            if (finished)
                v = r.to;
            else if (r.snap)
                v = std::round(v);
            Write(*r.node, r.property, v);
        }
        if (finished) {
            if (r.onComplete) done.push_back(std::move(r.onComplete));
        } else {
            still.push_back(std::move(r));
        }
    }
    for (std::size_t i = count; i < running_.size(); ++i) still.push_back(std::move(running_[i]));
    running_ = std::move(still);
    // A completion may start tweens; they join running_ and begin with the next frame.
    for (auto& f : done) f();
}
