// Horizontal swipes over the play area: the direction from the pointer's down to its up decides
// whether the next or the previous level of the pack slides in.
#include "gameplay/swipe_controller.h"

#include <cmath>

#include "core/engine.h"
#include "gameplay/gameplay_controller.h"
#include "menus/decor_controller.h"

void Swipe_Controller::Reflect(Fields& f) {
    f.Field("startPoint", startPoint);
    f.Field("endPoint", endPoint);
    f.Field("swipeDirection", swipeDirection);
    f.Field("bridge", bridge);
}

void Swipe_Controller::OnPointerDown(const PointerEvent& e) { startPoint = e.screen; }

void Swipe_Controller::OnPointerUp(const PointerEvent& e) {
    endPoint = e.screen;
    Swipe(endPoint);
}

void Swipe_Controller::Swipe(Vec2 end) {
    const float dx = end.x - startPoint.x, dy = end.y - startPoint.y;
    const float length = std::hypot(dx, dy);
    const Vec2 d = length > 0 ? Vec2{dx / length, dy / length} : Vec2{};
    swipeDirection = d;
    Gameplay_Controller* gameplay = bridge ? bridge->GAMEPLAY : nullptr;
    if (!gameplay || !gameplay->swipe) return;
    // Between a right answer and the end of the move that follows it the game moves on by
    // itself; a swipe then would skip a level, so it waits for the bar to accept taps again.
    if (bridge->DECOR && !bridge->DECOR->canTouch) return;
    if (engine && !engine->Changes().BoardMayAct()) return;
    const bool level = d.y >= -0.5f && d.y <= 0.6f;
    if (level && d.x >= -1 && d.x <= -0.5f)
        gameplay->Swipe(true);
    else if (level && d.x >= 0.5f && d.x <= 1)
        gameplay->Swipe(false);
}
