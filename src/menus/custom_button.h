// A button that ignores taps made with two or more fingers on the screen.
#pragma once

#include "core/button.h"

class Custom_Button : public Button {
public:
    const char* ClassName() const override { return "Custom_Button"; }
    void OnPointerClick(int touches) override;
};
