// The play screen's start from the stored progress, the level grid's taps and scroll, the
// desktop keyboard, and the helpers that the board, answer, hint and move files share.
#include "gameplay/gameplay_controller.h"

#include <algorithm>
#include <string>

#include "core/button.h"
#include "core/engine.h"
#include "core/store_keys.h"
#include "core/input.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"
#include "popups/popups_controller.h"
#include "popups/vibrator.h"

namespace {

constexpr int kLevelsPerPack = 4;   // the grid index and the moves both count four per pack
constexpr int kGridRow = 237;       // content height of one pack's row of cards

}  // namespace

void Gameplay_Controller::Bind(Methods& m) {
    m.AddInt("ClickOnKey", [this](int i) { ClickOnKey(i); });
    m.Add("Delete", [this] { Delete(); });
    m.Add("HintDeleteKeys", [this] { HintDeleteKeys(); });
    m.Add("HintShowWords", [this] { HintShowWords(); });
    m.Add("HintShowAnswer", [this] { HintShowAnswer(); });
    m.Add("PlusHintFromAD", [this] { PlusHintFromAD(); });
    m.AddInt("ClickOnLevel", [this](int i) { ClickOnLevel(i); });
    m.AddInt("DefinitionPack", [this](int i) { DefinitionPack(i); });
    m.AddInt("Level", [this](int i) { Level(i); });
    m.Add("ScrollView", [this] { ScrollView(); });
    m.Add("JX", [this] { JX(); });
    m.Add("CloseJX", [this] { CloseJX(); });
}

void Gameplay_Controller::Start() {
    // swipe is false exactly while the pictures slide.
    Transitions& changes = engine->Changes();
    changes.OnChanged([this, &changes] { swipe = !changes.Running(Change::PictureSlide); });
    SettingsStore& store = engine->Store();
    if (store.HasKey(store_keys::kNowLevel)) {
        lvlID = store.GetInt(store_keys::kNowLevel);
        packNumb = store.GetInt(store_keys::kNowPack);
        // A catalogue that changed since the level was stored may no longer hold it: the
        // player then resumes on the first level rather than on a record that is not there.
        if (!HasLevel(packNumb, lvlID)) {
            packNumb = 0;
            lvlID = 0;
        }
        Level(lvlID);
        lastPackNumb = store.GetInt(store_keys::kLastPackNumb, 0);
        scrollTrue = true;
        ScrollView();
    } else {
        Level(0);
    }
    if (store.HasKey(store_keys::kKeyPoint)) {
        // The counter runs 0 to 3; any other stored value is not one the game wrote, and read as
        // it stands it would stretch the bar past its track and read "17/4".
        const int stored = store.GetInt(store_keys::kKeyPoint);
        keyPoint = stored >= 0 && stored <= 3 ? stored : 0;
        PaintKeyPoints();
    }
    engine->StartRoutine(DOIT(1000, 4));
    auto& packs = bridge->LEVELS->pack;
    for (std::size_t i = 0; i < packs.size(); ++i)
        packs[i].completeCount = store.GetInt(store_keys::CompleteCount(static_cast<int>(i)), 0);
}

void Gameplay_Controller::OnKeyboard(const std::string& key) {
    if (!PlayScreenInFront()) return;
    if (key == "Backspace") {
        // The delete key belongs to the keyboard: a solved level shows its answer, not an input.
        if (Keyboard && Keyboard->ActiveInHierarchy()) Delete();
    } else if (key == "Right" || key == "Left") {
        // The right arrow brings in the next level, as a finger moving leftwards does.
        if (swipe) Swipe(key == "Right");
    } else if (key.size() == 1) {
        const char c = key[0];
        const std::size_t keys = std::min(keyboardArray.size(), lettersInKeyboard.size());
        for (std::size_t i = 0; i < keys; ++i) {
            Node* k = lettersInKeyboard[i];
            if (keyboardArray[i] == c && k->ActiveInHierarchy() && k->button && k->button->interactable) {
                ClickOnKey(static_cast<int>(i));
                return;
            }
        }
    }
}

void Gameplay_Controller::Load() {
    SettingsStore& store = engine->Store();
    Levels& level = CurrentLevel();
    if (store.HasKey(store_keys::Complete(packNumb, lvlID))) level.levelComplete = true;
    if (store.HasKey(store_keys::HintShowWordsLevel(packNumb, lvlID))) level.hintShowWordsLevel = true;
    if (store.HasKey(store_keys::HintDeleteButtonsLevel(packNumb, lvlID))) level.hintDeleteButtonsLevel = true;
}

void Gameplay_Controller::DefinitionPack(int index) {
    // Only the grid's indices name a level; any other would leave the current level outside
    // the catalogue for every tap that follows.
    if (index < 1 || index > kLevelsPerPack * static_cast<int>(bridge->LEVELS->pack.size())) return;
    packNumb = (index - 1) / kLevelsPerPack;
    lvlID = (index - 1) % kLevelsPerPack;
}

void Gameplay_Controller::ClickOnLevel(int index) {
    // A card tapped while the level is changing would be overtaken by that change.
    if (!engine->Changes().BoardMayAct()) return;
    lastPackNumb = packNumb;
    lastLlvID = lvlID;
    DefinitionPack(index);
    const std::string key = store_keys::Unlock(packNumb, lvlID);
    // The developer panel unlocks whole grids; a card past the catalogue still has no level.
    if (index >= 1 && index <= kLevelsPerPack * static_cast<int>(bridge->LEVELS->pack.size()) && HasLevel(packNumb, lvlID) &&
        engine->Store().HasKey(key)) {
        Level(lvlID);
    } else {
        packNumb = lastPackNumb;
        lvlID = lastLlvID;
    }
}

void Gameplay_Controller::ScrollView() {
    if (!scrollTrue || lastPackNumb <= 2 || !scrollView) return;
    // The pack after the last one is stored when the last pack is completed; its row is the
    // last one of the grid.
    const int packs = bridge && bridge->LEVELS ? static_cast<int>(bridge->LEVELS->pack.size()) : 0;
    const int newest = packs > 0 ? std::min(lastPackNumb, packs - 1) : lastPackNumb;
    float target = static_cast<float>(kGridRow * newest - 2 * kGridRow);
    // Never past the end of the grid, so that its last row does not float over empty space.
    if (Node* view = scrollView->Parent(); view && view->scroll && view->scroll->content == scrollView)
        target = std::min(target, Input::ContentHeight(*view));
    engine->Tween(*scrollView, TweenProperty::AnchoredY, target, speed, {.snap = true, .onComplete = {}});
    scrollTrue = false;
}

Levels& Gameplay_Controller::CurrentLevel() { return LevelOf(packNumb, lvlID); }

bool Gameplay_Controller::HasLevel(int pack, int level) const {
    if (!bridge || !bridge->LEVELS) return false;
    const auto& packs = bridge->LEVELS->pack;
    return pack >= 0 && pack < static_cast<int>(packs.size()) && level >= 0 &&
           level < static_cast<int>(packs[pack].levels.size());
}

Levels& Gameplay_Controller::LevelOf(int pack, int level) { return bridge->LEVELS->pack[pack].levels[level]; }

int Gameplay_Controller::FaceIndex(char c) const {
    for (std::size_t j = 0; j < alphabet.size(); ++j)
        if (alphabet[j] == c) return static_cast<int>(j);
    return -1;
}

int Gameplay_Controller::TargetLevel(bool left) const {
    if (left) return lvlID == 3 ? 0 : lvlID + 1;
    return lvlID == 0 ? 3 : lvlID - 1;
}

float Gameplay_Controller::PopSeconds() const { return bridge && bridge->DECOR ? bridge->DECOR->speed : speed; }

bool Gameplay_Controller::SoundOn() const { return bridge && bridge->POPUP && bridge->POPUP->sound && bridge->SOUND; }

void Gameplay_Controller::Buzz() {
    if (bridge && bridge->POPUP && bridge->POPUP->vibration) Vibrator::Vibrate(*engine, 50);
}

bool Gameplay_Controller::PlayScreenInFront() const {
    if (!node->ActiveInHierarchy()) return false;
    // An ad covers the board; the computer's keyboard must not reach behind it.
    if (engine->Changes().AdOnScreen()) return false;
    if (bridge && bridge->DECOR && (!bridge->DECOR->canTouch || bridge->DECOR->choseNumb != 3)) return false;
    if (bridge && bridge->POPUP) {
        const Popups_Controller& popups = *bridge->POPUP;
        if (popups.activePopup) return false;
        // The popup over a popup keeps its reference once hidden: only a shown one stands in front.
        if (popups.activePopupinPopup && popups.activePopupinPopup->ActiveInHierarchy()) return false;
        if (popups.noConnect && popups.noConnect->ActiveInHierarchy()) return false;
    }
    return true;
}
