// A seeded random player. Every move it makes is a line of the headless driver, kept in order,
// so any run it fails can be replayed by `picquiz --headless --script` or by Replay below.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "reliability/invariants.h"
#include "support/test_support.h"

namespace reliability {

struct MonkeyFigures {
    long steps = 0;
    long completions = 0;      // levels completed during the run
    long packs = 0;            // packs completed during the run
    long restChecks = 0;       // times the game came to rest and the rest rules were checked
    long taps = 0, swipes = 0, waits = 0, adCommands = 0;
};

class Monkey {
public:
    // A game on a store file in `dir`, played from an empty store, or from one filled with
    // `stored` first (then the rules of a game-written store are not asked of it). `frames` is
    // the driver's frame mode: "exact", or "jitter:SEED" for frames of random length.
    Monkey(std::uint64_t seed, const std::string& dir, const std::map<std::string, int>& stored = {}, const std::string& frames = "exact");

    // Plays up to `steps` moves; returns the first broken rule (empty when none broke).
    std::string Play(long steps);

    const std::vector<std::string>& Script() const { return script_; }
    const MonkeyFigures& Figures() const { return figures_; }
    TestGame& Game() { return *game_; }
    // Carries out one recorded line with every check after it, as a replay does.
    std::string Feed(const std::string& line) { return Run(line); }
    // The script that reproduces the run so far, with the options the run used as a comment.
    std::string ReproScript() const;

private:
    std::string Step();
    std::string Run(const std::string& line);      // carries out and records one line
    std::string TapButton(bool twoFingers);
    std::string TypeNextLetter();
    std::string Swipe();
    std::string TapAnywhere();
    std::string AdMove();
    std::string Wait();
    std::string Settle();
    std::string OpenDeveloperPanel();
    std::string TapBound(const std::string& handler);   // presses the shown button bound to it
    std::string Check();

    std::mt19937_64 random_;
    std::uint64_t seed_;
    std::string frames_;
    std::string store_;
    std::unique_ptr<TestGame> game_;
    std::vector<std::string> script_;
    InvariantContext context_;
    MonkeyFigures figures_;
};

// Plays a recorded script on a fresh game with the monkey's checks after every line, on the
// frames the run had; returns the first broken rule with its line number, or empty.
std::string Replay(const std::vector<std::string>& script, const std::string& dir, const std::string& frames = "exact");

// Removes lines from a failing script while it still fails, to hand a short case to a person.
std::vector<std::string> Shrink(std::vector<std::string> script, const std::string& dir, int budgetRuns, const std::string& frames = "exact");

}  // namespace reliability
