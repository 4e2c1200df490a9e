// The play screen: the current level's board, answer entry and checking, the three hints,
// moving between the levels of a pack, and the game's start from the stored progress.
#pragma once

#include <string>
#include <vector>

#include "core/bridge_configuration.h"
#include "core/color.h"
#include "core/controller.h"
#include "core/sequences.h"
#include "core/transitions.h"
#include "core/sprite.h"
#include "gameplay/levels.h"

class Gameplay_Controller : public Controller {
public:
    // Fields, in declaration order.
    Bridge_Configuration* bridge = nullptr;
    int packNumb = 0;
    int lvlID = 0;
    int lastPackNumb = 0;
    int lastLlvID = 0;
    std::vector<Node*> prewieCards;
    Node* afterAnswerText = nullptr;
    int keyPoint = 0;
    Node* keyPointText = nullptr;
    Node* pictureAdd = nullptr;
    Node* pictureCentre = nullptr;
    Node* eyesAnimation = nullptr;
    Node* eyes = nullptr;
    Node* hint1 = nullptr;
    Node* hint2 = nullptr;
    Node* hint3 = nullptr;
    bool visibleButtons = true;
    Node* Keyboard = nullptr;
    std::vector<Node*> lettersInKeyboard;
    std::vector<Sprite> pasteInKeyboard;
    std::vector<Node*> points;
private:
    std::vector<char> keyboardArray = std::vector<char>(17, '\0');
    std::vector<char> trueAnswerArray;
    std::vector<char> InputAnswerArray;
public:
    std::vector<Sprite> wordsForPoints;
private:
    std::vector<bool> space;
    int pointscount = 0;
    int clickcount = 0;
    std::vector<int> memorization;
    std::vector<char> hintDeleteButtonsArray;
    std::vector<char> hintShowWordsArray;
    std::vector<bool> opacityWords;
    bool haveClickOnKeyboard = false;
public:
    Node* hintDeleteButtonText = nullptr;
    Node* hintShowWordsText = nullptr;
    Node* showAnswerText = nullptr;
    int hintDeleteButtonCount = 0;
    int hintShowWordsCount = 0;
    int hintShowAnswerCount = 0;
    Node* progressBar = nullptr;
    Color hintColorActive;
    Color hintColorDisable;
private:
    float position = 805;
    float eyesPosition = 216.3f;
    std::vector<char> alphabet{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N',
                               'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '2', '7'};
public:
    int numberOfHint = 0;
private:
    bool pass = false;
public:
    float speed = 0.27f;
    bool swipe = true;
    Node* scrollView = nullptr;
    bool scrollTrue = false;
    Node* jx = nullptr;
    bool jxBuble = true;

    const char* ClassName() const override { return "Gameplay_Controller"; }
    void Reflect(Fields& f) override;
    void Bind(Methods& m) override;
    void Start() override;
    void OnKeyboard(const std::string& key) override;   // letters, Backspace and arrows as taps and swipes

    // Progress and game start.
    void Load();
    void DefinitionPack(int index);
    void ClickOnLevel(int index);
    // The board.
    void Level(int index);
    void DefaultLevel();
    void CentreDoIt();
    void Xray(int i);
    void ShowAnswerText();
    void ActiveHintShowAnswer(bool active);
    // Answer entry and checking.
    void ClickOnKey(int numb);
    void Delete();
    void CompleteAnswer();
    void KeyPoint();
    // Hints.
    void HintDeleteKeys();
    void HintShowWords();
    void HintShowAnswer();
    void PlusHint(int hints, int number);
    void PlusHintFromAD();
    // Moving between levels.
    void Swipe(bool left);
    void StartingPosition(bool left);
    void JX();
    void CloseJX();
    // The level grid's scroll.
    void ScrollView();

    Routine DOIT(int hints, int number);
    Routine Delay1(int index);
    Routine Delay2();
    Routine Delay3(int numb);

    Levels& CurrentLevel();     // the record of level lvlID of pack packNumb

private:
    // Small helpers shared by the board, the answer, the hints and the moves.
    bool HasLevel(int pack, int level) const;           // the catalogue holds that level
    Levels& LevelOf(int pack, int level);               // its record (HasLevel must hold)
    int FaceIndex(char c) const;                         // index in alphabet, or -1
    int TargetLevel(bool left) const;                    // the neighbour a move slides to
    float PopSeconds() const;                            // the pop and flash duration of the bar
    bool SoundOn() const;
    void Buzz();                                         // a short vibration, if vibration is on
    void PaintKey(int i, bool usable);                   // key i and its face, usable or used
    void MarkSpaces();
    void TintHint(Node* hint, bool active);
    Node* HintPart(Node* hint, const char* path) const;  // a child of a hint button, or null
    void ShowCounter(Node* text, int count);
    void LayoutAnswer(int n);                            // centres the slot rows for n slots
    void PaintKeyPoints();                               // the key-point text and bar
    bool PlayScreenInFront() const;                      // desktop keys reach the board
    void Display(int index, bool bringPlayForward);      // Level, with or without bringing play forward
    void PaintAnswer();                                  // the slots hold the whole answer, as typed
    Transitions::Id answerMove_ = 0;                     // from a right answer to the end of its move
    bool answerSlide_ = false;                           // the running slide is that move's
    bool LayoutByWords(int n, float pitch, float slotHeight, float width);   // long answers, broken between words

    std::vector<Vec2> slotHome_;                         // where the scene puts each slot
};
