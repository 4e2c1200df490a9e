// The ad on screen in the simulated networks: a house ad for one of the studio's other games on
// the overlay "Ads/Overlay", its countdown, its close and install controls, and its texts in the
// player's language. While it shows it covers the game through the host: the game's sounds stay
// quiet, but its clock runs, since the overlay is part of the game's scene and counts down on it.
#include "ads/simulated/simulated_ads.h"

#include <algorithm>
#include <cmath>

#include "ads/simulated/simulated_ad_objects.h"
#include "core/button.h"
#include "core/engine.h"

namespace {

void Say(Node* n, const std::string& value) {
    if (n && n->text) n->text->value = value;
}

std::string Seconds(double s) { return std::to_string(static_cast<int>(std::ceil(s - 1e-6))); }

// A text of the player's language with its "{n}" standing for a number of seconds.
std::string WithSeconds(std::string text, const std::string& seconds) {
    if (const auto at = text.find("{n}"); at != std::string::npos) text.replace(at, 3, seconds);
    return text;
}

}  // namespace

void SimulatedAds::FindOverlay() {
    overlay_ = engine_.Find("Ads/Overlay");
    if (overlay_) {
        icon_ = overlay_->Find("Card/Icon");
        title_ = overlay_->Find("Card/Title");
        line_ = overlay_->Find("Card/Line");
        install_ = overlay_->Find("Card/Install");
        installText_ = overlay_->Find("Card/Install/Text");
        badge_ = overlay_->Find("Badge/Text");
        note_ = overlay_->Find("Note");
        caption_ = overlay_->Find("Caption");
        status_ = overlay_->Find("Status");
        close_ = overlay_->Find("Close");
        closeIcon_ = overlay_->Find("Close/Icon");
        closeCount_ = overlay_->Find("Close/Count");
        progress_ = overlay_->Find("Track/Head");
        if (Node* track = overlay_->Find("Track")) {
            progressFrom_ = -track->width / 2;
            progressTo_ = track->width / 2;
        }
        // The overlay belongs to the networks, not to a controller, so its buttons are wired here.
        if (close_ && close_->button) close_->button->onClick.push_back({"Ad_Overlay", "Close", std::nullopt, [this] { TapClose(); }});
        if (install_ && install_->button)
            install_->button->onClick.push_back({"Ad_Overlay", "Install", std::nullopt, [this] { TapInstall(); }});
        overlay_->SetActive(false);
    }
}

void SimulatedAds::Present(int format, const std::string& placement) {
    Format& f = formats_[format];
    ++f.shows;
    ++showCount_;
    shown_ = {format, placement, showCount_, engine_.Now(), false, static_cast<int>((showCount_ - 1) % houseAds_.size())};
    // The house ad is drawn in the game's own scene and counts down on the game's clock, so it
    // cannot hold the clock; it only keeps the game quiet, as a real network's ad does.
    cover_ = engine_.AdSeam().Cover({.muteSounds = true, .holdClock = false});
    if (overlay_) {
        overlay_->SetActive(true);
        if (progress_) {
            progress_->position.x = progressFrom_;
            engine_.Tween(*progress_, TweenProperty::AnchoredX, progressTo_, f.length);
        }
    }
    Paint();
    engine_.StartRoutine(Countdown(showCount_));
    if (f.primary && f.rewarded) {
        Post("primary rewarded opening", [this] { rewarded_->OnAdOpening.Raise(rewarded_.get(), {}); });
        Post("primary rewarded started", [this] { rewarded_->OnAdStarted.Raise(rewarded_.get(), {}); });
    } else if (!f.primary) {
        Post("secondary start " + placement, [this, placement] {
            for (auto* l : listeners_) l->OnAdsStart(placement);
        });
    }

}

Routine SimulatedAds::Countdown(unsigned id) {
    while (shown_.id == id && shown_.format >= 0 && !shown_.complete) {
        const Format& f = formats_[shown_.format];
        const double elapsed = engine_.Now() - shown_.startedAt;
        const double left = f.length - elapsed;
        if (left <= 1e-6) {
            Complete();
            co_return;
        }
        Paint();
        // Wake when the shown number changes (5, 4, 3 …) and when the close control unlocks.
        double step = left - (std::ceil(left - 1e-6) - 1);
        if (elapsed < f.skipAfter - 1e-6) step = std::min(step, f.skipAfter - elapsed);
        co_await engine_.Wait(std::max(step, 1e-3));
    }
}

void SimulatedAds::Complete() {
    if (shown_.format < 0 || shown_.complete) return;
    shown_.complete = true;
    const Format& f = formats_[shown_.format];
    if (f.primary && f.rewarded)
        Post("primary rewarded rewarded", [this] { rewarded_->OnAdRewarded.Raise(rewarded_.get(), {"reward", 1}); });
    Paint();
}

void SimulatedAds::End(ShowResult result) {
    if (shown_.format < 0) return;
    const int format = shown_.format;
    const std::string placement = shown_.placement;
    shown_.format = -1;
    shown_.placement.clear();
    shown_.complete = false;
    engine_.AdSeam().Uncover(cover_);
    if (overlay_) overlay_->SetActive(false);
    const Format& f = formats_[format];
    if (f.primary && f.rewarded) {
        Post("primary rewarded closed", [this] { rewarded_->OnAdClosed.Raise(rewarded_.get(), {}); });
    } else if (f.primary) {
        Record("primary " + f.name + " closed " + ShowResultName(result));
    } else {
        if (result == ShowResult::Failed)
            Post("secondary error " + placement + ": the ad could not be played", [this, text = placement + ": the ad could not be played"] {
                for (auto* l : listeners_) l->OnAdsError(text);
            });
        Post("secondary finish " + placement + " " + ShowResultName(result), [this, placement, result] {
            for (auto* l : listeners_) l->OnAdsFinish(placement, result);
        });
        Load(placements_[format]);   // the network fetches the placement's next ad by itself
    }
}

void SimulatedAds::TapClose() {
    if (shown_.format < 0) return;
    const Format& f = formats_[shown_.format];
    const bool closable = shown_.complete || engine_.Now() - shown_.startedAt >= f.skipAfter - 1e-6;
    if (!closable) return;
    End(shown_.complete ? ShowResult::Finished : ShowResult::Skipped);
}

void SimulatedAds::TapInstall() {
    if (shown_.format < 0) return;
    if (shown_.game < static_cast<int>(storePages_.size())) {
        Record("opened " + storePages_[shown_.game]);
        engine_.Device().store->Open(storePages_[shown_.game]);
    }
    const Format& f = formats_[shown_.format];
    if (f.primary && f.rewarded)
        Post("primary rewarded leaving application", [this] { rewarded_->OnAdLeavingApplication.Raise(rewarded_.get(), {}); });
}

void SimulatedAds::Paint() {
    if (!overlay_ || shown_.format < 0) return;
    const Format& f = formats_[shown_.format];
    const HouseAd& house = houseAds_[shown_.game];
    const double elapsed = engine_.Now() - shown_.startedAt;
    const double left = std::max(0.0, f.length - elapsed);
    const bool closable = shown_.complete || elapsed >= f.skipAfter - 1e-6;

    if (icon_ && icon_->image) icon_->image->sprite.name = "icons/games_" + std::to_string(shown_.game % 5 + 1);
    const LocalizedTexts& texts = engine_.Texts();
    Say(title_, house.title);
    Say(line_, house.line);
    Say(badge_, texts.Popups("ad badge"));
    Say(note_, texts.Popups("ad note"));
    Say(installText_, texts.Popups("ad install"));
    Say(caption_, texts.Popups(f.primary ? "ad primary network" : "ad secondary network") + " · " + texts.Popups(f.caption));
    std::string status;
    if (f.rewarded) status = shown_.complete ? texts.Popups("ad reward earned") : WithSeconds(texts.Popups("ad reward in"), Seconds(left));
    else if (!closable) status = WithSeconds(texts.Popups("ad close in"), Seconds(f.skipAfter - elapsed));
    else status = texts.Popups(shown_.complete ? "ad thanks" : "ad close now");
    Say(status_, status);
    if (close_ && close_->button) close_->button->interactable = closable;
    if (closeIcon_) closeIcon_->SetActive(closable);
    if (closeCount_) {
        closeCount_->SetActive(!closable);
        Say(closeCount_, Seconds(f.skipAfter - elapsed));
    }
}

std::string SimulatedAds::EndShownAd(const std::string& how) {
    if (how != "finish" && how != "skip" && how != "fail") return "ad needs finish, skip or fail";
    if (shown_.format < 0) return "no ad is on screen";
    Record("steer " + how);
    if (how == "finish") {
        Complete();
        End(ShowResult::Finished);
    } else if (how == "skip") {
        End(shown_.complete ? ShowResult::Finished : ShowResult::Skipped);
    } else {
        End(ShowResult::Failed);
    }
    return {};
}
