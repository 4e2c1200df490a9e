// What must hold after any input at all: the board's counts, a store that agrees with itself
// and with the controllers, every shown counter matching the one held, and a screen that comes
// back to rest with taps accepted. Shared by the monkey, the regressions and the crash test, and
// by the window tests, which ask them of the game that runs in the window.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace reliability {

struct InvariantContext {
    // The developer panel opened every level, so "Unlock" keys no longer follow completions.
    bool allUnlocked = false;
    // The run began from an empty store, so the key points count every completion of the run.
    bool freshStore = true;
    // The store is the game's own. A store filled from outside (bad data) keeps whatever it was
    // given, so only the rules of the screen are checked against it.
    bool gameWrittenStore = true;
};

// The rules of the stored progress alone, for any store the game wrote (also one read back
// after a crash). Returns every broken rule, one line each.
std::vector<std::string> CheckStore(const std::map<std::string, int>& store, const InvariantContext& context);

// Everything that holds after every step of play.
std::vector<std::string> CheckAlways(Game& game, const InvariantContext& context);
inline std::vector<std::string> CheckAlways(TestGame& t, const InvariantContext& context) { return CheckAlways(*t.game, context); }

// What holds once nothing moves or waits any more: taps accepted and one panel in front.
std::vector<std::string> CheckAtRest(Game& game, const InvariantContext& context);
inline std::vector<std::string> CheckAtRest(TestGame& t, const InvariantContext& context) { return CheckAtRest(*t.game, context); }

// The board shows the current level: its picture, as many slots as its answer has characters,
// each inside the screen and showing what it holds (the answer itself on a completed level), and
// on an unfinished level its own keys.
std::vector<std::string> CheckBoard(Game& game);
inline std::vector<std::string> CheckBoard(TestGame& t) { return CheckBoard(*t.game); }

// The screen makes sense to a player: no dimmer without the window it dims for, one panel under
// the highlighted button, no popup left open that cannot be closed, no close allowed without one.
std::vector<std::string> CheckScreen(Game& game);
inline std::vector<std::string> CheckScreen(TestGame& t) { return CheckScreen(*t.game); }

// The game has nothing left to do: no tween, scroll, per-frame hook or waiting sequence.
bool AtRest(Game& game);
inline bool AtRest(TestGame& t) { return AtRest(*t.game); }

}  // namespace reliability
