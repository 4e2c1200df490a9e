// The bottom bar and the screens it moves between: the level panel, the play panel, the
// hint-information panel and the settings overlay, with their slides, highlight and touch guard;
// and the level grid's cards.
#pragma once

#include <vector>

#include "core/bridge_configuration.h"
#include "core/controller.h"
#include "core/sequences.h"

class Decor_Controller : public Controller {
public:
    // Fields, in declaration order.
    Bridge_Configuration* bridge = nullptr;
    float speed = 0.27f;
    Node* gameplayPanel = nullptr;
    Node* levelPanel = nullptr;
    Node* choseBlock = nullptr;
    int choseNumb = 3;
    bool canTouch = true;
    std::vector<Node*> buttons;
    Node* SettingsPopup = nullptr;
    Node* settingsPanel = nullptr;
    Node* SettingsFade = nullptr;
private:
    int memorizationChose = 0;
public:
    Node* darkFromHints = nullptr;
    Node* hints = nullptr;
private:
    bool click = false;
public:
    Node* hintInfoButton = nullptr;

    const char* ClassName() const override { return "Decor_Controller"; }
    void Reflect(Fields& f) override;
    void Bind(Methods& m) override;
    void Start() override;

    // The bar.
    void LevelsButton();
    void GameplayButton();
    void HintsButton();
    void ButtonAnimationClose();
    void ButtonAnimation();
    // The overlays.
    void SettingsButton();
    void CloseSettings2();
    void CloseSettings();
    void HintInfo();
    void CloseHints();
    // The level grid.
    void Levels();

    Routine SettingsButton1();
};
