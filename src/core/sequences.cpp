// Timed sequences on the game clock.
#include "core/sequences.h"

#include <algorithm>
#include <limits>

bool RoutineHandle::Running() const { return owner_ && owner_->Runs(id_); }

void RoutineHandle::Stop() {
    if (owner_) owner_->Stop(id_);
}

Sequences::~Sequences() {
    for (auto& o : owned_) o.handle.destroy();
}

RoutineHandle Sequences::Start(Routine routine) {
    auto h = routine.Release();
    const unsigned long long id = nextId_++;
    owned_.push_back({h, id, false});
    Resume(h);
    return RoutineHandle(this, id);
}

bool Sequences::Runs(unsigned long long id) const {
    return std::any_of(owned_.begin(), owned_.end(), [id](const Owned& o) { return o.id == id && !o.stopped; });
}

void Sequences::Stop(unsigned long long id) {
    auto it = std::find_if(owned_.begin(), owned_.end(), [id](const Owned& o) { return o.id == id; });
    if (it == owned_.end()) return;
    // A routine cannot be destroyed from inside its own body (or a body it started): it is marked
    // and goes when control comes back to Resume.
    if (it->handle == resuming_ || it->stopped) {
        it->stopped = true;
        return;
    }
    Destroy(it->handle);
}

void Sequences::Destroy(std::coroutine_handle<> h) {
    std::erase_if(waiting_, [h](const Waiting& w) { return w.handle == h; });
    std::erase_if(owned_, [h](const Owned& o) { return o.handle == h; });
    h.destroy();
}

void Sequences::Suspend(std::coroutine_handle<> h, double seconds) {
    auto it = std::find_if(owned_.begin(), owned_.end(), [h](const Owned& o) { return o.handle == h; });
    waiting_.push_back({h, now_ + std::max(0.0, seconds), order_++, it == owned_.end() ? 0 : it->id});
}

void Sequences::Resume(std::coroutine_handle<> h) {
    // Routines may start routines, which run at once: keep the outer one to restore.
    const auto outer = resuming_;
    resuming_ = h;
    h.resume();
    resuming_ = outer;
    auto it = std::find_if(owned_.begin(), owned_.end(), [h](const Owned& o) { return o.handle == h; });
    if (h.done() || (it != owned_.end() && it->stopped)) Destroy(h);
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
    // A routine resumed earlier in this frame may have stopped one that is due after it.
    for (auto& w : due)
        if (std::any_of(owned_.begin(), owned_.end(), [&w](const Owned& o) { return o.id == w.id; })) Resume(w.handle);
}

double Sequences::NextWake() const {
    double t = std::numeric_limits<double>::infinity();
    for (const auto& w : waiting_) t = std::min(t, w.wake);
    return t;
}
