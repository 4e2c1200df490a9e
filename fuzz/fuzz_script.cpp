// The headless driver's command parser on any text, one line at a time, against the running
// game: a line is carried out or refused with a message; nothing it says brings the game down.
// Lines that would write files (dump to a path, screenshot) are left out, and waits are capped
// so that an input spends its time on parsing rather than on frames.
#include <SDL_ttf.h>

#include <sstream>

#include "core/scripted_platform.h"
#include "fuzz_support.h"
#include "game.h"
#include "platform/headless_driver.h"

namespace {

struct Running {
    ScriptedPlatform platform;
    std::unique_ptr<Game> game;
    std::ostringstream out;
    std::unique_ptr<HeadlessDriver> driver;
    int inputs = 0;
};

// A fresh game now and then, and after a quit: one game per input would leave the fuzzer
// waiting on scene loads instead of parsing lines.
Running& Current() {
    static std::unique_ptr<Running> r;
    if (!r || r->driver->Quit() || r->inputs >= 200) {
        static const SceneTypes types = [] {
            SceneTypes t;
            RegisterGameTypes(t);
            if (!TTF_WasInit()) TTF_Init();
            return t;
        }();
        r.reset();
        r = std::make_unique<Running>();
        GameOptions options;
        options.assets = fuzz::Assets();
        options.store = ":memory:";
        std::string error;
        r->game = Game::Start(options, types, r->platform.Facades(), error);
        if (!r->game) {
            std::fprintf(stderr, "fuzz_script: the game does not start: %s\n", error.c_str());
            std::abort();
        }
        r->driver = std::make_unique<HeadlessDriver>(r->game->engine(), &r->platform, r->out);
    }
    ++r->inputs;
    return *r;
}

bool Allowed(const std::string& line) {
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    if (w.empty()) return true;
    if (w[0] == "screenshot") return false;
    if (w[0] == "dump") return w.size() == 2 && w[1] == "-";
    // Numbers as the driver reads them; anything that is not a number it refuses by itself.
    auto big = [](const std::string& s) {
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        return end != s.c_str() && (v > 0.5 || v < -1e5);
    };
    if (w[0] == "wait" && w.size() == 2 && big(w[1])) return false;
    if (w[0] == "drag" && w.size() == 6 && big(w[5])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Running& r = Current();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    int lines = 0;
    for (std::string line; std::getline(in, line) && lines < 32 && !r.driver->Quit(); ++lines) {
        if (!Allowed(line)) continue;
        const std::string problem = r.driver->Execute(line);
        (void)problem;
    }
    r.out.str({});
    return 0;
}
