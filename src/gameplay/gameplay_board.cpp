// The level board: displaying a level (picture, eyes, slots, keys, hint tints, the text after
// the answer), resetting it for the hints, and the small painters of slots, keys and hints.
#include <algorithm>
#include <string>

#include "core/button.h"
#include "core/engine.h"
#include "core/store_keys.h"
#include "gameplay/board_colors.h"
#include "gameplay/catalogue.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"

namespace {

// Up to this many slots the answer reads as one line, scaled down to fit; longer phrases take
// two rows at full size, because one line of 16 or more slots would shrink the letters too far.
constexpr int kOneLineSlots = 15;
constexpr float kRowGap = 12;   // between the two rows of a long answer
constexpr float kTrayPad = 14;  // the tray behind the slots reaches this far past them

}  // namespace

void Gameplay_Controller::Level(int index) { Display(index, true); }

void Gameplay_Controller::Display(int index, bool bringPlayForward) {
    if (!HasLevel(packNumb, index)) return;
    lvlID = index;
    SettingsStore& store = engine->Store();
    // One write: a game cut off between the two would resume on this level of another pack.
    store.Transaction([&] {
        store.SetInt(store_keys::kNowLevel, index);
        store.SetInt(store_keys::kNowPack, packNumb);
    });
    Load();
    CentreDoIt();
    Levels& level = CurrentLevel();
    eyesAnimation->SetLocalPosition({level.eyes ? level.X : position, eyesPosition});

    if (level.levelComplete) {
        if (visibleButtons) {
            Keyboard->SetActive(false);
            visibleButtons = false;
        }
        ShowAnswerText();
        ActiveHintShowAnswer(false);
        // Whatever the last board showed, a completed level shows its own answer in its own slots.
        PaintAnswer();
    } else {
        DefaultLevel();

        const std::string keys = level.KeyboardUP + level.KeyboardDOWN;
        keyboardArray.assign(keys.begin(), keys.end());
        for (std::size_t i = 0; i < lettersInKeyboard.size(); ++i) {
            // Keys past this level's keyboard have no character: they are not shown at all.
            lettersInKeyboard[i]->SetActive(i < keyboardArray.size());
            if (i >= keyboardArray.size()) continue;
            const int j = FaceIndex(keyboardArray[i]);
            if (j >= 0 && j < static_cast<int>(pasteInKeyboard.size()))
                if (Node* word = lettersInKeyboard[i]->Find("Word"); word && word->image) word->image->sprite = pasteInKeyboard[j];
        }

        const std::string& answer = level.trueAnswer;
        const std::size_t n = answer.size();
        trueAnswerArray.assign(answer.begin(), answer.end());
        InputAnswerArray.assign(n, '\0');
        memorization.assign(n, 0);

        for (Node* slot : points) slot->SetActive(false);
        for (std::size_t i = 0; i < n && i < points.size(); ++i) points[i]->SetActive(true);

        MarkSpaces();
        LayoutAnswer(static_cast<int>(n));
        opacityWords.assign(n, false);
        afterAnswerText->SetActive(false);
        ActiveHintShowAnswer(true);

        const bool longAnswer = AnswerLetters(answer).size() > static_cast<std::size_t>(kDeleteHintMaxLetters);
        if (longAnswer) {
            level.hintDeleteButtonsLevel = true;
            TintHint(hint1, false);
        }
        if (!visibleButtons) {
            Keyboard->SetActive(true);
            visibleButtons = true;
        }
        if (level.hintShowWordsLevel) {
            TintHint(hint2, false);
            hintShowWordsArray.assign(level.hintShowWords.begin(), level.hintShowWords.end());
            for (std::size_t i = 0; i < hintShowWordsArray.size() && i < n; ++i)
                if (hintShowWordsArray[i] != '.') {
                    Xray(static_cast<int>(i));
                    opacityWords[i] = true;
                }
        }
        if (level.hintDeleteButtonsLevel && !longAnswer) {
            TintHint(hint1, false);
            const std::string marks = level.hintDeleteButtonsUP + level.hintDeleteButtonsDOWN;
            hintDeleteButtonsArray.assign(marks.begin(), marks.end());
            for (std::size_t i = 0; i < hintDeleteButtonsArray.size(); ++i)
                if (hintDeleteButtonsArray[i] == '0') PaintKey(static_cast<int>(i), false);
            haveClickOnKeyboard = true;
        }
    }

    if (pictureCentre->image) pictureCentre->image->sprite = level.picture;
    if (bringPlayForward && bridge->DECOR) bridge->DECOR->GameplayButton();
}

void Gameplay_Controller::PaintAnswer() {
    const std::string& answer = CurrentLevel().trueAnswer;
    const std::size_t n = answer.size();
    trueAnswerArray.assign(answer.begin(), answer.end());
    InputAnswerArray.assign(answer.begin(), answer.end());
    memorization.assign(n, 0);
    opacityWords.assign(n, false);
    clickcount = static_cast<int>(n);
    pointscount = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i]->SetActive(i < n);
        if (i >= n) continue;
        const int j = FaceIndex(answer[i]);
        if (j >= 0 && j < static_cast<int>(wordsForPoints.size()) && points[i]->image) points[i]->image->sprite = wordsForPoints[j];
        points[i]->SetColor(kLetterColor);
    }
    MarkSpaces();
    LayoutAnswer(static_cast<int>(n));
}

void Gameplay_Controller::DefaultLevel() {
    const std::size_t n = CurrentLevel().trueAnswer.size();
    pointscount = static_cast<int>(n);
    clickcount = 0;
    for (std::size_t i = 0; i < n && i < points.size(); ++i) {
        if (points[i]->image && wordsForPoints.size() > kEmptyFace) points[i]->image->sprite = wordsForPoints[kEmptyFace];
        points[i]->SetColor(kPlainWhite);
    }
    if (haveClickOnKeyboard) {
        for (std::size_t i = 0; i < keyboardArray.size(); ++i) PaintKey(static_cast<int>(i), true);
        haveClickOnKeyboard = false;
    }
}

void Gameplay_Controller::CentreDoIt() {
    pictureCentre->SetActive(true);
    pictureCentre->SetLocalPosition({CurrentLevel().X, pictureCentre->position.y});
    pictureAdd->SetActive(false);
}

void Gameplay_Controller::Xray(int i) {
    if (i < 0 || i >= static_cast<int>(hintShowWordsArray.size())) return;
    const int j = FaceIndex(hintShowWordsArray[i]);
    if (j < 0 || i >= static_cast<int>(InputAnswerArray.size()) || i >= static_cast<int>(points.size())) return;
    InputAnswerArray[i] = hintShowWordsArray[i];
    if (points[i]->image && j < static_cast<int>(wordsForPoints.size())) points[i]->image->sprite = wordsForPoints[j];
    points[i]->SetColor(kRevealedColor);
}

void Gameplay_Controller::ShowAnswerText() {
    if (afterAnswerText->text) afterAnswerText->text->value = CurrentLevel().afterAnswer;
    afterAnswerText->SetActive(true);
}

void Gameplay_Controller::ActiveHintShowAnswer(bool active) {
    TintHint(hint3, active);
    TintHint(hint1, active);
    TintHint(hint2, active);
}

void Gameplay_Controller::PaintKey(int i, bool usable) {
    if (i < 0 || i >= static_cast<int>(lettersInKeyboard.size())) return;
    Node* key = lettersInKeyboard[i];
    const Color c = usable ? kPlainWhite : kClear;
    key->SetColor(c);
    if (Node* word = key->Find("Word")) word->SetColor(c);
    if (key->button) key->button->interactable = usable;
}

void Gameplay_Controller::MarkSpaces() {
    const std::size_t n = trueAnswerArray.size();
    space.assign(n, false);
    for (std::size_t i = 0; i < n; ++i)
        if (trueAnswerArray[i] == ' ') {
            if (i < points.size()) points[i]->SetColor(kClear);
            space[i] = true;
        }
}

void Gameplay_Controller::TintHint(Node* hint, bool active) {
    if (Node* image = HintPart(hint, "Image")) image->SetColor(active ? hintColorActive : hintColorDisable);
}

Node* Gameplay_Controller::HintPart(Node* hint, const char* path) const { return hint ? hint->Find(path) : nullptr; }

void Gameplay_Controller::ShowCounter(Node* text, int count) {
    if (text && text->text) text->text->value = std::to_string(count);
}

// The slots keep the places the scene gives them inside their rows; only the rows move. Each
// row is a container of slots laid out at one step apart. A short answer is centred on one
// line (the second row continues the first, scaled down together when needed); a long phrase
// takes both rows, each centred on its letters, so that a space at a row's end does not push
// the row aside. A tray behind the slots, when the scene has one, is fitted around them.
void Gameplay_Controller::LayoutAnswer(int n) {
    if (points.empty() || n <= 0) return;
    struct Row {
        Node* node;
        int first, count;
    };
    std::vector<Row> rows;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        Node* parent = points[i]->Parent();
        if (rows.empty() || rows.back().node != parent) rows.push_back({parent, i, 0});
        ++rows.back().count;
    }
    Node* area = rows.front().node->Parent();
    if (!area) return;
    const float pitch = points.size() > 1 && points[1]->Parent() == points[0]->Parent()
                            ? points[1]->position.x - points[0]->position.x
                            : points[0]->width;
    if (pitch <= 0) return;
    const float slotHeight = points[0]->height;
    const float width = area->width;
    // A long answer may have moved slots between the lines; every layout starts from the scene's.
    if (slotHome_.empty())
        for (Node* p : points) slotHome_.push_back(p->position);
    for (std::size_t i = 0; i < points.size() && i < slotHome_.size(); ++i) points[i]->position = slotHome_[i];
    if (n > kOneLineSlots && rows.size() >= 2 && LayoutByWords(n, pitch, slotHeight, width)) return;
    auto visible = [&](int i) { return i < n && !(i < static_cast<int>(space.size()) && space[i]); };

    int usedRows = 0;
    if (n <= kOneLineSlots || rows.size() < 2) {
        const float s = std::min(1.0f, width / (pitch * static_cast<float>(n)));
        const float start = -(static_cast<float>(n) - 1) / 2 * pitch * s;
        for (const Row& r : rows) {
            r.node->scale = s;
            r.node->position = {start + static_cast<float>(r.first) * pitch * s - points[r.first]->position.x * s, 0};
        }
        usedRows = 1;
        if (Node* tray = area->Find("Tray")) tray->SetSize(std::min(width, pitch * s * static_cast<float>(n)) + kTrayPad * 2, slotHeight * s + kTrayPad * 2);
    } else {
        for (const Row& r : rows)
            if (r.first < n) ++usedRows;
        const float s = std::min(1.0f, width / (pitch * static_cast<float>(rows.front().count)));
        const float step = slotHeight * s + kRowGap;
        int k = 0;
        for (const Row& r : rows) {
            r.node->scale = s;
            int lo = -1, hi = -1;
            for (int i = r.first; i < r.first + r.count; ++i)
                if (visible(i)) {
                    if (lo < 0) lo = i;
                    hi = i;
                }
            const float mid = lo < 0 ? 0 : (points[lo]->position.x + points[hi]->position.x) / 2;
            r.node->position = {-mid * s, (static_cast<float>(usedRows) - 1) / 2 * step - static_cast<float>(k) * step};
            ++k;
        }
        if (Node* tray = area->Find("Tray")) tray->SetSize(width + kTrayPad * 2, step * static_cast<float>(usedRows) - kRowGap + kTrayPad * 2);
    }
}

// Two lines that break between words, never inside one: the slots are laid out line by line
// (both row containers share one place and scale), the lines centred, the slots shrunk as little
// as needed for the longest line. False when the words do not fit in two lines.
bool Gameplay_Controller::LayoutByWords(int n, float pitch, float slotHeight, float width) {
    const std::string& answer = CurrentLevel().trueAnswer;
    std::vector<std::pair<int, int>> words;   // first slot and length of each word
    for (int i = 0; i < n;) {
        if (answer[i] == ' ') {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && answer[j] != ' ') ++j;
        words.push_back({i, j - i});
        i = j;
    }
    const int perRow = static_cast<int>(std::count_if(points.begin(), points.end(), [&](Node* p) { return p->Parent() == points[0]->Parent(); }));
    for (int capacity = perRow; capacity <= perRow + perRow / 2; ++capacity) {
        std::vector<std::vector<std::pair<int, int>>> lines(1);
        int used = 0;
        bool fits = true;
        for (const auto& w : words) {
            if (w.second > capacity) {
                fits = false;
                break;
            }
            const int need = lines.back().empty() ? w.second : used + 1 + w.second;
            if (need <= capacity) {
                lines.back().push_back(w);
                used = need;
            } else {
                lines.push_back({w});
                used = w.second;
            }
        }
        if (!fits || lines.size() > 2) continue;
        const float s = std::min(1.0f, width / (pitch * static_cast<float>(capacity)));
        const float step = slotHeight + kRowGap / s;
        for (Node* row : {points[0]->Parent(), points.back()->Parent()}) {
            row->scale = s;
            row->position = {0, 0};
        }
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const int first = lines[k].front().first;
            const int last = lines[k].back().first + lines[k].back().second - 1;
            const float y = (static_cast<float>(lines.size()) - 1) / 2 * step - static_cast<float>(k) * step;
            // Every slot from the line's first letter to its last, spaces included, in a row.
            for (int i = first; i <= last; ++i)
                points[i]->position = {(static_cast<float>(i - first) - static_cast<float>(last - first) / 2) * pitch, y};
            // The space that ends a line waits, invisible, just after it.
            if (last + 1 < n) points[last + 1]->position = {(static_cast<float>(last + 1 - first) - static_cast<float>(last - first) / 2) * pitch, y};
        }
        if (Node* tray = points[0]->Parent()->Parent()->Find("Tray"))
            tray->SetSize(width + kTrayPad * 2, (step * static_cast<float>(lines.size()) - kRowGap / s) * s + kTrayPad * 2);
        return true;
    }
    return false;
}

// The bar grows from the left end of its track: its centre moves by half of each change in
// width, so that it fills the track the way a progress bar is read.
void Gameplay_Controller::PaintKeyPoints() {
    if (keyPointText && keyPointText->text) keyPointText->text->value = std::to_string(keyPoint) + "/4";
    if (!progressBar) return;
    const float w = 44.0f * static_cast<float>(keyPoint);
    progressBar->SetSize(w, 39);
    if (Node* track = progressBar->Parent()) {
        const float inset = std::max(0.0f, (track->height - 39) / 2);
        progressBar->position.x = -track->width / 2 + inset + w / 2;
    }
}
