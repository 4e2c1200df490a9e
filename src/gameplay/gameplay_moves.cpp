// Moving between the four levels of a pack: the slide of the pictures, the sequence that follows
// a right answer, and the speech bubble of the fourth pack.
#include "core/engine.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"

void Gameplay_Controller::Swipe(bool left) {
    const int t = TargetLevel(left);
    if (!HasLevel(packNumb, t) || !HasLevel(packNumb, lvlID)) return;
    swipe = false;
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
    engine->Tween(*pictureCentre, TweenProperty::AnchoredX, -e, speed,
                  {.snap = true, .onComplete = [this, left] {
                       pictureCentre->SetActive(false);
                       eyes->SetActive(false);
                       StartingPosition(left);
                   }});
}

void Gameplay_Controller::StartingPosition(bool left) {
    CentreDoIt();
    swipe = true;
    Level(TargetLevel(left));
    // Only the move after a right answer gives the bar its taps back: that answer took them.
    // A swipe never took them, and setting them here could cut into a slide of the bar.
    if (answerMove_ && bridge->DECOR) bridge->DECOR->canTouch = true;
    answerMove_ = false;
}

Routine Gameplay_Controller::Delay1(int index) {
    if (index == 1) {
        co_await engine->Wait(0.9);
        Swipe(true);
        answerMove_ = !swipe;
        co_await engine->Wait(speed);
        JX();
    } else if (index == 2) {
        co_await engine->Wait(0.7);
        if (bridge->DECOR) bridge->DECOR->canTouch = true;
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
