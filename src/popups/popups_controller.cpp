// The popup manager: popups grow from nothing over a dimmer and shrink away again, and a popup
// can be closed only once it has finished growing, which makes double taps harmless.
#include "popups/popups_controller.h"

#include "core/engine.h"
#include "core/store_keys.h"

namespace {

template <class T> Node* At(const std::vector<Node*>& list, T type) {
    const auto i = static_cast<std::size_t>(type);
    return i < list.size() ? list[i] : nullptr;
}

bool IsPopupType(int v) { return v >= static_cast<int>(PopupType::Settings) && v <= static_cast<int>(PopupType::NoHints); }
bool IsPopupinPopupType(int v) {
    return v >= static_cast<int>(PopupinPopupType::Progress) && v <= static_cast<int>(PopupinPopupType::Internet);
}

}  // namespace

void Popups_Controller::Bind(Methods& m) {
    // The popup manager. Numbers outside the enumerations are dropped here: a scene or script
    // line cannot reach past the arrays.
    m.AddInt("ShowPopup", [this](int t) {
        if (IsPopupType(t)) ShowPopup(static_cast<PopupType>(t));
    });
    m.Add("ClosePopup", [this] { ClosePopup(); });
    m.AddInt("ShowPopupInPopun", [this](int t) {
        if (IsPopupinPopupType(t)) ShowPopupInPopun(static_cast<PopupinPopupType>(t));
    });
    m.Add("ClosePopupinPopup", [this] { ClosePopupinPopup(); });
    m.Add("CloseImmediately", [this] { CloseImmediately(); });
    m.Add("PanelsLocalization", [this] { PanelsLocalization(); });
    // The settings popup.
    m.Add("ShowSettings", [this] { ShowSettings(); });
    m.Add("SettingsLocalization", [this] { SettingsLocalization(); });
    m.Add("EhglishLanguageChose", [this] { EhglishLanguageChose(); });
    m.Add("RussianLanguageChose", [this] { RussianLanguageChose(); });
    m.Add("Sound", [this] { Sound(); });
    m.Add("Vibration", [this] { Vibration(); });
    m.Add("Progress", [this] { Progress(); });
    m.Add("OkProgress", [this] { OkProgress(); });
    m.Add("CloseProgress", [this] { CloseProgress(); });
    m.AddInt("MoreGames", [this](int number) { MoreGames(number); });
    // The notices.
    m.Add("Internet", [this] { Internet(); });
    m.Add("InternetPopupInPopup", [this] { InternetPopupInPopup(); });
    m.Add("CloseNoConnect", [this] { CloseNoConnect(); });
    m.AddInt("ShowNoHints", [this](int number) { ShowNoHints("firstPopup", number); });
}

void Popups_Controller::Start() {
    // Only the switches are restored; every popup starts closed as the scene lays it out.
    SettingsStore& store = engine->Store();
    // The store tells once a run when it cannot keep a change (a full disk, a read-only folder).
    store.onCannotSave = [this] { CannotSave(); };
    if (store.HasKey(store_keys::kNoSound)) {
        if (soundOn) soundOn->SetActive(false);
        if (soundOff) soundOff->SetActive(true);
        sound = false;
    }
    if (store.HasKey(store_keys::kNoVibration)) {
        if (vibrationOn) vibrationOn->SetActive(false);
        if (vibrationOff) vibrationOff->SetActive(true);
        vibration = false;
    }
}

void Popups_Controller::Open(Node* dimmer, Node* popup, bool thenClosedOK) {
    if (dimmer) {
        dimmer->SetActive(true);
        engine->Tween(*dimmer, TweenProperty::Alpha, 1, speedPopups);
    }
    if (!popup) return;
    popup->SetActive(true);
    popup->scale = 0;
    TweenOptions grown;
    // The growth is a change of its own: the guard refuses what would cross it. Its end makes
    // the popup closable only if nothing took the popup away meanwhile.
    const int opening = ++openings_;
    auto done = [this, opening, thenClosedOK] {
        if (thenClosedOK && opening == openings_) ClosedOK();
    };
    grown.onComplete = engine->Changes().Until(Change::PopupOpening, done);
    engine->Tween(*popup, TweenProperty::Scale, 1, speedPopups, std::move(grown));
}

void Popups_Controller::ShowPopup(PopupType type) {
    Node* popup = At(popups, type);
    if (!popup) return;
    activePopup = popup;
    Open(blackOut, popup, true);
}

void Popups_Controller::ClosePopup() {
    // Still growing, already shrinking, or nothing open: the tap is ignored.
    if (!closedOK || !activePopup) return;
    if (blackOut) engine->Tween(*blackOut, TweenProperty::Alpha, 0, speedPopups);
    // The shrinking popup takes no more taps: a late one would act on a window that is going.
    engine->Tween(*activePopup, TweenProperty::Scale, 0, speedPopups, {.onComplete = engine->Changes().Until(Change::PopupClosing, [this] {
                      if (blackOut) blackOut->SetActive(false);
                      for (Node* p : popups)
                          if (p) p->SetActive(false);
                      activePopup = nullptr;
                  }, activePopup)});
    closedOK = false;
    if (blackOut4)
        engine->Tween(*blackOut4, TweenProperty::Alpha, 0, speedPopups, {.onComplete = [this] {
                          if (blackOut4) blackOut4->SetActive(false);
                      }});
    offer = false;
}

void Popups_Controller::ClosedOK() { closedOK = true; }

void Popups_Controller::ShowPopupInPopun(PopupinPopupType type) {
    Node* popup = At(popupInPopup, type);
    if (!popup) return;
    activePopupinPopup = popup;
    Open(blackOut2, popup, true);
}

void Popups_Controller::ClosePopupinPopup() {
    if (blackOut2) blackOut2->SetActive(false);
    if (activePopupinPopup) activePopupinPopup->SetActive(false);
}

void Popups_Controller::CloseImmediately() {
    // The rewarded video takes the screen at once; the dimmer's alpha and blackOut4 stay as they are.
    if (!activePopup) return;
    // A growth still running must not mark a popup closable once this one has gone.
    ++openings_;
    activePopup->scale = 0;
    activePopup->SetActive(false);
    if (blackOut) blackOut->SetActive(false);
    activePopup = nullptr;
    closedOK = false;
}
