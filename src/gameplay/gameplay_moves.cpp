// Moving between the four levels of a pack: the slide of the pictures, the sequence that follows
// a right answer, and the speech bubble of the fourth pack.
#include "core/engine.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"

void Gameplay_Controller::Swipe(bool left) {
    const int t = TargetLevel(left);
    if (!HasLevel(packNumb, t) || !HasLevel(packNumb, lvlID)) return;
    Levels& target = LevelOf(packNumb, t);
    const bool currentHasEyes = CurrentLevel().eyes;
    const float e = left ? position : -position;

    if (pictureAdd->image) pictureAdd->image->sprite = target.picture;
    eyes->position.x = e;
    engine->Tween(*eyes, TweenProperty::AnchoredX, target.X, speed, {.snap = true, .onComplete = {}});
    eyes->SetActive(target.eyes);
    if (currentHasEyes) engine->Tween(*eyesAnimation, TweenProperty::AnchoredX, -e, speed, {.snap = true, .onComplete = {}});
    pictureAdd->position.x = e;
    pictureAdd->SetActive(true);
    engine->Tween(*pictureAdd, TweenProperty::AnchoredX, target.X, speed, {.snap = true, .onComplete = {}});
    // The slide is a change of the transition guard: swipe is false until the target is built.
    engine->Tween(*pictureCentre, TweenProperty::AnchoredX, -e, speed,
                  {.snap = true, .onComplete = engine->Changes().Until(Change::PictureSlide, [this, left] {
                       pictureCentre->SetActive(false);
                       eyes->SetActive(false);
                       StartingPosition(left);
                   })});
}

void Gameplay_Controller::StartingPosition(bool left) {
    CentreDoIt();
    // The play screen was in front when the slide began; if the player has left it since, the
    // new level is built where it stands, and nobody is pulled back to it.
    Display(TargetLevel(left), false);
    // Only the move after a right answer gives the bar its taps back: that answer took them.
    if (answerSlide_) {
        answerSlide_ = false;
        engine->Changes().End(answerMove_);
    }
}

Routine Gameplay_Controller::Delay1(int index) {
    if (index == 1) {
        co_await engine->Wait(0.9);
        Swipe(true);
        // No slide could start (a pack without that level): the move ends here.
        answerSlide_ = engine->Changes().Running(Change::PictureSlide);
        if (!answerSlide_) engine->Changes().End(answerMove_);
        co_await engine->Wait(speed);
        JX();
    } else if (index == 2) {
        co_await engine->Wait(0.7);
        // The bar takes taps again just before it is asked to slide to the grid.
        engine->Changes().End(answerMove_);
        scrollTrue = true;
        if (bridge->DECOR) bridge->DECOR->LevelsButton();
    }
}

void Gameplay_Controller::JX() {
    if (!engine->Device().network->Reachable()) return;
    if (packNumb != 3) return;
    if (keyPoint == 2 && jxBuble) {
        jx->SetActive(true);
        jx->scale = 0;
        engine->Tween(*jx, TweenProperty::Scale, 1.6f, 0.2,
                      {.onComplete = [this] { engine->Tween(*jx, TweenProperty::Scale, 1.0f, 0.2); }});
        jxBuble = false;
    }
    if (keyPoint == 3) CloseJX();
}

void Gameplay_Controller::CloseJX() {
    engine->Tween(*jx, TweenProperty::Scale, 0.0f, 0.2, {.onComplete = [this] { jx->SetActive(false); }});
}
