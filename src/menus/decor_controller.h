// The bottom bar and the screens it moves between: the level panel, the play panel, the
// hint-information panel and the settings overlay, with their slides, highlight and touch guard;
// and the level grid's cards.
#pragma once

#include <functional>
#include <vector>

#include "core/bridge_configuration.h"
#include "core/controller.h"
#include "core/sequences.h"
#include "core/transitions.h"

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
    void Start() override;      // unlocks the first pack and fills the level grid

    // The bar.
    void LevelsButton();        // to the level panel, from wherever the screen stands
    void GameplayButton();      // to the play panel
    void HintsButton();         // opens the hint-information panel over the play panel
    void ButtonAnimationClose();    // the selected button loses its highlight
    void ButtonAnimation();         // the selected button gains it, and the block jumps under it
    // The overlays.
    void SettingsButton();      // opens the settings overlay over the present panel
    void CloseSettings2();      // closes the overlay with its animation and gives the highlight back
    void CloseSettings();       // gives the highlight back and leaves the overlay's objects alone
    void HintInfo();            // toggles the hint-information panel between compact and expanded
    void CloseHints();          // hides the hint-information panel; the bar keeps its highlight
    // The level grid.
    void Levels();              // brings every open or completed card up to date from the store

    Routine SettingsButton1();

    // The hint-information panel's anchored X in its three places.
    static constexpr float kHintsHidden = 281;
    static constexpr float kHintsCompact = 167;
    static constexpr float kHintsExpanded = -145;
    static constexpr double kOverlaySeconds = 0.2;

private:
    // Motion helpers: every anchored move snaps to whole units. A missing node is skipped, and a
    // completion that would hang on it runs at once, so that the bar never stays locked.
    void Place(Node* n, float x);
    void Slide(Node* n, float x, std::function<void()> done = {});
    void MoveX(Node* n, float x, double seconds, std::function<void()> done = {});
    void Fade(Node* n, float alpha, double seconds, std::function<void()> done = {});
    void ScaleTo(Node* n, float scale, double seconds, std::function<void()> done = {});
    void ResetPanel(Node* n);
    static void Show(Node* n, bool on);
    static float Width(const Node* n);
    // Hides the hint-information panel and its dimmer in their resting look (X 281, alpha 0), so
    // that the next opening slides and fades in rather than popping up.
    void RestHints();
    void RestSettings();
    void PanelsLocalization();
    void ClosePopup();
    bool Offer() const;
    void ShowProgress(int completed, int total);

    // A closing animation's completion only hides an overlay that has not been opened again
    // since it started; without this a quick reopen would vanish when the old fade ends.
    int hintsOpenings_ = 0;
    int settingsOpenings_ = 0;
    bool hintsShut_ = false;
    Transitions::Id settingsClosing_ = 0;   // the settings window's shrinking, while it runs    // CloseHints hid the panel while the bar kept its highlight
    // A slide of the bar runs: the transition guard knows it, and canTouch follows from it.
    bool Moving() const;
    std::function<void()> Held(std::function<void()> done);   // a slide of the bar, until done runs
};
