// Answer entry and checking: typing a key into the next slot, deleting the last one, the pop
// of a typed letter, the flash of a wrong answer, and completing a level with its key points.
#include <limits>
#include <string>

#include "core/button.h"
#include "core/engine.h"
#include "core/store_keys.h"
#include "gameplay/board_colors.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"
#include "popups/sound_controller.h"

void Gameplay_Controller::ClickOnKey(int numb) {
    // Refused while anything takes the board away: a letter that completed the level then
    // would queue a move that runs on whatever screen the player has gone to.
    if (!swipe || !engine->Changes().BoardMayAct()) return;
    // A key the level's keyboard does not have carries no character and types nothing.
    if (numb < 0 || numb >= static_cast<int>(keyboardArray.size()) || numb >= static_cast<int>(lettersInKeyboard.size())) return;
    Buzz();
    if (SoundOn() && pointscount > 1) bridge->SOUND->PlayOnce(bridge->SOUND->bigVolumeSounds, bridge->SOUND->click);
    if (pointscount <= 0) return;
    // A used key refuses taps on screen; a call by name must not type its letter twice either.
    if (Node* key = lettersInKeyboard[numb]; key->button && !key->button->interactable) return;
    const int n = static_cast<int>(space.size());
    if (clickcount < 0 || clickcount >= n) return;

    haveClickOnKeyboard = true;
    if (space[clickcount]) {
        InputAnswerArray[clickcount] = ' ';
        --pointscount;
        ++clickcount;
        if (clickcount >= n) return;
    }
    const char c = keyboardArray[numb];
    const int j = FaceIndex(c);
    Node* slot = points[clickcount];
    if (j >= 0) {
        InputAnswerArray[clickcount] = c;
        if (slot->image && j < static_cast<int>(wordsForPoints.size())) slot->image->sprite = wordsForPoints[j];
        engine->Tween(*slot, TweenProperty::Scale, 1.3f, PopSeconds());
        engine->StartRoutine(Delay3(clickcount));
    }
    memorization[clickcount] = numb;
    PaintKey(numb, false);
    slot->SetColor(kLetterColor);
    --pointscount;
    ++clickcount;

    if (pointscount != 0) return;
    const std::string typed(InputAnswerArray.begin(), InputAnswerArray.end());
    if (typed == CurrentLevel().trueAnswer) {
        CompleteAnswer();
        return;
    }
    if (SoundOn()) bridge->SOUND->PlayOnce(bridge->SOUND->bigVolumeSounds, bridge->SOUND->wrong);
    for (int i = 0; i < n && i < static_cast<int>(points.size()); ++i) {
        if (space[i]) continue;
        points[i]->SetColor(kWrongColor);
        engine->Tween(*points[i], TweenProperty::Scale, 1.3f, PopSeconds());
    }
    engine->StartRoutine(Delay2());
}

Routine Gameplay_Controller::Delay2() {
    const float d = PopSeconds();
    co_await engine->Wait(d);
    for (std::size_t i = 0; i < space.size() && i < points.size(); ++i) {
        if (space[i]) continue;
        engine->Tween(*points[i], TweenProperty::Scale, 1.0f, d);
        // Only a slot that still shows the flash takes the letter colour back: after a swipe in
        // the meantime the same index belongs to another level, whose empty slots stay white.
        if (points[i]->image && points[i]->image->color == kWrongColor) points[i]->SetColor(kLetterColor);
    }
}

Routine Gameplay_Controller::Delay3(int numb) {
    const float d = PopSeconds();
    co_await engine->Wait(d);
    if (numb >= 0 && numb < static_cast<int>(points.size())) engine->Tween(*points[numb], TweenProperty::Scale, 1.0f, d);
}

void Gameplay_Controller::Delete() {
    if (!swipe || clickcount < 1 || !engine->Changes().BoardMayAct()) return;
    Buzz();
    if (SoundOn()) bridge->SOUND->PlayOnce(bridge->SOUND->bigVolumeSounds, bridge->SOUND->delete_);
    ++pointscount;
    --clickcount;
    if (clickcount < static_cast<int>(space.size()) && space[clickcount] && clickcount > 0) {
        ++pointscount;
        --clickcount;
    }
    if (clickcount >= static_cast<int>(points.size()) || clickcount >= static_cast<int>(memorization.size())) return;
    Node* slot = points[clickcount];
    if (slot->image && wordsForPoints.size() > kEmptyFace) slot->image->sprite = wordsForPoints[kEmptyFace];
    if (clickcount < static_cast<int>(opacityWords.size()) && opacityWords[clickcount]) {
        slot->SetColor(kRevealedColor);
        Xray(clickcount);
    } else {
        slot->SetColor(kPlainWhite);
    }
    PaintKey(memorization[clickcount], true);
}

void Gameplay_Controller::CompleteAnswer() {
    SettingsStore& store = engine->Store();
    const int p = packNumb, l = lvlID;
    Levels& level = CurrentLevel();

    // The bar refuses taps until the move that follows has ended.
    engine->Changes().End(answerMove_);
    answerMove_ = engine->Changes().Begin(Change::AnswerMove);
    if (SoundOn()) bridge->SOUND->PlayOnce(bridge->SOUND->answersSounds, bridge->SOUND->right);
    level.hintShowWordsLevel = true;
    level.hintDeleteButtonsLevel = true;
    level.hintShowAnswerLevel = true;
    // One transaction: a game cut off half-way through a completion must not keep the level
    // completed but uncounted, or its pack could never reach four and open the next one.
    bool packDone = false;
    store.Transaction([&] {
        store.SetInt(store_keys::HintShowWordsLevel(p, l), 1);
        store.SetInt(store_keys::HintDeleteButtonsLevel(p, l), 1);
        Keyboard->SetActive(false);
        ShowAnswerText();
        PaintAnswer();
        level.levelComplete = true;
        store.SetInt(store_keys::Complete(p, l), 1);
        visibleButtons = false;
        KeyPoint();
        Pack& pack = bridge->LEVELS->pack[p];
        if (pack.completeCount < std::numeric_limits<int>::max()) ++pack.completeCount;   // a stored count at the top stays there
        store.SetInt(store_keys::CompleteCount(p), pack.completeCount);
        TintHint(hint3, false);
        TintHint(hint1, false);
        TintHint(hint2, false);
        packDone = pack.completeCount == 4;
        if (packDone) {
            lastPackNumb = p + 1;
            store.SetInt(store_keys::kLastPackNumb, lastPackNumb);
            for (int next = 0; next < 4; ++next) store.SetInt(store_keys::Unlock(p + 1, next), 1);
        }
    });
    engine->StartRoutine(Delay1(packDone ? 2 : 1));
    if (bridge->DECOR) bridge->DECOR->Levels();
}

void Gameplay_Controller::KeyPoint() {
    keyPoint = keyPoint + 1 == 4 ? 0 : keyPoint + 1;
    PaintKeyPoints();
    engine->Store().SetInt(store_keys::kKeyPoint, keyPoint);
}
