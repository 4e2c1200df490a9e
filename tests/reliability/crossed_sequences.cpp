// The crossed-input sequences: every way of reaching a completed level, the show-answer hint,
// and the taps that cross a slide of the bar, a move between levels, the move after a right
// answer, a popup that grows or shrinks, or an ad on screen.
#include "reliability/crossed_sequences.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "core/store_keys.h"
#include "game.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"
#include "popups/popups_controller.h"

namespace reliability {

namespace {

const std::string kKey = "Gameplay/PlayArea/Keyboard/Keys/Key (";
const std::string kCard = "tap Levels/Scroll/Content/Card (";

using Steps = std::vector<std::string>;

Steps Join(std::initializer_list<Steps> parts) {
    Steps all;
    for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Types the level's answer, then waits for the move to the next level.
const Steps kSolve = {"answer", "wait 2"};

// The store of a game quit on level `level` of the first pack after completing it.
std::map<std::string, int> StoppedOnACompletedLevel(int level) {
    std::map<std::string, int> stored{{"NowPack", 0}, {"NowLevel", level}, {"CompleteCount0", 1}, {"KeyPoint", 1}};
    for (const char* key : {"Complete0 ", "hintShowWordsLevel0 ", "hintDeleteButtonsLevel0 "}) stored[key + std::to_string(level)] = 1;
    return stored;
}

std::vector<CrossedSequence> Build() {
    std::vector<CrossedSequence> all;
    auto add = [&](std::string group, std::string name, Steps steps, std::map<std::string, int> stored = {}, InvariantContext context = {}) {
        all.push_back({std::move(group), std::move(name), std::move(stored), std::move(steps), context});
    };

    // ---- a completed level shows its own answer, whichever way the player reaches it ----
    add("CompletedLevelFromTheGrid", "", Join({{"wait 1"}, kSolve, kSolve, {"tap Bar/Levels Button", "wait 1", kCard + "1)", "wait 1", "look", "rest"}}));
    // The finger moves right: the previous level.
    add("CompletedLevelBySwipe", "", Join({{"wait 1"}, kSolve, kSolve, {"look", "drag 200 800 600 800 0.1", "wait 1", "look", "rest"}}));
    add("MoveAfterAnAnswerOntoACompletedLevel", "",
        Join({{"wait 1", "tap Bar/Levels Button", "wait 1", kCard + "2)", "wait 1"}, kSolve,   // level 1, on to level 2
              {"tap Bar/Levels Button", "wait 1", kCard + "1)", "wait 1"}, kSolve,             // level 0, on to level 1, completed
              {"look", "rest"}}));
    for (int level = 0; level < 4; ++level)
        add("StartedOnACompletedLevel", "Level" + std::to_string(level), {"look", "rest"}, StoppedOnACompletedLevel(level),
            {.freshStore = false});
    // Before the move to the next level: the slots hold the whole answer.
    add("ShowAnswerFillsTheSlots", "",
        {"wait 1", "answer to 1", "tap Gameplay/PlayArea/Hint3", "wait 0.3", "expect the board shows the level on screen", "look", "rest"});

    // ---- taps while something moves ----
    // The answer's last letter typed while the bar slides the play panel away.
    const Steps answerWhileTheBarSlides = {"wait 1", "answer to -1", "tap Bar/Levels Button", "wait 0.05", "answer from -1", "wait 0.6"};
    // Refused while the bar slides, and gone from the screen once it has: the answer stays unfinished.
    add("AnswerWhileTheBarSlidesAway", "StaysOnTheGrid", Join({answerWhileTheBarSlides, {"wait 3", "look", "rest", "expect unfinished 0 0"}}));
    add("AnswerWhileTheBarSlidesAway", "PicksLevel3",
        Join({answerWhileTheBarSlides, {kCard + "3)", "wait 3", "look", "rest", "expect unfinished 0 0"}}));
    add("GridCardWhileThePicturesSlide", "",
        {"wait 1", "drag 600 800 300 800 0.05", "tap Bar/Levels Button", "wait 0.1", kCard + "3)", "wait 2", "look", "rest"});
    // Refused while the pictures slide, a hint acts on the level they slide to once they stop.
    for (const char* hint : {"Hint3", "Hint2", "Hint1"})
        add("HintWhileThePicturesSlide", hint,
            {"wait 1", "drag 600 800 300 800 0.05", "wait 0.05", std::string("tap Gameplay/PlayArea/") + hint, "wait 3", "look", "rest",
             "expect no hint on a level left unfinished", "expect one level on from 0 0 once it is completed"});
    // Before the grant a hint's counter is 0: its button opens the no-hints notice. Whatever the
    // settings tap showed, the bar leads on from it.
    const struct {
        const char* name;
        Steps around;
    } settings[] = {
        {"WhileTheNoticeCloses", {"wait 0.5", "tap Popups/NoHints/Close", "wait 0.1", "tap Bar/Settings Button"}},
        {"WhileTheNoticeGrows", {"wait 0.05", "tap Bar/Settings Button"}},
        {"AfterClosingItWithPlay", {"wait 0.5", "tap Bar/Gameplay Button", "wait 0.1", "tap Bar/Settings Button"}},
        {"WhileTheNoticeIsOpen", {"wait 0.5", "tap Bar/Settings Button"}},
        {"TwiceWhileOpenAndClosing", {"wait 0.5", "tap Bar/Settings Button", "wait 0.1", "tap Bar/Settings Button"}},
    };
    for (const auto& s : settings)
        add("SettingsAroundTheNoticesClosing", s.name,
            Join({{"wait 0.1", "tap Gameplay/PlayArea/Hint3"}, s.around, {"rest", "tap Bar/Levels Button", "wait 1", "look", "rest"}}));
    // Letters typed on the computer's keyboard while a rewarded video plays (the grant to every
    // counter falls while it plays); with the ad gone the keyboard types again.
    add("KeyboardBehindAnAd", "",
        {"wait 0.1", "tap Gameplay/PlayArea/Hint3", "wait 0.5", "ad primary rewarded ready", "wait 0.1",
         "tap Popups/NoHints/Panel/Plus Hint Button (1)", "wait 0.1", "look", "wait 1", "answer keys", "expect unfinished 0 0 while an ad shows",
         "look", "ad finish", "rest",
         "answer keys", "wait 0.1", "look", "rest"});
    add("RewardButtonWhileTheNoticeGrows", "",
        {"ad primary rewarded ready", "wait 0.1", "tap Gameplay/PlayArea/Hint3", "wait 0.05", "tap Popups/NoHints/Panel/Plus Hint Button (1)",
         "wait 0.5", "end ad", "rest"});
    add("SettingsDimmerAfterASlide", "",
        {"wait 1", "tap Bar/Settings Button", "wait 0.5", "tap Bar/Levels Button", "wait 1", "tap Bar/Settings Button", "look", "rest"});
    add("HintsButtonAfterTheHintPanelsClose", "",
        {"wait 1", "tap Bar/Hint Button", "wait 0.5", "tap HintsDim", "wait 0.5", "look", "tap Bar/Hint Button", "wait 0.5", "look", "rest"});
    // The bar's hint button and a switch of the settings window in one frame, while the window
    // shrinks away; open again, the window answers at once.
    add("SettingsWindowWhileItShrinks", "",
        {"wait 1", "tap Bar/Settings Button", "wait 0.5", "look", "tap Bar/Hint Button", "tap Settings/SettingsPopup/Sound Switch", "look",
         "rest", "expect sound on while the settings window is closed", "tap Bar/Settings Button", "wait 0.5", "tap Settings/SettingsPopup/Sound Switch", "look", "rest"});
    return all;
}

}  // namespace

const std::vector<CrossedSequence>& CrossedSequences() {
    static const std::vector<CrossedSequence> all = Build();
    return all;
}

std::vector<const CrossedSequence*> SequencesOf(const std::string& group) {
    std::vector<const CrossedSequence*> found;
    for (const CrossedSequence& s : CrossedSequences())
        if (s.group == group) found.push_back(&s);
    return found;
}

std::vector<std::string> CheckExpectation(Game& game, const std::string& step) {
    Engine& e = game.engine();
    auto* g = e.Get<Gameplay_Controller>();
    auto* d = e.Get<Decor_Controller>();
    auto* p = e.Get<Popups_Controller>();
    if (!g || !d || !p) return {"the controllers are gone"};
    const std::string rule = step.rfind("expect ", 0) == 0 ? step.substr(7) : step;
    auto completed = [&](int pack, int level) { return e.Store().HasKey(store_keys::Complete(pack, level)); };
    // The rule's words, with the level it names (if any) taken out as P L.
    std::istringstream in(rule);
    std::string shape;
    int pack = -1, level = -1;
    for (std::string w; in >> w;) {
        const bool number = !w.empty() && w.find_first_not_of("0123456789") == std::string::npos && w.size() < 4;
        if (number && pack < 0) pack = std::stoi(w), w = "P";
        else if (number && level < 0) level = std::stoi(w), w = "L";
        shape += (shape.empty() ? "" : " ") + w;
    }
    if (shape == "unfinished P L" || shape == "unfinished P L while an ad shows") {
        if (shape != "unfinished P L" && !game.ads().OnScreen()) return {};
        if (completed(pack, level)) return {"level " + std::to_string(pack) + " " + std::to_string(level) + " is completed"};
        return {};
    }
    if (shape == "one level on from P L once it is completed") {
        if (completed(pack, level) && (g->packNumb != pack || g->lvlID != level + 1))
            return {"level " + std::to_string(pack) + " " + std::to_string(level) + " is completed but the game went on to " +
                    std::to_string(g->packNumb) + " " + std::to_string(g->lvlID)};
        return {};
    }
    if (rule == "no hint on a level left unfinished") {
        std::vector<std::string> broken;
        for (const auto& [key, value] : e.Store().All()) {
            const auto k = store_keys::Parse(key);
            if (!k || k->level < 0) continue;
            const bool hint = key == store_keys::HintShowWordsLevel(k->pack, k->level) || key == store_keys::HintDeleteButtonsLevel(k->pack, k->level);
            if (hint && !completed(k->pack, k->level) && (k->pack != g->packNumb || k->level != g->lvlID))
                broken.push_back("a hint was used on level " + std::to_string(k->pack) + " " + std::to_string(k->level) +
                                 ", which is unfinished and not on screen (" + key + ")");
        }
        return broken;
    }
    if (rule == "the board shows the level on screen") return CheckBoard(game);
    if (rule == "sound on while the settings window is closed") {
        if (!p->sound && !(d->SettingsPopup && d->SettingsPopup->ActiveInHierarchy())) return {"the sound was switched off by a window that was not open"};
        return {};
    }
    return {"no such rule: " + step};
}

std::vector<std::string> AnswerLines(const Levels& level, const std::string& step, std::string& error) {
    std::istringstream in(step);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    const int n = static_cast<int>(level.trueAnswer.size());
    int from = 0, to = n;
    bool keys = false;
    std::size_t i = 1;
    if (w.empty() || w[0] != "answer") {
        error = "not an answer step: " + step;
        return {};
    }
    if (i < w.size() && (w[i] == "to" || w[i] == "from")) {
        int at = 0;
        std::size_t used = 0;
        try {
            if (i + 1 < w.size()) at = std::stoi(w[i + 1], &used);
        } catch (...) {
            used = 0;
        }
        if (i + 1 >= w.size() || used != w[i + 1].size()) {
            error = "answer " + w[i] + " needs a whole number: " + step;
            return {};
        }
        if (at < 0) at += n;
        (w[i] == "to" ? to : from) = std::clamp(at, 0, n);
        i += 2;
    }
    if (i < w.size() && w[i] == "keys") {
        keys = true;
        ++i;
    }
    if (i != w.size()) {
        error = "answer [to N|from N] [keys]: " + step;
        return {};
    }
    const std::string board = level.KeyboardUP + level.KeyboardDOWN;
    std::set<std::size_t> used;
    std::vector<std::string> lines;
    for (int c = 0; c < to; ++c) {
        const char letter = level.trueAnswer[c];
        if (letter == ' ') continue;
        std::string line = keys ? std::string("key ") + letter : "";
        for (std::size_t k = 0; k < board.size() && !keys; ++k)
            if (board[k] == letter && !used.count(k)) {
                used.insert(k);
                line = "tap " + kKey + std::to_string(k) + ")";
                break;
            }
        if (c >= from && !line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace reliability
