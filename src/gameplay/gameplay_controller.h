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
    void Load();                            // marks the current level's record completed or hinted as the store says
    void DefinitionPack(int index);         // packNumb and lvlID from a grid index 1..64; others change nothing
    void ClickOnLevel(int index);           // a grid card: opens that level if it is unlocked; a locked one changes nothing
    // The board.
    void Level(int index);                  // displays level index of packNumb, stores it as the current level
    void DefaultLevel();                    // empties the slots and gives back every key the hints took
    void CentreDoIt();                      // the picture holder shows the current level; the incoming one hides
    void Xray(int i);                       // slot i shows the show-letters hint's letter, in the revealed colour
    void ShowAnswerText();                  // shows the level's text about its answer
    void ActiveHintShowAnswer(bool active); // tints the three hint buttons as usable (true) or not
    // Answer entry and checking.
    void ClickOnKey(int numb);              // key numb types its letter into the next slot; the last one checks
    void Delete();                          // empties the last typed slot and gives its key back
    void CompleteAnswer();                  // a right answer: stores the completion and starts the move on
    void KeyPoint();                        // advances the key-point counter (0..3, then round) and stores it
    // Hints.
    void HintDeleteKeys();                  // hint 1: hides the keys the level marks as not needed
    void HintShowWords();                   // hint 2: reveals the letters the level marks
    void HintShowAnswer();                  // hint 3: completes the level, its whole answer in the slots
    void PlusHint(int hints, int number);   // starts the grant DOIT(hints, number)
    void PlusHintFromAD();                  // asks for a rewarded video for hint numberOfHint
    // Moving between levels.
    void Swipe(bool left);                  // slides to the next level (left) or the previous one, if there is one
    void StartingPosition(bool left);       // a slide's end: builds the level it brought in
    void JX();                              // the fourth pack's bubble: pops it up or closes it by the key points
    void CloseJX();                         // closes the bubble
    // The level grid's scroll.
    void ScrollView();                      // scrolls the grid so that the newest pack stands in the third row

    // Timed sequences, started by the operations above.
    Routine DOIT(int hints, int number);    // after 0.7 s adds hints to counter number (1..3), or sets all three (4)
    Routine Delay1(int index);              // after a right answer: on to the next level (1) or back to the grid (2)
    Routine Delay2();                       // ends a wrong answer's flash: the slots settle and take the letter colour
    Routine Delay3(int numb);               // ends the pop of slot numb as its letter lands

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
