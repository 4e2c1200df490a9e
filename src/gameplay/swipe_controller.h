// Horizontal swipes over the play area: a gesture's start and end decide whether the next or the
// previous level of the pack slides in.
#pragma once

#include "core/bridge_configuration.h"
#include "core/controller.h"

class Swipe_Controller : public Controller {
public:
    Vec2 startPoint;
    Vec2 endPoint;
    Vec2 swipeDirection;
    Bridge_Configuration* bridge = nullptr;

    const char* ClassName() const override { return "Swipe_Controller"; }
    void Reflect(Fields& f) override;
    bool WantsPointer() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

private:
    void Swipe(Vec2 end);
};
