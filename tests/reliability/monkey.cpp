// The random player: it taps whatever the screen shows, types the answer now and then so that
// levels complete and packs open, swipes, drops the network, steers the ads and waits for
// anything from one frame to two seconds, so that its taps land in the middle of slides,
// flashes, popup openings and grants.
#include "reliability/monkey.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <sstream>

#include "core/button.h"
#include "core/input.h"
#include "core/store_keys.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"

namespace reliability {

namespace {

// The one control the monkey leaves alone: the confirmed progress reset ends the game by design.
bool Forbidden(const Button& b) {
    for (const auto& binding : b.onClick)
        if (binding.target == "Popups_Controller" && binding.method == "OkProgress") return true;
    return false;
}

void Walk(Node& n, const std::function<void(Node&)>& f) {
    f(n);
    for (const auto& c : n.Children()) Walk(*c, f);
}

bool OnScreen(const Rect& r) {
    const float cx = r.left + r.width / 2, cy = r.bottom + r.height / 2;
    return cx >= 0 && cx <= 720 && cy >= 0 && cy <= 1280;
}

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

bool EveryLevelUnlocked(const std::map<std::string, int>& s) {
    for (int p = 0; p < 16; ++p)
        for (int l = 0; l < 4; ++l)
            if (!s.count(store_keys::Unlock(p, l))) return false;
    return true;
}

// The point is not on the confirmed reset, nor on anything inside it.
bool Safe(Engine& e, Vec2 p) {
    for (const Node* n = e.Pointer().HitTest(p); n; n = n->Parent())
        if (n->button && Forbidden(*n->button)) return false;
    return true;
}

}  // namespace

Monkey::Monkey(std::uint64_t seed, const std::string& dir, const std::map<std::string, int>& stored, const std::string& frames)
    : random_(seed), seed_(seed), frames_(frames), store_(dir + "/monkey.db") {
    if (!stored.empty()) {
        SettingsStore before(store_);
        for (const auto& [k, v] : stored) before.SetInt(k, v);
        context_.gameWrittenStore = false;
        context_.freshStore = false;
    }
    GameOptions options;
    options.store = store_;
    options.config = DevelopmentConfig();   // the monkey opens the developer panel too
    game_ = StartGame(options);
    if (game_->driver && !game_->driver->SetFrames(frames_)) game_->error = "unknown frame mode " + frames_;
}

std::string Monkey::ReproScript() const {
    std::ostringstream o;
    o << "# monkey seed " << seed_ << ": picquiz --headless --frames " << frames_ << " --store FRESH.db --script THIS_FILE\n";
    for (const auto& line : script_) o << line << "\n";
    return o.str();
}

std::string Monkey::Check() {
    if (game_->driver->Quit()) return "the game ended itself";
    const auto& store = game_->engine().Store().All();
    if (EveryLevelUnlocked(store)) context_.allUnlocked = true;
    std::vector<std::string> broken = CheckAlways(*game_, context_);
    if (broken.empty() && AtRest(*game_)) {
        ++figures_.restChecks;
        broken = CheckAtRest(*game_, context_);
    }
    std::string all;
    for (const auto& b : broken) all += (all.empty() ? "" : "; ") + b;
    return all;
}

std::string Monkey::Run(const std::string& line) {
    script_.push_back(line);
    auto* g = game_->engine().Get<Gameplay_Controller>();
    const bool wasComplete = g->CurrentLevel().levelComplete;
    const int pack = g->packNumb, level = g->lvlID;
    const std::string problem = game_->driver->Execute(line);
    if (!problem.empty()) return "the driver refused \"" + line + "\": " + problem;
    if (g->packNumb == pack && g->lvlID == level && !wasComplete && g->CurrentLevel().levelComplete) {
        ++figures_.completions;
        if (game_->engine().Store().GetInt(store_keys::CompleteCount(pack)) == 4) ++figures_.packs;
    }
    return Check();
}

std::string Monkey::Play(long steps) {
    if (!game_->game) return "the game did not start: " + game_->error;
    if (std::string p = Check(); !p.empty()) return "at start: " + p;
    for (long i = 0; i < steps; ++i) {
        ++figures_.steps;
        if (std::string p = Step(); !p.empty()) return p;
    }
    // What the run left in memory is what the file holds: no write went missing on the way.
    if (std::string p = Settle(); !p.empty()) return p;
    SettingsStore reread(store_);
    if (!reread.SetAside().empty()) return "the store file could not be read back";
    if (reread.All() != game_->engine().Store().All()) return "the store file differs from what the game holds";
    return {};
}

std::string Monkey::Step() {
    std::uniform_int_distribution<int> pick(0, 99);
    // Every third seed plays like someone solving the puzzles, to get deep into the packs (the
    // grid's scroll from the fourth pack on, the bubble of the fourth pack); the others tap about.
    if (seed_ % 3 == 0 && pick(random_) < 40) return TypeNextLetter();
    const int r = pick(random_);
    if (r < 26) return TapButton(false);
    if (r < 50) return TypeNextLetter();
    if (r < 55) return TapButton(true);
    if (r < 64) return Swipe();
    if (r < 68) return TapAnywhere();
    if (r < 71) return Run(std::string("network ") + (pick(random_) < 70 ? "on" : "off"));
    if (r < 76) return AdMove();
    if (r < 97) return Wait();
    if (r < 99) return Settle();
    return OpenDeveloperPanel();
}

std::string Monkey::TapButton(bool twoFingers) {
    std::vector<Node*> shown;
    Walk(game_->engine().Root(), [&](Node& n) {
        if (n.button && n.ActiveInHierarchy() && !Forbidden(*n.button) && OnScreen(Input::ScreenRect(n))) shown.push_back(&n);
    });
    if (shown.empty()) return TapAnywhere();
    Node* n = shown[std::uniform_int_distribution<std::size_t>(0, shown.size() - 1)(random_)];
    ++figures_.taps;
    if (twoFingers)
        if (std::string p = Run("touches " + std::to_string(std::uniform_int_distribution<int>(2, 3)(random_))); !p.empty()) return p;
    const std::string path = n->Path();
    const Rect at = Input::ScreenRect(*n);
    if (!Safe(game_->engine(), {at.left + at.width / 2, at.bottom + at.height / 2})) return Wait();
    if (game_->engine().Find(path) == n && path.find('#') == std::string::npos) return Run("tap " + path);
    // Two objects share the path: a tap at the centre reaches the one picked.
    const Rect rc = Input::ScreenRect(*n);
    const std::string x = Number(rc.left + rc.width / 2), y = Number(rc.bottom + rc.height / 2);
    return Run("drag " + x + " " + y + " " + x + " " + y + " 0");
}

std::string Monkey::TypeNextLetter() {
    auto* g = game_->engine().Get<Gameplay_Controller>();
    if (g->CurrentLevel().levelComplete) return TapButton(false);
    if (!g->Keyboard || !g->Keyboard->ActiveInHierarchy()) {
        // A player who means to solve it goes back to the board.
        Node* play = game_->engine().Find("Bar/Gameplay Button");
        if (!play) return TapButton(false);
        const Rect r = Input::ScreenRect(*play);
        if (!Safe(game_->engine(), {r.left + r.width / 2, r.bottom + r.height / 2})) return Wait();
        ++figures_.taps;
        return Run("tap Bar/Gameplay Button");
    }
    const auto f = nlohmann::json::parse(DumpController(*g).dump());
    const auto& answer = f["trueAnswerArray"];
    const auto& keys = f["keyboardArray"];
    const auto& typed = f["InputAnswerArray"];
    std::size_t at = f["clickcount"].get<std::size_t>();
    bool wrong = false;
    for (std::size_t i = 0; i < at && i < answer.size() && i < typed.size(); ++i) wrong = wrong || typed[i] != answer[i];
    if (at < answer.size() && answer[at] == " ") ++at;
    if (!wrong && at < answer.size()) {
        for (std::size_t i = 0; i < keys.size() && i < g->lettersInKeyboard.size(); ++i) {
            Node* key = g->lettersInKeyboard[i];
            if (keys[i] == answer[at] && key && key->button && key->button->interactable && key->ActiveInHierarchy()) {
                ++figures_.taps;
                return Run("tap " + key->Path());
            }
        }
    }
    // The letter is taken by a wrong guess: take the last one back.
    ++figures_.taps;
    if (game_->engine().Find("Gameplay/PlayArea/Keyboard/Delete")) return Run("tap Gameplay/PlayArea/Keyboard/Delete");
    return Run("press Gameplay_Controller.Delete");
}

std::string Monkey::Swipe() {
    std::uniform_real_distribution<double> u(0, 1);
    const double x1 = 20 + 680 * u(random_), y1 = 150 + 1100 * u(random_);
    const double angle = 2 * std::numbers::pi * u(random_);
    const double length = std::exp(std::log(900.0) * u(random_));   // 1 to 900 pixels
    const double seconds = u(random_) < 0.2 ? 0.0 : 0.6 * u(random_);
    const std::string ax = Number(x1), ay = Number(y1), bx = Number(x1 + length * std::cos(angle)),
                      by = Number(y1 + length * std::sin(angle));
    // The points as the driver will read them back from the line.
    if (!Safe(game_->engine(), {std::stof(ax), std::stof(ay)}) || !Safe(game_->engine(), {std::stof(bx), std::stof(by)})) return Wait();
    ++figures_.swipes;
    return Run("drag " + ax + " " + ay + " " + bx + " " + by + " " + Number(seconds));
}

std::string Monkey::TapAnywhere() {
    std::uniform_real_distribution<double> u(0, 1);
    const std::string x = Number(720 * u(random_)), y = Number(1280 * u(random_));
    if (!Safe(game_->engine(), {std::stof(x), std::stof(y)})) return Wait();
    ++figures_.taps;
    return Run("drag " + x + " " + y + " " + x + " " + y + " 0");
}

std::string Monkey::AdMove() {
    ++figures_.adCommands;
    std::uniform_int_distribution<int> pick(0, 99);
    if (game_->game->ads().OnScreen() && pick(random_) < 70) {
        static const char* ends[] = {"finish", "finish", "skip", "fail"};
        return Run(std::string("ad ") + ends[pick(random_) % 4]);
    }
    static const char* primary[] = {"rewarded", "interstitial", "banner"};
    static const char* secondary[] = {"rewardedVideo", "video", "display"};
    static const char* fills[] = {"ready", "empty", "fail", "auto"};
    const bool first = pick(random_) < 50;
    const std::string format = first ? primary[pick(random_) % 3] : secondary[pick(random_) % 3];
    return Run(std::string("ad ") + (first ? "primary " : "secondary ") + format + " " + fills[pick(random_) % 4]);
}

std::string Monkey::Wait() {
    // From one frame to two seconds, most of them short: the moments inside an animation.
    std::uniform_real_distribution<double> u(0, 1);
    ++figures_.waits;
    return Run("wait " + Number(std::exp(std::log(1.0 / 60) + (std::log(2.0) - std::log(1.0 / 60)) * u(random_))));
}

std::string Monkey::Settle() {
    // Everything that keeps the game busy on purpose is let go, and the game is given time to
    // come to rest: ads that retry without a network, an ad on screen, a steered failure.
    if (std::string p = Run("network on"); !p.empty()) return p;
    for (const char* f : {"rewarded", "interstitial", "banner"})
        if (std::string p = Run(std::string("ad primary ") + f + " auto"); !p.empty()) return p;
    for (const char* f : {"rewardedVideo", "video", "display"})
        if (std::string p = Run(std::string("ad secondary ") + f + " auto"); !p.empty()) return p;
    for (int i = 0; i < 120 && !AtRest(*game_); ++i) {
        if (game_->game->ads().OnScreen()) {
            if (std::string p = Run("ad finish"); !p.empty()) return p;
            continue;
        }
        if (std::string p = Run("wait 1"); !p.empty()) return p;
    }
    return {};
}

std::string Monkey::OpenDeveloperPanel() {
    // Five taps on the version label and three on the title: a monkey would never find it.
    for (int i = 0; i < 5; ++i)
        if (std::string p = TapBound("Cheat_Controller.CheatSecurity"); !p.empty()) return p;
    for (int i = 0; i < 3; ++i)
        if (std::string p = TapBound("Cheat_Controller.Cheat"); !p.empty()) return p;
    return {};
}

std::string Monkey::TapBound(const std::string& handler) {
    bool shown = false;
    Walk(game_->engine().Root(), [&](Node& n) {
        if (shown || !n.button || !n.ActiveInHierarchy()) return;
        for (const auto& b : n.button->onClick)
            if (b.target + "." + b.method == handler) shown = true;
    });
    if (!shown) return {};
    ++figures_.taps;
    return Run("press " + handler);
}

std::string Replay(const std::vector<std::string>& script, const std::string& dir, const std::string& frames) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((dir + "/monkey.db" + suffix).c_str());
    Monkey m(0, dir, {}, frames);
    if (!m.Game().game) return "the game did not start: " + m.Game().error;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i].empty() || script[i][0] == '#') continue;
        if (std::string p = m.Feed(script[i]); !p.empty()) return "line " + std::to_string(i + 1) + ": " + p;
    }
    return {};
}

std::vector<std::string> Shrink(std::vector<std::string> script, const std::string& dir, int budgetRuns, const std::string& frames) {
    // Delta debugging by halves, then by single lines, for as many replays as the budget allows.
    // A shorter script counts only if it breaks the same rule, not merely any rule.
    auto rule = [](const std::string& failure) {
        const auto colon = failure.find(": ");
        return colon == std::string::npos ? failure : failure.substr(colon + 2);
    };
    const std::string wanted = rule(Replay(script, dir, frames));
    if (wanted.empty()) return script;
    std::size_t chunk = script.size() / 2;
    while (chunk >= 1 && budgetRuns > 0) {
        bool removed = false;
        for (std::size_t start = 0; start < script.size() && budgetRuns > 0;) {
            std::vector<std::string> trial(script.begin(), script.begin() + start);
            trial.insert(trial.end(), script.begin() + std::min(script.size(), start + chunk), script.end());
            --budgetRuns;
            if (rule(Replay(trial, dir, frames)) == wanted) {
                script = std::move(trial);
                removed = true;
            } else {
                start += chunk;
            }
        }
        if (!removed) chunk /= 2;
    }
    return script;
}

}  // namespace reliability
