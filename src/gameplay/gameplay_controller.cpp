// Skeleton: the behaviour of Gameplay_Controller is written here.
#include "gameplay/gameplay_controller.h"

void Gameplay_Controller::Bind(Methods& m) {}
void Gameplay_Controller::Start() {}
void Gameplay_Controller::OnKeyboard(const std::string& key) {}
void Gameplay_Controller::Load() {}
void Gameplay_Controller::DefinitionPack(int index) {}
void Gameplay_Controller::ClickOnLevel(int index) {}
void Gameplay_Controller::Level(int index) {}
void Gameplay_Controller::DefaultLevel() {}
void Gameplay_Controller::CentreDoIt() {}
void Gameplay_Controller::Xray(int i) {}
void Gameplay_Controller::ShowAnswerText() {}
void Gameplay_Controller::ActiveHintShowAnswer(bool active) {}
void Gameplay_Controller::ClickOnKey(int numb) {}
void Gameplay_Controller::Delete() {}
void Gameplay_Controller::CompleteAnswer() {}
void Gameplay_Controller::KeyPoint() {}
void Gameplay_Controller::HintDeleteKeys() {}
void Gameplay_Controller::HintShowWords() {}
void Gameplay_Controller::HintShowAnswer() {}
void Gameplay_Controller::PlusHint(int hints, int number) {}
void Gameplay_Controller::PlusHintFromAD() {}
void Gameplay_Controller::Swipe(bool left) {}
void Gameplay_Controller::StartingPosition(bool left) {}
void Gameplay_Controller::JX() {}
void Gameplay_Controller::CloseJX() {}
void Gameplay_Controller::ScrollView() {}
Routine Gameplay_Controller::DOIT(int hints, int number) { co_return; }
Routine Gameplay_Controller::Delay1(int index) { co_return; }
Routine Gameplay_Controller::Delay2() { co_return; }
Routine Gameplay_Controller::Delay3(int numb) { co_return; }
Levels& Gameplay_Controller::CurrentLevel() { static Levels none; return none; }
