// What the simulated networks were asked and what they answered, oldest first, and their
// state as the driver's dump shows it.
#include "ads/simulated/simulated_ads.h"

#include <cmath>
#include <utility>

#include "ads/simulated/simulated_ad_objects.h"
#include "core/engine.h"

namespace {

constexpr std::size_t kLogLength = 300;

const char* FillName(SimulatedAds::Fill f) {
    switch (f) {
        case SimulatedAds::Fill::Auto: return "auto";
        case SimulatedAds::Fill::Ready: return "ready";
        case SimulatedAds::Fill::Empty: return "empty";
        case SimulatedAds::Fill::Fail: return "fail";
    }
    return "auto";
}

}  // namespace

std::string SimulatedAds::OnScreenFormat() const { return shown_.format < 0 ? "" : formats_[shown_.format].name; }

void SimulatedAds::Record(std::string entry) {
    log_.push_back(std::move(entry));
    while (log_.size() > kLogLength) log_.pop_front();
}

void SimulatedAds::Post(std::string entry, std::function<void()> deliver) {
    // Through the host, as a real network's notifications come: the next frame, never inside the
    // call that caused it. The log says when the game heard it, not when it was sent.
    engine_.AdSeam().Post([this, entry = std::move(entry), deliver = std::move(deliver)] {
        Record(entry);
        deliver();
    });
}

nlohmann::ordered_json SimulatedAds::Describe() const {
    auto slotJson = [&](int i) {
        const Format& f = formats_[i];
        const auto slot = CurrentSlot(i);
        nlohmann::ordered_json j;
        if (f.primary) j["unit"] = slot ? nlohmann::ordered_json(slot->unit) : nlohmann::ordered_json(nullptr);
        j["loaded"] = slot && slot->loaded && (f.primary || initialized_);
        j["loading"] = slot && slot->loading;
        j["fill"] = FillName(f.fill);
        j["requests"] = f.requests;
        j["shows"] = f.shows;
        return j;
    };
    nlohmann::ordered_json j;
    nlohmann::ordered_json primary, placements;
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        if (formats_[i].primary) primary[formats_[i].name] = slotJson(static_cast<int>(i));
        else placements[formats_[i].name] = slotJson(static_cast<int>(i));
    }
    j["primary"] = primary;
    j["secondary"] = {{"initialized", initialized_},
                      {"gameId", gameId_},
                      {"testMode", testMode_},
                      {"listeners", listeners_.size()},
                      {"placements", placements}};
    if (shown_.format < 0) {
        j["onScreen"] = nullptr;
    } else {
        const Format& f = formats_[shown_.format];
        const double elapsed = engine_.Now() - shown_.startedAt;
        j["onScreen"] = {{"network", f.primary ? "primary" : "secondary"},
                         {"format", f.name},
                         {"elapsed", std::round(elapsed * 1000) / 1000},
                         {"length", f.length},
                         {"complete", shown_.complete},
                         {"closable", shown_.complete || elapsed >= f.skipAfter - 1e-6},
                         {"houseAd", houseAds_[shown_.game].title}};
    }
    auto log = nlohmann::ordered_json::array();
    const std::size_t from = log_.size() > 40 ? log_.size() - 40 : 0;
    for (std::size_t i = from; i < log_.size(); ++i) log.push_back(log_[i]);
    j["log"] = log;
    return j;
}
