// The transition guard: the running changes, and the questions the controllers ask of them.
#include "core/transitions.h"

#include <algorithm>

#include "core/node.h"

Transitions::Id Transitions::Begin(Change kind, const Node* region) {
    const Id id = next_++;
    running_.push_back({id, kind, region});
    Notify();
    return id;
}

void Transitions::End(Id id) {
    const auto it = std::find_if(running_.begin(), running_.end(), [id](const Running_& r) { return r.id == id; });
    if (it == running_.end()) return;
    running_.erase(it);
    Notify();
}

bool Transitions::Running(Change kind) const {
    return std::any_of(running_.begin(), running_.end(), [kind](const Running_& r) { return r.kind == kind; });
}

std::function<void()> Transitions::Until(Change kind, std::function<void()> done, const Node* region) {
    const Id id = Begin(kind, region);
    return [this, id, done = std::move(done)] {
        // The change ends before its completion runs, so that the completion may start the next.
        End(id);
        if (done) done();
    };
}

bool Transitions::Closing(const Node& n) const {
    for (const Running_& r : running_)
        if (r.region)
            for (const Node* at = &n; at; at = at->Parent())
                if (at == r.region) return true;
    return false;
}

bool Transitions::BoardMayAct() const {
    return !Running(Change::PictureSlide) && !Running(Change::BarSlide) && !Running(Change::AnswerMove) && !AdOnScreen();
}

bool Transitions::PopupsStill() const { return !Running(Change::PopupOpening) && !Running(Change::PopupClosing); }

void Transitions::OnChanged(std::function<void()> listener) {
    listeners_.push_back(std::move(listener));
    listeners_.back()();
}

void Transitions::Notify() {
    for (const auto& l : listeners_) l();
}
