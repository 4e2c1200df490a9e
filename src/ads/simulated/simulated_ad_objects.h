// The primary network's two kinds of ad object in the simulated networks, shared by the files
// that load them (simulated_networks.cpp) and show them (simulated_overlay.cpp).
#pragma once

#include <memory>
#include <string>

#include "ads/simulated/simulated_ads.h"

class SimulatedAds::Rewarded : public RewardBasedVideoAd {
public:
    Rewarded(SimulatedAds& owner, int format) : owner_(owner), slot(std::make_shared<Slot>()) { slot->format = format; }

    void LoadAd(const AdRequest&, const std::string& adUnitId) override {
        owner_.Record("primary rewarded LoadAd " + adUnitId);
        slot->unit = adUnitId;
        owner_.Load(slot);
    }
    bool IsLoaded() const override { return slot->loaded; }
    void Show() override {
        owner_.Record("primary rewarded Show");
        // A real network ignores a show with nothing loaded; so does this one.
        if (!slot->loaded || owner_.OnScreen()) return;
        slot->loaded = false;
        owner_.Present(slot->format, "");
    }

    SimulatedAds& owner_;
    std::shared_ptr<Slot> slot;
};

class SimulatedAds::Interstitial : public InterstitialAd {
public:
    Interstitial(SimulatedAds& owner, int format, std::string unit) : owner_(owner), slot(std::make_shared<Slot>()) {
        slot->format = format;
        slot->unit = std::move(unit);
    }

    void LoadAd(const AdRequest&) override {
        owner_.Record("primary " + owner_.formats_[slot->format].name + " LoadAd " + slot->unit);
        owner_.Load(slot);
    }
    bool IsLoaded() const override { return slot->loaded; }
    void Show() override {
        owner_.Record("primary " + owner_.formats_[slot->format].name + " Show");
        if (!slot->loaded || owner_.OnScreen()) return;
        slot->loaded = false;
        owner_.Present(slot->format, "");
    }
    const std::string& AdUnitId() const override { return slot->unit; }

    SimulatedAds& owner_;
    std::shared_ptr<Slot> slot;
};
