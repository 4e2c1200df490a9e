// Skeleton: the behaviour of Swipe_Controller is written here.
#include "gameplay/swipe_controller.h"

void Swipe_Controller::Reflect(Fields& f) {
    f.Field("startPoint", startPoint);
    f.Field("endPoint", endPoint);
    f.Field("swipeDirection", swipeDirection);
    f.Field("bridge", bridge);
}
void Swipe_Controller::OnPointerDown(const PointerEvent& e) {}
void Swipe_Controller::OnPointerUp(const PointerEvent& e) {}
void Swipe_Controller::Swipe(Vec2 end) {}
