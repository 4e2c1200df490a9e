// Skeleton: the behaviour of Custom_Button is written here.
#include "menus/custom_button.h"

void Custom_Button::OnPointerClick(int touches) {}
