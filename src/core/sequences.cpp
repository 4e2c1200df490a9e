// Timed sequences on the game clock.
#include "core/sequences.h"

#include <algorithm>
#include <limits>

Sequences::~Sequences() {
    for (auto h : owned_) h.destroy();
}

void Sequences::Start(Routine routine) {
    auto h = routine.Release();
    owned_.push_back(h);
    Resume(h);
}

void Sequences::Suspend(std::coroutine_handle<> h, double seconds) {
    waiting_.push_back({h, now_ + std::max(0.0, seconds), order_++});
}

void Sequences::Resume(std::coroutine_handle<> h) {
    h.resume();
    if (h.done()) {
        owned_.erase(std::find(owned_.begin(), owned_.end(), h));
        h.destroy();
    }
}

void Sequences::Update(double now) {
    now_ = now;
    // Resume in wake order; a routine that waits again, or a new one, is looked at next frame
    // unless its wake time has come too (a zero wait resumes in the next frame, never at once).
    std::vector<Waiting> due;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->wake <= now + 1e-9) {
            due.push_back(*it);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Waiting& a, const Waiting& b) {
        return a.wake != b.wake ? a.wake < b.wake : a.order < b.order;
    });
    for (auto& w : due) Resume(w.handle);
}

double Sequences::NextWake() const {
    double t = std::numeric_limits<double>::infinity();
    for (const auto& w : waiting_) t = std::min(t, w.wake);
    return t;
}
