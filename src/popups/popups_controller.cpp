// Skeleton: the behaviour of Popups_Controller is written here.
#include "popups/popups_controller.h"

void Popups_Controller::Bind(Methods& m) {}
void Popups_Controller::Start() {}
void Popups_Controller::ShowPopup(PopupType type) {}
void Popups_Controller::ClosePopup() {}
void Popups_Controller::ClosedOK() {}
void Popups_Controller::ShowPopupInPopun(PopupinPopupType type) {}
void Popups_Controller::ClosePopupinPopup() {}
void Popups_Controller::CloseImmediately() {}
void Popups_Controller::PanelsLocalization() {}
void Popups_Controller::ShowSettings() {}
void Popups_Controller::SettingsLocalization() {}
void Popups_Controller::Language(int number) {}
void Popups_Controller::EhglishLanguageChose() {}
void Popups_Controller::RussianLanguageChose() {}
void Popups_Controller::SoundButton() {}
void Popups_Controller::VibrationButton() {}
void Popups_Controller::Progress() {}
void Popups_Controller::OkProgress() {}
void Popups_Controller::CloseProgress() {}
void Popups_Controller::MoreGames(int number) {}
void Popups_Controller::Internet() {}
void Popups_Controller::InternetPopupInPopup() {}
void Popups_Controller::CloseNoConnect() {}
void Popups_Controller::ShowNoHints(const std::string& whatShow, int number) {}
