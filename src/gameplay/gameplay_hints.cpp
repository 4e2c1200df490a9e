// The three hints (remove the unneeded keys, show the marked letters, complete the level),
// their counters and badges, and the grants that refill them.
#include <string>

#include "ads/ads_controller.h"
#include "core/engine.h"
#include "core/store_keys.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"
#include "popups/popups_controller.h"
#include "popups/sound_controller.h"

namespace {

constexpr int kBadgeMaxCount = 999;   // the most a hint's badge can show in figures

}  // namespace

void Gameplay_Controller::HintDeleteKeys() {
    // A hint tapped while the level changes would act on the level being left.
    if (!pass && !engine->Changes().BoardMayAct()) return;
    Levels& level = CurrentLevel();
    if (!((hintDeleteButtonCount > 0 && !level.hintDeleteButtonsLevel) || pass)) {
        if (hintDeleteButtonCount == 0) {
            numberOfHint = 1;
            if (bridge->POPUP) bridge->POPUP->ShowNoHints("firstPopup", 1);
        }
        return;
    }
    DefaultLevel();
    if (!pass && SoundOn()) bridge->SOUND->PlayOnce(bridge->SOUND->audioHint, bridge->SOUND->hint);
    pass = false;
    if (!level.hintShowWordsLevel) {
        MarkSpaces();
    } else if (!level.hintDeleteButtonsLevel) {
        pass = true;
        HintShowWords();
    }
    const std::string marks = level.hintDeleteButtonsUP + level.hintDeleteButtonsDOWN;
    hintDeleteButtonsArray.assign(marks.begin(), marks.end());
    for (std::size_t i = 0; i < hintDeleteButtonsArray.size(); ++i)
        if (hintDeleteButtonsArray[i] == '0') PaintKey(static_cast<int>(i), false);
    haveClickOnKeyboard = true;
    if (level.hintDeleteButtonsLevel) return;

    --hintDeleteButtonCount;
    ShowCounter(hintDeleteButtonText, hintDeleteButtonCount);
    SettingsStore& store = engine->Store();
    store.SetInt(store_keys::kHintDeleteButtonCount, hintDeleteButtonCount);
    level.hintDeleteButtonsLevel = true;
    store.SetInt(store_keys::HintDeleteButtonsLevel(packNumb, lvlID), 1);
    TintHint(hint1, false);
    if (hintDeleteButtonCount == 0) {
        if (hintDeleteButtonText) hintDeleteButtonText->SetActive(false);
        if (Node* plus = HintPart(hint1, "Popup/Plus")) plus->SetActive(true);
    }
}

void Gameplay_Controller::HintShowWords() {
    if (!pass && !engine->Changes().BoardMayAct()) return;
    Levels& level = CurrentLevel();
    const int k = hintShowWordsCount;
    if (k > 0 && !level.hintShowWordsLevel) {
        if (!pass && SoundOn()) bridge->SOUND->PlayOnce(bridge->SOUND->audioHint, bridge->SOUND->hint);
    } else if (!pass) {
        if (k == 0) {
            numberOfHint = 2;
            if (bridge->POPUP) bridge->POPUP->ShowNoHints("firstPopup", 2);
        }
        return;
    }
    DefaultLevel();
    hintShowWordsArray.assign(level.hintShowWords.begin(), level.hintShowWords.end());
    pass = false;
    if (level.hintDeleteButtonsLevel && !level.hintShowWordsLevel) {
        pass = true;
        HintDeleteKeys();
    }
    for (std::size_t i = 0; i < hintShowWordsArray.size(); ++i)
        if (hintShowWordsArray[i] != '.') {
            Xray(static_cast<int>(i));
            if (i < opacityWords.size()) opacityWords[i] = true;
        }
    MarkSpaces();
    if (level.hintShowWordsLevel) return;

    --hintShowWordsCount;
    ShowCounter(hintShowWordsText, hintShowWordsCount);
    SettingsStore& store = engine->Store();
    store.SetInt(store_keys::kHintShowWordsCount, hintShowWordsCount);
    level.hintShowWordsLevel = true;
    store.SetInt(store_keys::HintShowWordsLevel(packNumb, lvlID), 1);
    TintHint(hint2, false);
    if (hintShowWordsCount == 0) {
        if (hintShowWordsText) hintShowWordsText->SetActive(false);
        if (Node* plus = HintPart(hint2, "Popup/Plus")) plus->SetActive(true);
    }
}

void Gameplay_Controller::HintShowAnswer() {
    if (!engine->Changes().BoardMayAct()) return;
    Levels& level = CurrentLevel();
    const int k = hintShowAnswerCount;
    if (k > 0 && !level.hintShowAnswerLevel) {
        if (level.levelComplete) return;
        if (bridge->DECOR) bridge->DECOR->GameplayButton();
        // The hint is paid in the completion's own write: a game cut off between the two must
        // not keep the level solved and the hint unspent.
        SettingsStore& store = engine->Store();
        store.Transaction([&] {
            CompleteAnswer();
            --hintShowAnswerCount;
            ShowCounter(showAnswerText, hintShowAnswerCount);
            store.SetInt(store_keys::kShowAnswerCount, hintShowAnswerCount);
        });
        if (hintShowAnswerCount == 0) {
            if (showAnswerText) showAnswerText->SetActive(false);
            if (Node* plus = HintPart(hint3, "Popup/Plus")) plus->SetActive(true);
        }
    } else if (k == 0) {
        numberOfHint = 3;
        if (bridge->POPUP) bridge->POPUP->ShowNoHints("firstPopup", 3);
    }
}

Routine Gameplay_Controller::DOIT(int hints, int number) {
    co_await engine->Wait(0.7);
    if (number >= 1 && number <= 3) {
        Node* button = number == 1 ? hint1 : number == 2 ? hint2 : hint3;
        // Adds the grant once the badge has popped, and lets the badge settle back.
        auto grant = [this, hints, number, button] {
            int& count = number == 1 ? hintDeleteButtonCount : number == 2 ? hintShowWordsCount : hintShowAnswerCount;
            Node* text = number == 1 ? hintDeleteButtonText : number == 2 ? hintShowWordsText : showAnswerText;
            const char* key = store_keys::HintCount(number);
            if (Node* popup = HintPart(button, "Popup")) engine->Tween(*popup, TweenProperty::Scale, 1.0f, 0.2);
            count += hints;
            ShowCounter(text, count);
            engine->Store().SetInt(key, count);
            if (Node* plus = HintPart(button, "Popup/Plus")) plus->SetActive(false);
            // The badge has room for three figures: a larger count shows as the crown alone.
            const bool fits = count <= kBadgeMaxCount;
            if (Node* shown = HintPart(button, "Popup/Text")) shown->SetActive(fits);
            if (Node* crown = HintPart(button, "Popup/Crown")) crown->SetActive(!fits);
        };
        if (Node* popup = HintPart(button, "Popup"))
            engine->Tween(*popup, TweenProperty::Scale, 1.6f, 0.2, {.onComplete = grant});
        else
            grant();
    } else if (number == 4) {
        hintDeleteButtonCount = hints;
        hintShowWordsCount = hints;
        hintShowAnswerCount = hints;
        auto crowns = [this] {
            if (Node* popup = HintPart(hint1, "Popup")) engine->Tween(*popup, TweenProperty::Scale, 1.0f, 0.2);
            for (Node* text : {hintDeleteButtonText, hintShowWordsText, showAnswerText})
                if (text) text->SetActive(false);
            for (Node* hint : {hint1, hint2, hint3}) {
                if (Node* plus = HintPart(hint, "Popup/Plus")) plus->SetActive(false);
                if (Node* crown = HintPart(hint, "Popup/Crown")) crown->SetActive(true);
            }
        };
        if (Node* popup = HintPart(hint1, "Popup"))
            engine->Tween(*popup, TweenProperty::Scale, 1.6f, 0.2, {.onComplete = crowns});
        else
            crowns();
        for (Node* hint : {hint2, hint3})
            if (Node* popup = HintPart(hint, "Popup"))
                engine->Tween(*popup, TweenProperty::Scale, 1.6f, 0.2,
                              {.onComplete = [this, popup] { engine->Tween(*popup, TweenProperty::Scale, 1.0f, 0.2); }});
    }
}

void Gameplay_Controller::PlusHint(int hints, int number) { engine->StartRoutine(DOIT(hints, number)); }

void Gameplay_Controller::PlusHintFromAD() {
    if (numberOfHint < 1 || numberOfHint > 3 || !bridge->ADS) return;
    bridge->ADS->ShowRewardAD("hint" + std::to_string(numberOfHint));
}
