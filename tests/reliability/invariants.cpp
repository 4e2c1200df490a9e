// The rules every state of the game keeps. Each check names what it saw, so that a failing
// seed says at once which rule broke and with which values.
#include "reliability/invariants.h"

#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "core/button.h"
#include "core/input.h"
#include "core/store_keys.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"
#include "popups/popups_controller.h"

namespace reliability {

namespace {

constexpr int kPacks = 16;
constexpr int kLevels = 4;

// "3 1": a level as the messages name it.
std::string LevelName(int p, int l) { return std::to_string(p) + " " + std::to_string(l); }

int Count(const std::map<std::string, int>& s, const std::string& key) {
    auto it = s.find(key);
    return it == s.end() ? 0 : it->second;
}

bool Has(const std::map<std::string, int>& s, const std::string& key) { return s.count(key) != 0; }

template <class T> std::string Str(const T& v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// Every key the game writes, with the pack and level ranges it may carry. Completing the last
// pack opens a seventeenth that nothing reads, so "Unlock" may name pack 16.
bool KnownKey(const std::string& key) {
    const auto parsed = store_keys::Parse(key);
    if (!parsed) return false;
    switch (parsed->family->shape) {
        case store_keys::Shape::Plain: return true;
        case store_keys::Shape::PerPack: return parsed->pack < kPacks;
        case store_keys::Shape::PerLevel:
            if (parsed->level >= kLevels) return false;
            return parsed->pack < kPacks || (key == store_keys::Unlock(kPacks, parsed->level));
    }
    return false;
}

bool Shown(const Node* n) { return n && n->ActiveInHierarchy(); }

}  // namespace

std::vector<std::string> CheckStore(const std::map<std::string, int>& s, const InvariantContext& context) {
    std::vector<std::string> broken;
    auto fail = [&](const std::string& what) { broken.push_back(what); };

    for (const auto& [k, v] : s)
        if (!KnownKey(k)) fail("the store holds a key the game never writes: \"" + k + "\" = " + Str(v));

    int completions = 0;
    for (int p = 0; p < kPacks; ++p) {
        int completed = 0;
        for (int l = 0; l < kLevels; ++l) {
            if (!Has(s, store_keys::Complete(p, l))) continue;
            ++completed;
            if (!Has(s, store_keys::Unlock(p, l))) fail("level " + LevelName(p, l) + " is completed but was never unlocked");
            if (!Has(s, store_keys::HintShowWordsLevel(p, l)) || !Has(s, store_keys::HintDeleteButtonsLevel(p, l)))
                fail("level " + LevelName(p, l) + " is completed but its hint flags are not stored");
        }
        completions += completed;
        const int count = Count(s, store_keys::CompleteCount(p));
        if (count != completed)
            fail(store_keys::CompleteCount(p) + " is " + Str(count) + " but " + Str(completed) + " of its levels are completed");
        bool anyNext = false, allNext = true;
        for (int l = 0; l < kLevels; ++l) {
            const bool has = Has(s, store_keys::Unlock(p + 1, l));
            anyNext = anyNext || has;
            allNext = allNext && has;
        }
        if (completed == kLevels && !allNext)
            fail("pack " + Str(p) + " is complete but pack " + Str(p + 1) + " is not wholly unlocked");
        if (!context.allUnlocked && p + 1 < kPacks && anyNext && completed != kLevels)
            fail("pack " + Str(p + 1) + " has unlocked levels though pack " + Str(p) + " has " + Str(completed) + " completions");
    }
    if (Has(s, store_keys::kNowLevel) || Has(s, store_keys::kNowPack)) {
        const int pack = Count(s, store_keys::kNowPack), level = Count(s, store_keys::kNowLevel);
        if (!Has(s, store_keys::kNowLevel) || !Has(s, store_keys::kNowPack)) fail("only one of NowPack and NowLevel is stored");
        if (pack < 0 || pack >= kPacks || level < 0 || level >= kLevels)
            fail("the current level " + Str(pack) + " " + Str(level) + " is not in the catalogue");
        else if (!Has(s, store_keys::Unlock(pack, level)) && Has(s, store_keys::Unlock(0, 0)))
            fail("the current level " + Str(pack) + " " + Str(level) + " is locked");
    }
    if (Has(s, store_keys::kKeyPoint)) {
        const int kp = Count(s, store_keys::kKeyPoint);
        if (kp < 0 || kp > 3) fail("KeyPoint is " + Str(kp));
        if (context.freshStore && kp != completions % 4)
            fail("KeyPoint is " + Str(kp) + " after " + Str(completions) + " completions");
    } else if (context.freshStore && completions > 0) {
        fail(Str(completions) + " completions but no KeyPoint stored");
    }
    if (Has(s, store_keys::kLastPackNumb)) {
        const int last = Count(s, store_keys::kLastPackNumb);
        if (last < 1 || last > kPacks || Count(s, store_keys::CompleteCount(last - 1)) != kLevels)
            fail("lastPackNumb is " + Str(last) + " but the pack before it is not complete");
    }
    for (const char* counter : {store_keys::HintCount(1), store_keys::HintCount(2), store_keys::HintCount(3)})
        if (Has(s, counter) && Count(s, counter) < 0) fail(std::string(counter) + " is " + Str(Count(s, counter)));
    return broken;
}

std::vector<std::string> CheckAlways(TestGame& t, const InvariantContext& context) {
    std::vector<std::string> broken;
    if (context.gameWrittenStore) broken = CheckStore(t.engine().Store().All(), context);
    auto fail = [&](const std::string& what) { broken.push_back(what); };
    Engine& e = t.engine();
    const auto& s = e.Store().All();
    auto* g = e.Get<Gameplay_Controller>();
    auto* catalogue = e.Get<Level_Configuration>();
    if (!g || !catalogue) return {"the play screen's controllers are gone"};

    if (g->packNumb < 0 || g->packNumb >= static_cast<int>(catalogue->pack.size()) || g->lvlID < 0 ||
        g->lvlID >= static_cast<int>(catalogue->pack[g->packNumb].levels.size())) {
        fail("the current level " + Str(g->packNumb) + " " + Str(g->lvlID) + " is not in the catalogue");
        return broken;
    }
    const Levels& level = g->CurrentLevel();
    const auto fields = nlohmann::json::parse(DumpController(*g).dump());
    const int clicks = fields["clickcount"].get<int>(), points = fields["pointscount"].get<int>();
    const int n = static_cast<int>(level.trueAnswer.size());
    if (!level.levelComplete) {
        if (clicks + points != n)
            fail("clickcount " + Str(clicks) + " + pointscount " + Str(points) + " is not the answer's length " + Str(n));
        if (clicks < 0 || clicks > n) fail("clickcount " + Str(clicks) + " is outside the answer of " + Str(n));
    }
    for (std::size_t p = 0; p < catalogue->pack.size() && context.gameWrittenStore; ++p) {
        const int stored = Count(s, store_keys::CompleteCount(p));
        if (catalogue->pack[p].completeCount != stored)
            fail("pack " + Str(p) + " holds completeCount " + Str(catalogue->pack[p].completeCount) + " but the store " + Str(stored));
        for (std::size_t l = 0; l < catalogue->pack[p].levels.size(); ++l)
            if (catalogue->pack[p].levels[l].levelComplete && !Has(s, store_keys::Complete(p, l)))
                fail("level " + LevelName(p, l) + " is completed in memory but not in the store");
    }
    if (context.gameWrittenStore && level.levelComplete != Has(s, store_keys::Complete(g->packNumb, g->lvlID)))
        fail("the level on screen and the store disagree on its completion");

    if (g->keyPoint < 0 || g->keyPoint > 3) fail("keyPoint is " + Str(g->keyPoint));
    if (context.gameWrittenStore && Has(s, store_keys::kKeyPoint) && Count(s, store_keys::kKeyPoint) != g->keyPoint)
        fail("keyPoint " + Str(g->keyPoint) + " but the store holds " + Str(Count(s, store_keys::kKeyPoint)));
    if (g->keyPointText && g->keyPointText->text && g->keyPointText->text->value != Str(g->keyPoint) + "/4")
        fail("the key points read \"" + g->keyPointText->text->value + "\" but are " + Str(g->keyPoint));
    if (g->progressBar && Has(s, store_keys::kKeyPoint) &&
        (std::fabs(g->progressBar->width - 44.0f * g->keyPoint) > 0.01f || std::fabs(g->progressBar->height - 39.0f) > 0.01f))
        fail("the key-point bar is " + Str(g->progressBar->width) + " x " + Str(g->progressBar->height) + " for " + Str(g->keyPoint));

    struct Counter {
        const char* key;
        int held;
        Node* text;
    };
    for (const Counter& c : {Counter{store_keys::HintCount(1), g->hintDeleteButtonCount, g->hintDeleteButtonText},
                             Counter{store_keys::HintCount(2), g->hintShowWordsCount, g->hintShowWordsText},
                             Counter{store_keys::HintCount(3), g->hintShowAnswerCount, g->showAnswerText}}) {
        if (c.held < 0) fail(std::string(c.key) + " fell to " + Str(c.held));
        if (Shown(c.text) && c.text->text && c.text->text->value != Str(c.held))
            fail(std::string(c.key) + " reads \"" + c.text->text->value + "\" but is " + Str(c.held));
        if (context.gameWrittenStore && Has(s, c.key) && Count(s, c.key) != c.held)
            fail(std::string(c.key) + " is " + Str(c.held) + " but the store holds " + Str(Count(s, c.key)));
    }
    return broken;
}

bool AtRest(TestGame& t) {
    return t.engine().Idle() && t.engine().NextWake() == std::numeric_limits<double>::infinity() && !t.game->ads().OnScreen();
}

std::vector<std::string> CheckAtRest(TestGame& t, const InvariantContext&) {
    std::vector<std::string> broken;
    auto fail = [&](const std::string& what) { broken.push_back(what); };
    Engine& e = t.engine();
    auto* g = e.Get<Gameplay_Controller>();
    auto* d = e.Get<Decor_Controller>();
    if (!g || !d) return {"the controllers are gone"};
    const auto& s = e.Store().All();
    if (!d->canTouch) fail("at rest, canTouch is still cleared");
    if (!g->swipe) fail("at rest, swipe is still cleared");
    const bool play = Shown(d->gameplayPanel), levels = Shown(d->levelPanel);
    if (play == levels) fail(std::string("at rest, ") + (play ? "both panels are" : "no panel is") + " shown");
    if (Count(s, store_keys::kNowPack) != g->packNumb || Count(s, store_keys::kNowLevel) != g->lvlID)
        fail("at rest, the level held " + Str(g->packNumb) + " " + Str(g->lvlID) + " is not the level stored " + Str(Count(s, store_keys::kNowPack)) + " " +
             Str(Count(s, store_keys::kNowLevel)));
    const Levels& level = g->CurrentLevel();
    if (g->pictureCentre && g->pictureCentre->image && g->pictureCentre->image->sprite.name != level.picture.name)
        fail("at rest, the picture shown is " + g->pictureCentre->image->sprite.name + " but the level's is " + level.picture.name);
    if (g->pictureCentre && !g->pictureCentre->active) fail("at rest, the level's picture is hidden");
    if (g->Keyboard && g->Keyboard->active == level.levelComplete)
        fail(std::string("at rest, the keyboard is ") + (g->Keyboard->active ? "shown on a completed" : "hidden on an unfinished") + " level");
    for (const auto& b : CheckBoard(t)) fail("at rest, " + b);
    for (const auto& b : CheckScreen(t)) fail("at rest, " + b);
    return broken;
}

namespace {

int Face(char c) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ27";
    const auto j = alphabet.find(c);
    return j == std::string::npos ? -1 : static_cast<int>(j);
}

std::string SpriteOf(const Node* n) { return n && n->image ? n->image->sprite.name : std::string("(none)"); }

}  // namespace

std::vector<std::string> CheckBoard(TestGame& t) {
    std::vector<std::string> broken;
    auto fail = [&](const std::string& what) { broken.push_back(what); };
    auto* g = t.engine().Get<Gameplay_Controller>();
    if (!g) return {"the play screen's controller is gone"};
    const Levels& level = g->CurrentLevel();
    const std::string at = Str(g->packNumb) + " " + Str(g->lvlID);
    const std::string& answer = level.trueAnswer;
    const int n = static_cast<int>(answer.size());
    const auto fields = nlohmann::json::parse(DumpController(*g).dump());
    const auto& typed = fields["InputAnswerArray"];
    const int clicks = fields["clickcount"].get<int>();
    const auto& revealed = fields["opacityWords"];
    const std::string empty = g->wordsForPoints.size() > 28 ? g->wordsForPoints[28].name : "";
    auto face = [&](char c) {
        const int j = Face(c);
        return j >= 0 && j < static_cast<int>(g->wordsForPoints.size()) ? g->wordsForPoints[j].name : std::string();
    };
    int shown = 0;
    for (std::size_t i = 0; i < g->points.size(); ++i) {
        Node* slot = g->points[i];
        // Its own flag: the board is checked also while the play panel waits behind the grid.
        if (!slot || !slot->active) continue;
        ++shown;
        if (static_cast<int>(i) >= n) continue;
        if (answer[i] == ' ') continue;
        const Rect r = Input::ScreenRect(*slot);
        if (r.left < -1 || r.left + r.width > 721)
            fail("slot " + Str(i) + " of level " + at + " stands outside the screen, from x " + Str(r.left) + " to " + Str(r.left + r.width));
        const std::string has = SpriteOf(slot);
        std::string want;
        if (level.levelComplete) {
            want = face(answer[i]);
        } else if (static_cast<int>(i) < clicks && i < typed.size() && typed[i].is_string() && !typed[i].get<std::string>().empty()) {
            want = face(typed[i].get<std::string>()[0]);
        } else if (i < revealed.size() && revealed[i].get<bool>() && i < level.hintShowWords.size()) {
            want = face(level.hintShowWords[i]);
        } else {
            want = empty;
        }
        if (!want.empty() && has != want)
            fail("slot " + Str(i) + " of level " + at + (level.levelComplete ? " (completed)" : "") + " shows " + has + " but should show " + want);
    }
    if (shown != n) fail(Str(shown) + " slots are shown for level " + at + ", whose answer \"" + answer + "\" has " + Str(n));
    if (!level.levelComplete) {
        const std::string keys = level.KeyboardUP + level.KeyboardDOWN;
        for (std::size_t i = 0; i < g->lettersInKeyboard.size(); ++i) {
            Node* key = g->lettersInKeyboard[i];
            if (!key) continue;
            if (i >= keys.size()) {
                if (key->active) fail("key " + Str(i) + " is shown though level " + at + " has " + Str(keys.size()) + " keys");
                continue;
            }
            const int j = Face(keys[i]);
            Node* word = key->Find("Word");
            if (j >= 0 && j < static_cast<int>(g->pasteInKeyboard.size()) && SpriteOf(word) != g->pasteInKeyboard[j].name)
                fail("key " + Str(i) + " of level " + at + " shows " + SpriteOf(word) + " for " + std::string(1, keys[i]));
        }
    }
    return broken;
}

std::vector<std::string> CheckScreen(TestGame& t) {
    std::vector<std::string> broken;
    auto fail = [&](const std::string& what) { broken.push_back(what); };
    Engine& e = t.engine();
    auto* d = e.Get<Decor_Controller>();
    auto* pc = e.Get<Popups_Controller>();
    if (!d || !pc) return {"the menu controllers are gone"};
    // Each dimmer with the windows it dims for.
    auto anyShown = [](std::initializer_list<const Node*> nodes) {
        for (const Node* n : nodes)
            if (Shown(n)) return true;
        return false;
    };
    std::vector<const Node*> popups(pc->popups.begin(), pc->popups.end());
    bool popupShown = false;
    for (const Node* p : pc->popups) popupShown = popupShown || (Shown(p) && p != d->SettingsPopup);
    if (Shown(pc->blackOut) && !popupShown) fail("the popups' dimmer is up with no popup over it");
    if (Shown(pc->blackOut2) && !anyShown({pc->progress, pc->activePopupinPopup})) fail("the second dimmer is up with no popup over it");
    if (Shown(pc->blackOut3) && !Shown(pc->noConnect)) fail("the no-connection dimmer is up with no notice over it");
    if (Shown(d->SettingsFade) && !Shown(d->SettingsPopup)) fail("the settings dimmer is up with no settings window");
    if (Shown(d->SettingsPopup) && d->choseNumb != 1) fail("the settings window is open but the bar highlights " + Str(d->choseNumb));
    if (d->choseNumb == 1 && !Shown(d->SettingsPopup)) fail("the bar highlights settings but no settings window is open");
    if (Shown(d->darkFromHints) && !Shown(d->hints)) fail("the hints' dimmer is up with no hint panel");
    // The panel under the highlight; under the settings overlay, the one it remembers.
    const int under = d->choseNumb == 1 ? nlohmann::json::parse(DumpController(*d).dump())["memorizationChose"].get<int>() : d->choseNumb;
    if (Shown(d->hints) && under != 4) fail("the hint panel is open but the bar highlights " + Str(d->choseNumb) + " over " + Str(under));
    if (under == 2 && !Shown(d->levelPanel)) fail("the bar highlights the levels but the level panel is hidden");
    if ((under == 3 || under == 4) && !Shown(d->gameplayPanel)) fail("the bar highlights play but the play panel is hidden");
    // A popup that is open can be closed, and the close flag stands only for an open popup.
    if (pc->activePopup && Shown(pc->activePopup) && !pc->closedOK) fail("the open popup " + pc->activePopup->Path() + " refuses to close");
    if (pc->closedOK && !(pc->activePopup && Shown(pc->activePopup)) && !(pc->activePopupinPopup && Shown(pc->activePopupinPopup)))
        fail("closedOK is set with no popup open");
    if (pc->activePopup && !Shown(pc->activePopup)) fail("activePopup names " + pc->activePopup->Path() + ", which is hidden");
    if (popupShown && Shown(d->SettingsPopup)) fail("a popup and the settings window are open together");
    return broken;
}

}  // namespace reliability
