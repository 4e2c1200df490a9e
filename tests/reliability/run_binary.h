// The headless game as a child process: its arguments, a script, a time limit, and what it said.
// Bad-data cases run the real binary so that a crash, a sanitizer report or a hang is seen as
// such instead of taking the test process with it.
#pragma once

#include <string>
#include <vector>

class TempDir;

namespace reliability {

// The built assets under `dir`/assets with every entry linked, except the path to `copied`
// (under the assets folder), which is copied so that it can be spoilt without touching the build.
std::string MirrorAssets(const TempDir& dir, const std::string& copied);

struct BinaryRun {
    int status = -1;          // the exit status, or -1
    int signal = 0;           // the signal that ended it, or 0
    bool timedOut = false;    // killed at the time limit
    std::string out, err;     // standard output and error
    int Lines() const;        // lines on standard error
};

// Runs `picquiz --headless --script FILE ARGS...` with `script` in FILE, killing it after
// `seconds`; the assets are the built ones unless ARGS names others.
BinaryRun RunHeadless(const std::vector<std::string>& args, const std::string& script, double seconds = 90);

}  // namespace reliability
