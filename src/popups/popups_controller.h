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
    void ShowPopup(PopupType type);                 // grows popups[type] over blackOut
    void ClosePopup();                              // shrinks the open popup, once it has opened
    void ClosedOK();                                // an opening has ended: the popup may close
    void ShowPopupInPopun(PopupinPopupType type);   // grows popupInPopup[type] over blackOut2
    void ClosePopupinPopup();                       // hides the popup over a popup at once
    void CloseImmediately();                        // the ad service's close, without tweens
    // Localisation of the panels.
    void PanelsLocalization();                      // labels the hint-information and level panels
    // The settings popup.
    void ShowSettings();                            // opens the settings popup with its texts
    void SettingsLocalization();                    // relabels the settings popup, the bar and the panels
    void EhglishLanguageChose();
    void RussianLanguageChose();
    void Sound();                  // flips the sound switch and stores it
    void Vibration();              // flips the vibration switch and stores it
    void Progress();               // opens the reset-progress popup
    void OkProgress();             // erases the progress, keeps language and switches, ends the game
    void CloseProgress();          // closes the reset-progress popup
    void SaveSounds();             // notes which switch keys the store holds
    void LoadSounds();             // writes the noted switch keys back
    void MoreGames(int number);    // opens the store page of other game 1..5
    // The notices.
    void Internet();                // the full no-connection popup
    void InternetPopupInPopup();    // the no-connection notice over everything
    void CloseNoConnect();          // closes that notice
    void CannotSave();              // the same notice, saying that the progress cannot be saved now
    // The no-hints popup for hint `number` (1 delete keys, 2 show letters, 3 show the answer).
    void ShowNoHints(const std::string& whatShow, int number);

private:
    void Language(Vec2 position);  // puts the stroke on this world position
    void Open(Node* dimmer, Node* popup, bool thenClosedOK);
    int openings_ = 0;      // counts openings, so that a growth's end knows it is the latest
};
