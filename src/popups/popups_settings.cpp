// The settings popup: its texts, the language buttons, the sound and vibration switches, the
// progress reset and the store pages of the studio's other games; and the labels of the panels.
#include <string>

#include "core/engine.h"
#include "core/store_keys.h"
#include "gameplay/gameplay_controller.h"
#include "menus/decor_controller.h"
#include "popups/localization.h"
#include "popups/popups_controller.h"
#include "popups/scene_text.h"
#include "popups/vibrator.h"

using popups::SetLabel;

namespace {

Node* At(const std::vector<Node*>& list, PopupType t) {
    const auto i = static_cast<std::size_t>(t);
    return i < list.size() ? list[i] : nullptr;
}
Node* At(const std::vector<Node*>& list, PopupinPopupType t) {
    const auto i = static_cast<std::size_t>(t);
    return i < list.size() ? list[i] : nullptr;
}

}  // namespace

void Popups_Controller::PanelsLocalization() {
    Decor_Controller* decor = bridge ? bridge->DECOR : nullptr;
    if (!decor) return;
    SetLabel(decor->hints, "Text (1)", engine->Texts().Popups("Hint Delete Button"));
    SetLabel(decor->hints, "Text (2)", engine->Texts().Popups("Hint Show Words"));
    SetLabel(decor->hints, "Text (3)", engine->Texts().Popups("Hint Show Answer"));
    SetLabel(decor->levelPanel, "Text", engine->Texts().Popups("LEVELS"));
}

void Popups_Controller::ShowSettings() {
    ShowPopup(PopupType::Settings);
    SettingsLocalization();
}

void Popups_Controller::SettingsLocalization() {
    Node* settings = At(popups, PopupType::Settings);
    SetLabel(settings, "Title Text", engine->Texts().Popups("settings title"));
    if (localization) localization->Buttons();
    PanelsLocalization();
    SetLabel(settings, "Vibration Text", engine->Texts().Popups("vibration"));
    SetLabel(settings, "Sound Text", engine->Texts().Popups("sound"));
    SetLabel(settings, "Language Text", engine->Texts().Popups("language"));
    SetLabel(settings, "Panel/Progress/Text", engine->Texts().Popups("reset progress"));
    SetLabel(settings, "More Games", engine->Texts().Popups("more games"));
}

void Popups_Controller::Language(Vec2 position) {
    if (stroke) popups::PlaceAtWorld(*stroke, position);
}

void Popups_Controller::EhglishLanguageChose() {
    if (englishLanguage) Language(englishLanguage->WorldPosition());
    if (localization) localization->Language(0);
    SettingsLocalization();
    engine->Store().SetInt(store_keys::kLanguage, 0);
}

void Popups_Controller::RussianLanguageChose() {
    if (russianLanguage) Language(russianLanguage->WorldPosition());
    if (localization) localization->Language(1);
    SettingsLocalization();
    engine->Store().SetInt(store_keys::kLanguage, 1);
}

void Popups_Controller::Sound() {
    if (sound) {
        if (soundOn) soundOn->SetActive(false);
        if (soundOff) soundOff->SetActive(true);
        sound = false;
        engine->Store().SetInt(store_keys::kNoSound, 1);
    } else {
        if (soundOn) soundOn->SetActive(true);
        if (soundOff) soundOff->SetActive(false);
        sound = true;
        engine->Store().DeleteKey(store_keys::kNoSound);
    }
}

void Popups_Controller::Vibration() {
    if (vibration) {
        if (vibrationOn) vibrationOn->SetActive(false);
        if (vibrationOff) vibrationOff->SetActive(true);
        vibration = false;
        engine->Store().SetInt(store_keys::kNoVibration, 1);
    } else {
        // A short buzz tells the player that vibration is back.
        Vibrator::Vibrate(*engine, 100);
        if (vibrationOn) vibrationOn->SetActive(true);
        if (vibrationOff) vibrationOff->SetActive(false);
        vibration = true;
        engine->Store().DeleteKey(store_keys::kNoVibration);
    }
}

void Popups_Controller::Progress() {
    if (blackOut2) {
        blackOut2->SetActive(true);
        engine->Tween(*blackOut2, TweenProperty::Alpha, 1, speedPopups);
    }
    if (progress) {
        progress->SetActive(true);
        progress->scale = 0;
        engine->Tween(*progress, TweenProperty::Scale, 1, speedPopups);
    }
    Node* popup = At(popupInPopup, PopupinPopupType::Progress);
    SetLabel(popup, "Title Text", engine->Texts().Popups("resert progress title"));
    SetLabel(popup, "Text", engine->Texts().Popups("restart discription"));
    SetLabel(popup, "Panel/Cancel/Text", engine->Texts().Popups("cancel"));
}

void Popups_Controller::CloseProgress() {
    if (progress)
        engine->Tween(*progress, TweenProperty::Scale, 0, speedPopups, {.onComplete = [this] {
                          if (progress) progress->SetActive(false);
                      }});
    if (blackOut2)
        engine->Tween(*blackOut2, TweenProperty::Alpha, 0, speedPopups, {.onComplete = [this] {
                          if (blackOut2) blackOut2->SetActive(false);
                      }});
}

void Popups_Controller::OkProgress() {
    // One transaction: a crash half-way leaves either the old store or the new one, never a
    // store that has lost the language and the switches along with the progress.
    SettingsStore& store = engine->Store();
    store.Transaction([&] {
        if (store.HasKey(store_keys::kLanguage)) {
            const int language = store.GetInt(store_keys::kLanguage);
            SaveSounds();
            store.DeleteAll();
            LoadSounds();
            store.SetInt(store_keys::kLanguage, language);
        } else {
            SaveSounds();
            store.DeleteAll();
            LoadSounds();
        }
    });
    engine->Device().application->Quit();
}

void Popups_Controller::SaveSounds() {
    const SettingsStore& store = engine->Store();
    if (store.HasKey(store_keys::kNoMusic)) musicOFF = true;
    if (store.HasKey(store_keys::kNoSound)) soundOFF = true;
    if (store.HasKey(store_keys::kNoVibration)) vibrationOFF = true;
}

void Popups_Controller::LoadSounds() {
    SettingsStore& store = engine->Store();
    if (soundOFF) store.SetInt(store_keys::kNoSound, 1);
    if (musicOFF) store.SetInt(store_keys::kNoMusic, 1);
    if (vibrationOFF) store.SetInt(store_keys::kNoVibration, 1);
}

void Popups_Controller::MoreGames(int number) {
    if (!engine->Device().network->Reachable()) {
        InternetPopupInPopup();
        return;
    }
    // Only the studio's own pages from the configuration are ever opened.
    const auto& config = engine->Config();
    const auto table = config.find("moreGames");
    if (number >= 1 && number <= 5 && table != config.end() && table->is_array() &&
        static_cast<std::size_t>(number) <= table->size()) {
        const auto& url = (*table)[static_cast<std::size_t>(number - 1)];
        if (url.is_string() && !url.get<std::string>().empty()) engine->Device().store->Open(url.get<std::string>());
    }
    // In the fourth pack the bubble at key point 2 asks the player to look at other games.
    Gameplay_Controller* gameplay = bridge ? bridge->GAMEPLAY : nullptr;
    if (gameplay && gameplay->packNumb == 3 && gameplay->keyPoint == 2) gameplay->CloseJX();
}
