// A guarded button: a tap made while two or more fingers rest on the screen is a pinch or a
// stray palm, not a choice, so it runs nothing.
#include "menus/custom_button.h"

void Custom_Button::OnPointerClick(int touches) {
    if (touches <= 1) Press();
}
