// Skeleton: the behaviour of Decor_Controller is written here.
#include "menus/decor_controller.h"

void Decor_Controller::Bind(Methods& m) {}
void Decor_Controller::Start() {}
void Decor_Controller::LevelsButton() {}
void Decor_Controller::GameplayButton() {}
void Decor_Controller::HintsButton() {}
void Decor_Controller::ButtonAnimationClose() {}
void Decor_Controller::ButtonAnimation() {}
void Decor_Controller::SettingsButton() {}
void Decor_Controller::CloseSettings2() {}
void Decor_Controller::CloseSettings() {}
void Decor_Controller::HintInfo() {}
void Decor_Controller::CloseHints() {}
void Decor_Controller::Levels() {}
Routine Decor_Controller::SettingsButton1() { co_return; }
