// The bar's shared machinery: bindings, the start-up hook, the highlight, and the small motion
// helpers that every slide and overlay animation is made of.
#include "menus/decor_controller.h"

#include <string>

#include "core/engine.h"
#include "core/store_keys.h"
#include "gameplay/gameplay_controller.h"
#include "popups/popups_controller.h"

void Decor_Controller::Bind(Methods& m) {
    m.Add("LevelsButton", [this] { LevelsButton(); });
    m.Add("GameplayButton", [this] { GameplayButton(); });
    m.Add("HintsButton", [this] { HintsButton(); });
    m.Add("SettingsButton", [this] { SettingsButton(); });
    m.Add("CloseSettings2", [this] { CloseSettings2(); });
    m.Add("CloseSettings", [this] { CloseSettings(); });
    m.Add("HintInfo", [this] { HintInfo(); });
    m.Add("CloseHints", [this] { CloseHints(); });
    m.Add("Levels", [this] { Levels(); });
}

void Decor_Controller::Start() {
    // The bar refuses taps while it slides and while the game moves on after a right answer.
    Transitions& changes = engine->Changes();
    changes.OnChanged([this, &changes] { canTouch = !changes.Running(Change::BarSlide) && !changes.Running(Change::AnswerMove); });
    // Pack 0 is open on every start, whatever the store holds: a reset store must still play.
    SettingsStore& store = engine->Store();
    store.Transaction([&] {
        for (int l = 0; l < 4; ++l) store.SetInt(store_keys::Unlock(0, l), 1);
    });
    Levels();
}

void Decor_Controller::ButtonAnimationClose() {
    if (choseNumb < 1 || choseNumb > static_cast<int>(buttons.size())) return;
    Node* b = buttons[choseNumb - 1];
    if (!b) return;
    Show(b->Find("Big"), false);
    Show(b->Find("Small"), true);
    Show(b->Find("Text"), false);
}

void Decor_Controller::ButtonAnimation() {
    if (choseNumb >= 1 && choseNumb <= static_cast<int>(buttons.size()) && buttons[choseNumb - 1]) {
        Node* b = buttons[choseNumb - 1];
        Show(b->Find("Small"), false);
        Show(b->Find("Big"), true);
        Show(b->Find("Text"), true);
    }
    static constexpr float kBlockX[] = {-302.5f, -155, 0, 155};
    if (choseBlock && choseNumb >= 1 && choseNumb <= 4) choseBlock->SetLocalPosition({kBlockX[choseNumb - 1], choseBlock->position.y});
}

// ---- motion helpers ----

void Decor_Controller::Place(Node* n, float x) {
    if (n) n->SetLocalPosition({x, n->position.y});
}

void Decor_Controller::MoveX(Node* n, float x, double seconds, std::function<void()> done) {
    if (!n) {
        if (done) done();
        return;
    }
    engine->Tween(*n, TweenProperty::AnchoredX, x, seconds, {.snap = true, .onComplete = std::move(done)});
}

std::function<void()> Decor_Controller::Held(std::function<void()> done) { return engine->Changes().Until(Change::BarSlide, std::move(done)); }

bool Decor_Controller::Moving() const { return engine->Changes().Running(Change::BarSlide); }

void Decor_Controller::Slide(Node* n, float x, std::function<void()> done) { MoveX(n, x, speed, std::move(done)); }

void Decor_Controller::Fade(Node* n, float alpha, double seconds, std::function<void()> done) {
    if (!n) {
        if (done) done();
        return;
    }
    engine->Tween(*n, TweenProperty::Alpha, alpha, seconds, {.onComplete = std::move(done)});
}

void Decor_Controller::ScaleTo(Node* n, float scale, double seconds, std::function<void()> done) {
    if (!n) {
        if (done) done();
        return;
    }
    engine->Tween(*n, TweenProperty::Scale, scale, seconds, {.onComplete = std::move(done)});
}

void Decor_Controller::ResetPanel(Node* n) {
    Show(n, false);
    Place(n, 0);
}

void Decor_Controller::Show(Node* n, bool on) {
    if (n) n->SetActive(on);
}

float Decor_Controller::Width(const Node* n) { return n ? n->width : 0; }

void Decor_Controller::RestHints() {
    Show(hints, false);
    Place(hints, kHintsHidden);
    Show(darkFromHints, false);
    if (darkFromHints) Tweens::Write(*darkFromHints, TweenProperty::Alpha, 0);
}

void Decor_Controller::RestSettings() {
    Show(SettingsFade, false);
    Show(SettingsPopup, false);
    // A slide hides the overlay without its fade: the next opening must fade in from clear.
    if (SettingsFade) Tweens::Write(*SettingsFade, TweenProperty::Alpha, 0);
}

void Decor_Controller::PanelsLocalization() {
    if (bridge && bridge->POPUP) bridge->POPUP->PanelsLocalization();
}

void Decor_Controller::ClosePopup() {
    if (bridge && bridge->POPUP) bridge->POPUP->ClosePopup();
}

bool Decor_Controller::Offer() const { return bridge && bridge->POPUP && bridge->POPUP->offer; }
