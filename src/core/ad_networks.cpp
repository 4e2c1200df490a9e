// The ad networks' shared vocabulary, the queue that brings their notifications to the main
// thread, the covers of full-screen ads, and the backends by name.
#include "core/ad_networks.h"

const char* ShowResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Failed: return "failed";
        case ShowResult::Skipped: return "skipped";
        case ShowResult::Finished: return "finished";
    }
    return "failed";
}

void AdHost::Post(std::function<void()> notification) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(notification));
        wake = wake_;
    }
    // Outside the lock: a wake that posts (or asks Pending) must not deadlock.
    if (wake) wake();
}

int AdHost::Deliver() {
    std::deque<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        due.swap(queue_);
    }
    // What a notification posts in turn belongs to the next frame, never to the call that caused it.
    for (auto& notification : due) notification();
    return static_cast<int>(due.size());
}

bool AdHost::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !queue_.empty();
}

void AdHost::SetWake(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

int AdHost::Cover(AdCover cover) {
    const int id = nextCover_++;
    covers_[id] = cover;
    return id;
}

void AdHost::Uncover(int id) { covers_.erase(id); }

bool AdHost::Muted() const {
    for (const auto& [id, c] : covers_)
        if (c.muteSounds) return true;
    return false;
}

bool AdHost::ClockHeld() const {
    for (const auto& [id, c] : covers_)
        if (c.holdClock) return true;
    return false;
}

const AdBackendTypes::Factory* AdBackendTypes::Find(const std::string& name) const {
    const auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : &it->second;
}

std::string AdBackendTypes::Names() const {
    std::string names;
    for (const auto& [name, f] : factories_) names += (names.empty() ? "" : ", ") + name;
    return names;
}
