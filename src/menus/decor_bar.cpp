// The three panel buttons of the bottom bar and their slides. The bar's order (settings, levels,
// play, hints from left to right) gives every slide its direction: a panel to the right of the
// present one comes in from the right and pushes the old one out to the left, and the reverse;
// the settings overlay counts as the leftmost place.
#include "core/engine.h"
#include "gameplay/gameplay_controller.h"
#include "menus/decor_controller.h"

void Decor_Controller::LevelsButton() {
    if (Offer()) ClosePopup();
    if (!canTouch || Moving() || choseNumb == 2) return;

    ButtonAnimationClose();
    Show(levelPanel, true);
    PanelsLocalization();
    ClosePopup();

    switch (choseNumb) {
        case 3:     // from play: the grid comes in from the left
            Place(levelPanel, -Width(levelPanel));
            Slide(levelPanel, 0);
            Slide(gameplayPanel, Width(gameplayPanel), Held([this] {
                ResetPanel(gameplayPanel);
                if (bridge && bridge->GAMEPLAY) bridge->GAMEPLAY->ScrollView();
            }));
            break;
        case 4:     // from the hint-information panel: the same moves, and the panel goes too
            Place(levelPanel, -Width(levelPanel));
            Slide(levelPanel, 0);
            Slide(gameplayPanel, Width(gameplayPanel), Held([this] {
                ResetPanel(gameplayPanel);
                RestHints();
            }));
            break;
        case 1: {   // the settings overlay is open
            ButtonAnimationClose();
            choseNumb = memorizationChose;
            ButtonAnimation();
            ButtonAnimationClose();
            if (memorizationChose == 3 || memorizationChose == 4) {
                const bool overHints = memorizationChose == 4;
                Place(levelPanel, Width(levelPanel));
                Slide(levelPanel, 0);
                Slide(settingsPanel, -Width(settingsPanel));
                Slide(gameplayPanel, -Width(gameplayPanel), Held([this, overHints] {
                    ResetPanel(gameplayPanel);
                    if (overHints) {
                        MoveX(hints, kHintsHidden, kOverlaySeconds);
                        Show(hints, false);
                        Show(darkFromHints, false);
                        if (darkFromHints) Tweens::Write(*darkFromHints, TweenProperty::Alpha, 0);
                    }
                    Place(settingsPanel, 0);
                    RestSettings();
                }));
            } else {
                CloseSettings2();
            }
            break;
        }
        default:
            break;
    }

    choseNumb = 2;
    ButtonAnimation();
}

void Decor_Controller::GameplayButton() {
    if (Offer()) ClosePopup();
    if (!canTouch || Moving() || choseNumb == 3) return;

    ButtonAnimationClose();
    Show(gameplayPanel, true);

    switch (choseNumb) {
        case 2:     // from the grid: play comes in from the right
            Place(gameplayPanel, Width(gameplayPanel));
            Slide(gameplayPanel, 0);
            Slide(levelPanel, -Width(levelPanel), Held([this] {
                ResetPanel(levelPanel);
            }));
            break;
        case 4: {   // from the hint-information panel: it folds away over 0.2 s, the bar stays open
            MoveX(hints, kHintsHidden, kOverlaySeconds);
            const int opening = hintsOpenings_;
            Fade(darkFromHints, 0, kOverlaySeconds, [this, opening] {
                if (opening != hintsOpenings_) return;
                Show(darkFromHints, false);
                Show(hints, false);
            });
            break;
        }
        case 1: {   // the settings overlay is open
            ButtonAnimationClose();
            choseNumb = memorizationChose;
            ButtonAnimation();
            ButtonAnimationClose();
            if (memorizationChose == 2) {
                Place(gameplayPanel, Width(gameplayPanel));
                Slide(gameplayPanel, 0);
                Slide(settingsPanel, -Width(settingsPanel));
                Slide(levelPanel, -Width(levelPanel), Held([this] {
                    ResetPanel(levelPanel);
                    Place(settingsPanel, 0);
                    RestSettings();
                }));
            } else if (memorizationChose == 4) {
                // Both overlays close together; the bar waits for the last fade.
                MoveX(hints, kHintsHidden, kOverlaySeconds);
                Fade(SettingsFade, 0, kOverlaySeconds);
                ScaleTo(SettingsPopup, 0, kOverlaySeconds);
                Fade(darkFromHints, 0, kOverlaySeconds, Held([this] {
                    RestSettings();
                    Show(darkFromHints, false);
                    Show(hints, false);
                }));
            } else {
                CloseSettings2();
            }
            break;
        }
        default:
            break;
    }

    choseNumb = 3;
    ButtonAnimation();
}

void Decor_Controller::HintsButton() {
    if (Offer()) ClosePopup();
    // After the panel's own close the bar still highlights hints; the button then opens it again.
    if (!canTouch || Moving() || (choseNumb == 4 && !hintsShut_)) return;

    ++hintsOpenings_;
    hintsShut_ = false;
    Show(darkFromHints, true);
    Show(gameplayPanel, true);
    Show(hints, true);
    MoveX(hints, kHintsCompact, kOverlaySeconds);
    Fade(darkFromHints, 1, kOverlaySeconds);

    // The panel always opens compact.
    click = true;
    if (hintInfoButton) hintInfoButton->rotation = 0;

    PanelsLocalization();

    switch (choseNumb) {
        case 2:     // from the grid: play slides in under the opening panel
            Place(gameplayPanel, Width(gameplayPanel));
            Slide(gameplayPanel, 0);
            Slide(levelPanel, -Width(levelPanel), Held([this] {
                ResetPanel(levelPanel);
            }));
            break;
        case 1:     // the settings overlay is open
            ButtonAnimationClose();
            if (memorizationChose == 2) {
                Place(gameplayPanel, Width(gameplayPanel));
                Slide(gameplayPanel, 0);
                Slide(settingsPanel, -Width(settingsPanel));
                Slide(levelPanel, -Width(levelPanel), Held([this] {
                    ResetPanel(levelPanel);
                    Place(settingsPanel, 0);
                    RestSettings();
                }));
            } else {
                CloseSettings2();
            }
            break;
        default:    // from play: nothing moves, the panel opens over it
            ClosePopup();
            break;
    }

    ButtonAnimationClose();
    choseNumb = 4;
    ButtonAnimation();
}
