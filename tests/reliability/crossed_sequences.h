// What players do while the screen is still changing, written once: the sequences that the
// headless tests replay on exact and jittered frames, and the window tests replay with real
// input in the game's window. Each is a list of the headless driver's lines and a few more:
//   answer [to N|from N] [keys]   type the answer of the level on screen (see AnswerLines)
//   end ad                        the ad on screen, if one is, runs to its end
//   expect RULE                   what must hold here however the input fell against the
//                                 movements it crossed (see CheckExpectation)
//   look                          a place where a test looks at the game (the window goes on)
//   rest                          everything comes to rest, and every rule of rest must hold
#pragma once

#include <map>
#include <string>
#include <vector>

#include "reliability/invariants.h"

class Game;
struct Levels;

namespace reliability {

struct CrossedSequence {
    std::string group;                  // the behaviour it exercises, a test name
    std::string name;                   // this way of reaching it; empty when a group has one
    std::map<std::string, int> stored;  // what the store holds when the game starts
    std::vector<std::string> steps;
    InvariantContext context;

    std::string TestName() const { return name.empty() ? group : group + "_" + name; }
};

// Every sequence, grouped by behaviour in the order a player meets them.
const std::vector<CrossedSequence>& CrossedSequences();
// The sequences of one group, in order; none for a group that does not exist.
std::vector<const CrossedSequence*> SequencesOf(const std::string& group);

// The driver's lines for an "answer" step on `level`: "answer" types the whole answer, "answer to
// N" its characters before N, "answer from N" those from N on (a negative N counts from the end).
// Each letter is tapped on a key of the board that no earlier letter of the answer took, or with
// "keys" typed on the computer's keyboard. Empty, with `error` set, for a step that is not one.
std::vector<std::string> AnswerLines(const Levels& level, const std::string& step, std::string& error);

// The broken rule of an "expect" step, as one line each; empty when it holds. The rules:
//   unfinished P L                                 level P L is not completed
//   unfinished P L while an ad shows               the same, if an ad is on screen
//   no hint on a level left unfinished             no hint flag for an unfinished level other
//                                                  than the one on screen
//   one level on from P L once it is completed     if level P L is completed, the next one is on screen
//   the board shows the level on screen           every rule of CheckBoard
//   sound on while the settings window is closed
// A step that names no rule gives one line that says so.
std::vector<std::string> CheckExpectation(Game& game, const std::string& step);

}  // namespace reliability
