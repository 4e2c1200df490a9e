// Popups: the popup manager (open and close over dimmers, with the double-tap guard), the
// settings popup's operations, and the notice popups.
#pragma once

#include <string>
#include <vector>

#include "core/bridge_configuration.h"
#include "core/controller.h"
#include "popups/popup_types.h"

class Localization;

class Popups_Controller : public Controller {
public:
    // The popup manager.
    Bridge_Configuration* bridge = nullptr;
    Node* blackOut = nullptr;
    Node* blackOut2 = nullptr;
    Node* blackOut3 = nullptr;
    Node* blackOut4 = nullptr;
    std::vector<Node*> popups;
    Node* activePopup = nullptr;
    std::vector<Node*> popupInPopup;
    Node* activePopupinPopup = nullptr;
    float speedPopups = 0.2f;
    bool closedOK = false;
    bool offer = false;
    // The settings popup.
    Localization* localization = nullptr;
    Node* stroke = nullptr;
    Node* russianLanguage = nullptr;
    Node* englishLanguage = nullptr;
    Node* portugeseLanguage = nullptr;
    Node* soundOn = nullptr;
    Node* soundOff = nullptr;
    Node* vibrationOn = nullptr;
    Node* vibrationOff = nullptr;
    bool sound = true;
    bool vibration = true;
    Node* progress = nullptr;
    bool soundOFF = false;
    bool musicOFF = false;
    bool vibrationOFF = false;
    // The notices.
    Node* noConnect = nullptr;

    const char* ClassName() const override { return "Popups_Controller"; }
    void Reflect(Fields& f) override;
    void Bind(Methods& m) override;
    void Start() override;

    // The popup manager.
    void ShowPopup(PopupType type);
    void ClosePopup();
    void ClosedOK();
    void ShowPopupInPopun(PopupinPopupType type);
    void ClosePopupinPopup();
    void CloseImmediately();    // the ad service's close, without tweens
    // Localisation of the panels.
    void PanelsLocalization();
    // The settings popup.
    void ShowSettings();
    void SettingsLocalization();
    void Language(int number);
    void EhglishLanguageChose();
    void RussianLanguageChose();
    void SoundButton();
    void VibrationButton();
    void Progress();
    void OkProgress();
    void CloseProgress();
    void MoreGames(int number);
    // The notices.
    void Internet();
    void InternetPopupInPopup();
    void CloseNoConnect();
    void ShowNoHints(const std::string& whatShow, int number);
};
