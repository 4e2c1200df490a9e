// The notices: the full no-connection popup, the no-connection notice over everything, and the
// no-hints popup that shows which hint ran out and offers a rewarded video for more.
#include <string>

#include "core/engine.h"
#include "popups/localization.h"
#include "popups/popups_controller.h"
#include "popups/scene_text.h"

using popups::SetLabel;

void Popups_Controller::Internet() {
    ShowPopup(PopupType::Internet);
    const auto i = static_cast<std::size_t>(PopupType::Internet);
    Node* popup = i < popups.size() ? popups[i] : nullptr;
    SetLabel(popup, "Text Title", engine->Texts().Popups("no connection"));
    SetLabel(popup, "Text", engine->Texts().Popups("no connection discription"));
}

void Popups_Controller::InternetPopupInPopup() {
    // It leaves activePopup, closedOK and offer alone: the popup beneath stays open and closable.
    if (blackOut3) {
        blackOut3->SetActive(true);
        engine->Tween(*blackOut3, TweenProperty::Alpha, 1, speedPopups);
    }
    if (noConnect) {
        noConnect->SetActive(true);
        noConnect->scale = 0;
        engine->Tween(*noConnect, TweenProperty::Scale, 1, speedPopups);
    }
    const auto i = static_cast<std::size_t>(PopupinPopupType::Internet);
    Node* popup = i < popupInPopup.size() ? popupInPopup[i] : nullptr;
    if (Node* badge = popup ? popup->Find("Badge") : nullptr) badge->SetActive(true);
    SetLabel(popup, "Title Text", engine->Texts().Popups("no connection"));
    SetLabel(popup, "Text", engine->Texts().Popups("no connection discription"));
}

void Popups_Controller::CannotSave() {
    // The no-connection notice, without its no-connection badge: a small note over whatever is
    // on screen, closed like it, in the player's language.
    InternetPopupInPopup();
    const auto i = static_cast<std::size_t>(PopupinPopupType::Internet);
    Node* popup = i < popupInPopup.size() ? popupInPopup[i] : nullptr;
    if (Node* badge = popup ? popup->Find("Badge") : nullptr) badge->SetActive(false);
    SetLabel(popup, "Title Text", engine->Texts().Popups("cannot save"));
    SetLabel(popup, "Text", engine->Texts().Popups("cannot save discription"));
}

void Popups_Controller::CloseNoConnect() {
    // The two tweens end together; each one's end hides the other's object.
    if (noConnect)
        engine->Tween(*noConnect, TweenProperty::Scale, 0, speedPopups, {.onComplete = [this] {
                          if (blackOut3) blackOut3->SetActive(false);
                      }});
    if (blackOut3)
        engine->Tween(*blackOut3, TweenProperty::Alpha, 0, speedPopups, {.onComplete = [this] {
                          if (noConnect) noConnect->SetActive(false);
                      }});
}

void Popups_Controller::ShowNoHints(const std::string& whatShow, int number) {
    // "firstPopup" is the only variant of the popup.
    (void)whatShow;
    offer = true;
    ShowPopup(PopupType::NoHints);
    const auto n = static_cast<std::size_t>(PopupType::NoHints);
    Node* popup = n < popups.size() ? popups[n] : nullptr;
    if (!popup) return;
    static const char* kButtons[] = {"Panel/Plus Hint Button (1)", "Panel/Plus Hint Button (2)"};
    for (int i = 1; i <= 3; ++i) {
        const std::string icon = "Hint (" + std::to_string(i) + ")";
        for (const char* b : kButtons)
            if (Node* button = popup->Find(b))
                if (Node* n2 = button->Find(icon)) n2->SetActive(false);
    }
    SetLabel(popup, "Title Text", engine->Texts().Popups("get hints"));
    if (number >= 1 && number <= 3) {
        const std::string icon = "Hint (" + std::to_string(number) + ")";
        for (const char* b : kButtons)
            if (Node* button = popup->Find(b))
                if (Node* n2 = button->Find(icon)) n2->SetActive(true);
    }
}
