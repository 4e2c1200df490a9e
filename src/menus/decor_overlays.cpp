// The two overlays over the panels: the settings overlay (opened from the bar, remembering the
// panel beneath so that closing gives the highlight back) and the hint-information panel's
// expand toggle and close.
#include "core/engine.h"
#include "menus/decor_controller.h"
#include "popups/popups_controller.h"

void Decor_Controller::SettingsButton() { engine->StartRoutine(SettingsButton1()); }

Routine Decor_Controller::SettingsButton1() {
    Transitions& changes = engine->Changes();
    // A popup that grows or shrinks ends by hiding every popup, the settings window among them:
    // a tap then is refused at once. An open notice goes first, and the overlay opens once its
    // closing is over.
    if (!changes.PopupsStill()) co_return;
    if (Offer()) {
        ClosePopup();
        co_await engine->Wait(bridge->POPUP->speedPopups + 0.01);
        // A late frame can bring the wait's end before the closing's end: wait for that too.
        while (!changes.PopupsStill()) co_await engine->Wait(0.01);
    }
    // Checked after the wait: a slide or another settings tap may have come in meanwhile.
    if (!canTouch || Moving() || choseNumb == 1 || !changes.PopupsStill()) co_return;

    ButtonAnimationClose();
    memorizationChose = choseNumb;
    ++settingsOpenings_;
    changes.End(settingsClosing_);   // opened again while it shrank: its controls answer at once

    Show(SettingsFade, true);
    Fade(SettingsFade, 1, kOverlaySeconds);
    Show(SettingsPopup, true);
    if (SettingsPopup) SettingsPopup->scale = 0;
    ScaleTo(SettingsPopup, 1, kOverlaySeconds);

    choseNumb = 1;
    ButtonAnimation();
    if (bridge && bridge->POPUP) bridge->POPUP->SettingsLocalization();
}

void Decor_Controller::CloseSettings2() {
    // A slide of the bar that leaves the overlay closes it in its own completion; a late tap on
    // the window's close would give the highlight back to the panel that is leaving.
    if (Moving()) return;
    ButtonAnimationClose();
    Fade(SettingsFade, 0, kOverlaySeconds);
    const int opening = settingsOpenings_;
    // While it shrinks the window takes no taps: one on the developer panel's corner would
    // give the highlight back a second time, to a panel the bar has left meanwhile.
    Transitions& changes = engine->Changes();
    changes.End(settingsClosing_);
    settingsClosing_ = changes.Begin(Change::OverlayClosing, SettingsPopup);
    ScaleTo(SettingsPopup, 0, kOverlaySeconds, [this, opening, id = settingsClosing_] {
        engine->Changes().End(id);
        if (opening == settingsOpenings_) RestSettings();
    });
    // Before the overlay has ever opened there is no panel to go back to: the bar stays put.
    if (memorizationChose >= 2 && memorizationChose <= 4) choseNumb = memorizationChose;
    ButtonAnimation();
}

void Decor_Controller::CloseSettings() {
    if (Moving()) return;
    ButtonAnimationClose();
    if (memorizationChose >= 2 && memorizationChose <= 4) choseNumb = memorizationChose;
    ButtonAnimation();
}

void Decor_Controller::HintInfo() {
    if (click) {
        MoveX(hints, kHintsExpanded, kOverlaySeconds);
        if (hintInfoButton) hintInfoButton->rotation = 180;
        click = false;
    } else {
        click = true;
        MoveX(hints, kHintsCompact, kOverlaySeconds);
        if (hintInfoButton) hintInfoButton->rotation = 0;
    }
}

void Decor_Controller::CloseHints() {
    if (choseNumb == 4) hintsShut_ = true;
    MoveX(hints, kHintsHidden, kOverlaySeconds);
    const int opening = hintsOpenings_;
    Fade(darkFromHints, 0, kOverlaySeconds, [this, opening] {
        if (opening != hintsOpenings_) return;
        Show(darkFromHints, false);
        Show(hints, false);
    });
}
