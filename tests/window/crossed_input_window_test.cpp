// The crossed-input sequences (tests/reliability/crossed_sequences.cpp) replayed in the game's
// real window: the window's own loop and frame times, and real clicks and keys sent through the
// X server (XTEST), which SDL hands to the game as it hands on a player's. The game runs in this
// process, so that at each rest of a sequence the same rules as the headless cases can be asked
// of it: the screen makes sense (one panel, no dimmer without its window, a closable popup), the
// board shows the current level, and the store agrees with itself and with the game; once the
// window has closed, the store file holds what the game held.
//
// A wait of a sequence runs on the window's game clock from the moment the input before it was
// handled, so a tap meant to land inside a movement is sent once the movement has begun. Where
// it really lands depends on the machine; nothing here depends on it: only the end is judged.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "core/input.h"
#include "core/settings_store.h"
#include "gameplay/gameplay_controller.h"
#include "platform/window_backend.h"
#include "reliability/crossed_sequences.h"
#include "reliability/invariants.h"
#include "support/test_support.h"
#include "window/x_server.h"

namespace fs = std::filesystem;
using reliability::CrossedSequence;

// D-Bus, which SDL opens for the desktop's services, keeps a buffer of its connection until the
// process ends; the leak check stays on for everything else the window runs (read when built
// with the address sanitizer, unused otherwise).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using Clock = std::chrono::steady_clock;

// What the window's loop saw at the end of one pass.
struct Pass {
    long number = 0;        // passes so far
    long handled = 0;       // clicks and keys handed to the game so far (downs and ups)
    double now = 0;         // the game clock
    bool atRest = false;    // nothing moves or waits, no ad on screen
};

// The test's side of the window's loop. The game may be touched only on the loop's thread, so
// what the test asks of it (where a node is, the answer on screen, the rules) runs as a task at
// the end of a pass; the loop is woken for it by an event of no meaning to the game.
class LoopProbe {
public:
    using Task = std::function<void(Game&, const Viewport&)>;

    // The loop's hook: counts input from the first pass on, runs the waiting tasks, records the pass.
    bool AfterPass(Game& game, const Viewport& view) {
        if (!watching_) {
            SDL_AddEventWatch(&LoopProbe::Watch, this);
            watching_ = true;
        }
        std::unique_lock lock(m_);
        while (!tasks_.empty()) {
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task(game, view);
            lock.lock();
        }
        last_ = {last_.number + 1, seen_.load(), game.engine().Now(), reliability::AtRest(game)};
        if (stop_) {
            SDL_DelEventWatch(&LoopProbe::Watch, this);
            watching_ = false;
            ended_ = true;
        }
        changed_.notify_all();
        return !stop_;
    }
    // Runs `f` on the loop's thread and returns its result; none when the loop ended first or
    // did not come round within `seconds`.
    template <class R> std::optional<R> OnLoop(std::function<R(Game&, const Viewport&)> f, double seconds = 20) {
        auto result = std::make_shared<std::optional<R>>();
        auto done = std::make_shared<bool>(false);
        {
            std::lock_guard lock(m_);
            if (ended_) return std::nullopt;
            tasks_.push_back([=, this](Game& g, const Viewport& v) {
                *result = f(g, v);
                std::lock_guard inner(m_);
                *done = true;
            });
        }
        Wake();
        std::unique_lock lock(m_);
        changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return *done || ended_; });
        return *done ? *result : std::nullopt;
    }
    // Waits for a pass that `until` accepts (the last one may), waking the loop each `poll`
    // seconds so that it passes even while it sleeps; none after `seconds` or once the loop ended.
    std::optional<Pass> WaitFor(const std::function<bool(const Pass&)>& until, double seconds, double poll = 0.25) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        std::unique_lock lock(m_);
        while (!until(last_)) {
            if (ended_ || Clock::now() >= end) return std::nullopt;
            changed_.wait_for(lock, std::chrono::duration<double>(poll));
            if (!until(last_) && !ended_) {
                lock.unlock();
                Wake();
                lock.lock();
            }
        }
        return last_;
    }
    Pass Last() {
        std::lock_guard lock(m_);
        return last_;
    }
    // The loop ends at its next pass.
    void Stop() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        Wake();
    }
    // The window has closed (also when it ended by itself, or never opened).
    void Closed() {
        std::lock_guard lock(m_);
        ended_ = closed_ = true;
        changed_.notify_all();
    }
    // Waits up to `seconds` for the window to close.
    bool WaitClosed(double seconds) {
        std::unique_lock lock(m_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return closed_; });
    }

private:
    // Runs on whichever thread queues an event: SDL's for the X server's input.
    static int Watch(void* self, SDL_Event* e) {
        if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP || e->type == SDL_KEYDOWN || e->type == SDL_KEYUP)
            ++static_cast<LoopProbe*>(self)->seen_;
        return 1;
    }
    // Only between the first pass and the last: before it SDL may still be starting, after it be gone.
    void Wake() {
        std::lock_guard lock(m_);
        if (ended_ || last_.number == 0) return;
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    }

    std::mutex m_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    Pass last_;
    bool stop_ = false, ended_ = false, closed_ = false, watching_ = false;
    std::atomic<long> seen_{0};
};

// An X request that fails (the focus given to a window not yet shown) must not end the test
// process, as Xlib's own handler would; what the test needs shows up in its checks anyway.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A point in the window, in its pixels from the top left.
struct Point {
    int x = 0, y = 0;
};

// Plays one sequence in the window, from the test's own thread, and gathers what broke.
class WindowPlayer {
public:
    WindowPlayer(LoopProbe& probe, Display* x, const fs::path& dir) : probe_(probe), x_(x), dir_(dir) {}

    void Play(const CrossedSequence& s) {
        // The first pass: the window shows its first frame, and the sequence's clock starts.
        const auto first = probe_.WaitFor([](const Pass& p) { return p.number > 0; }, 120);
        if (!first) return Broke("the window never drew its first frame");
        for (int i = 0; i < 250 && !w_; ++i) {
            w_ = FindByName(x_, DefaultRootWindow(x_), "Picture Quiz");
            if (!w_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!w_) return Broke("no window called \"Picture Quiz\" on the X server");
        // No window manager runs: the keys go where the focus is put.
        XSetInputFocus(x_, w_, RevertToParent, CurrentTime);
        XSync(x_, False);
        mark_ = first->now;
        for (std::size_t i = 0; i < s.steps.size() && ok_; ++i) {
            where_ = "step " + std::to_string(i + 1) + " \"" + s.steps[i] + "\"";
            Step(s.steps[i], s.context);
        }
    }
    const std::vector<std::string>& Broken() const { return broken_; }
    bool Finished() const { return ok_; }   // every step was played
    // What the game's store held at the last rest.
    const std::map<std::string, int>& StoreAtRest() const { return store_; }

private:
    void Broke(const std::string& what, bool fatal = true) {
        broken_.push_back(where_ + ": " + what);
        if (fatal) ok_ = false;
    }

    void Step(const std::string& step, const reliability::InvariantContext& context) {
        std::istringstream in(step);
        std::vector<std::string> w;
        for (std::string s; in >> s;) w.push_back(s);
        if (w.empty() || step == "look") return;   // a place for the headless tests to look
        if (step == "rest") return Rest(context);
        if (step == "end ad") return Ad("finish", /*ifShown=*/true);
        if (w[0] == "expect") {
            const auto broken = probe_.OnLoop<std::vector<std::string>>([&](Game& g, const Viewport&) { return reliability::CheckExpectation(g, step); });
            if (!broken) return Broke("the window's loop did not come round");
            for (const auto& b : *broken) Broke(b, false);
            return;
        }
        if (w[0] == "answer") {
            const auto lines = probe_.OnLoop<std::pair<std::vector<std::string>, std::string>>([&](Game& g, const Viewport&) {
                std::string error;
                auto lines = reliability::AnswerLines(g.engine().Get<Gameplay_Controller>()->CurrentLevel(), step, error);
                return std::make_pair(lines, error);
            });
            if (!lines) return Broke("the window's loop did not come round");
            if (!lines->second.empty()) return Broke(lines->second);
            for (const auto& line : lines->first)
                if (ok_) Step(line, context);
            return;
        }
        if (w[0] == "wait" && w.size() == 2) return Wait(std::stod(w[1]));
        if (w[0] == "tap") return Tap(step.substr(step.find_first_not_of(" \t", step.find("tap") + 3)));
        if (w[0] == "key" && w.size() == 2) return Key(w[1]);
        if (w[0] == "drag" && (w.size() == 5 || w.size() == 6))
            return Drag(std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4]), w.size() == 6 ? std::stod(w[5]) : 0.1);
        if (w[0] == "ad" && w.size() == 2) return Ad(w[1], false);
        if (w[0] == "ad" && w.size() == 4) return Steer(w[1], w[2], w[3]);
        Broke("the window test cannot play this step");
    }

    // The game clock moves on by `seconds` from where the sequence stands.
    void Wait(double seconds) {
        mark_ += seconds;
        const double target = mark_;
        std::optional<Pass> at = probe_.Last();
        while (at && at->now < target) {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::max(target - at->now, 0.001)));
            const long after = at->number;
            at = probe_.WaitFor([&](const Pass& p) { return p.number > after; }, 20, 0.01);
        }
        if (!at) Broke("the window's loop stopped");
    }

    // Waits until the window has handed the game everything sent so far; the sequence's clock
    // then stands at that pass.
    void Handled() {
        XFlush(x_);
        const long sent = sent_;
        const auto at = probe_.WaitFor([&](const Pass& p) { return p.handled >= sent; }, 20);
        if (!at) return Broke("the window did not receive the input (" + std::to_string(probe_.Last().handled) + " of " + std::to_string(sent) + ")");
        mark_ = at->now;
    }

    // The mouse at a point of the window, in the window's own pixels.
    void MoveTo(Point p) {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(x_, w_, DefaultRootWindow(x_), p.x, p.y, &rx, &ry, &child);
        XTestFakeMotionEvent(x_, -1, rx, ry, CurrentTime);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(x_, 1, down ? True : False, CurrentTime);
        ++sent_;
    }
    // Output pixels of the canvas's view to the window's pixels (the same unless the window is
    // drawn at a higher density).
    Point InWindow(const Viewport& v, float px, float py) {
        XWindowAttributes a;
        XGetWindowAttributes(x_, w_, &a);
        return {static_cast<int>(std::lround(px * a.width / std::max(v.outputWidth, 1))),
                static_cast<int>(std::lround(py * a.height / std::max(v.outputHeight, 1)))};
    }

    bool Inside(Point p) {
        XWindowAttributes a;
        XGetWindowAttributes(x_, w_, &a);
        return p.x >= 0 && p.y >= 0 && p.x < a.width && p.y < a.height;
    }

    // A click at the centre of the node, where it is now; whatever covers it gets it.
    void Tap(const std::string& path) {
        struct Spot {
            bool found = false;
            float x = 0, y = 0;     // output pixels from the top left
            Viewport view;
        };
        const auto spot = probe_.OnLoop<Spot>([&](Game& g, const Viewport& v) {
            const Node* n = g.engine().Find(path);
            if (!n) return Spot{};
            const Rect r = Input::ScreenRect(*n);
            return Spot{true, v.ToPixelX(r.left + r.width / 2), v.ToPixelY(r.bottom + r.height / 2), v};
        });
        if (!spot) return Broke("the window's loop did not come round");
        if (!spot->found) return Broke("no scene object \"" + path + "\"");
        const Point at = InWindow(spot->view, spot->x, spot->y);
        MoveTo(at);
        if (!Inside(at)) {
            // A node that has slid out of the window (a key of the panel that the bar slides
            // away): the click lands beside the window, where the game cannot see it.
            XTestFakeButtonEvent(x_, 1, True, CurrentTime);
            XTestFakeButtonEvent(x_, 1, False, CurrentTime);
            XSync(x_, False);
            return;
        }
        Button(true);
        Button(false);
        Handled();
    }

    // A finger put down at screen pixel (x1, y1), moved for `seconds` and lifted at (x2, y2);
    // origin bottom left, y up, as the driver's drags.
    void Drag(double x1, double y1, double x2, double y2, double seconds) {
        const auto view = probe_.OnLoop<Viewport>([](Game&, const Viewport& v) { return v; });
        if (!view) return Broke("the window's loop did not come round");
        auto at = [&](double t) {
            return InWindow(*view, static_cast<float>(x1 + (x2 - x1) * t), static_cast<float>(view->outputHeight - (y1 + (y2 - y1) * t)));
        };
        MoveTo(at(0));
        Button(true);
        XFlush(x_);
        const int steps = std::max(1, static_cast<int>(std::ceil(seconds / 0.01)));
        for (int i = 1; i <= steps; ++i) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds / steps));
            MoveTo(at(double(i) / steps));
            XFlush(x_);
        }
        Button(false);
        Handled();
    }

    // A key of the computer's keyboard, pressed and let go.
    void Key(const std::string& name) {
        std::string sym = name == "Backspace" ? "BackSpace" : name;
        if (sym.size() == 1) sym[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(sym[0])));
        const KeySym keysym = XStringToKeysym(sym.c_str());
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(x_, keysym);
        if (!code) return Broke("no key " + name + " on the X server's keyboard");
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        sent_ += 2;
        Handled();
    }

    // The simulated ad networks are steered as the headless driver steers them: they are the
    // stand-ins for networks that no test can reach, not a part of what the player does.
    void Steer(const std::string& network, const std::string& format, const std::string& outcome) {
        const auto problem = probe_.OnLoop<std::string>([&](Game& g, const Viewport&) { return g.ads().Steer(network, format, outcome); });
        if (!problem) return Broke("the window's loop did not come round");
        if (!problem->empty()) Broke(*problem);
    }
    void Ad(const std::string& how, bool ifShown) {
        const auto problem = probe_.OnLoop<std::string>([&](Game& g, const Viewport&) {
            return ifShown && !g.ads().OnScreen() ? std::string() : g.ads().EndShownAd(how);
        });
        if (!problem) return Broke("the window's loop did not come round");
        if (!problem->empty()) Broke(*problem);
        mark_ = probe_.Last().now;
    }

    // Everything comes to rest, and then every rule of rest holds for the game in the window.
    void Rest(const reliability::InvariantContext& context) {
        const auto at = probe_.WaitFor([](const Pass& p) { return p.atRest; }, 30);
        if (!at) return Broke("the window did not come to rest within 30 seconds");
        const auto broken = probe_.OnLoop<std::vector<std::string>>([&](Game& g, const Viewport&) {
            std::vector<std::string> all;
            if (!reliability::AtRest(g)) all.push_back("the game started moving again by itself");
            for (auto& b : reliability::CheckAlways(g, context)) all.push_back(b);
            for (auto& b : reliability::CheckAtRest(g, context)) all.push_back(b);
            store_ = g.engine().Store().All();
            return all;
        });
        if (!broken) return Broke("the window's loop did not come round");
        for (const auto& b : *broken) Broke(b, false);
        mark_ = probe_.Last().now;
        // What the player sees at this rest, kept beside the test's other files.
        SavePng(Grab(x_, w_), (dir_ / ("rest-" + std::to_string(++rests_) + ".png")).string());
    }

    LoopProbe& probe_;
    Display* x_;
    fs::path dir_;
    Window w_ = 0;
    long sent_ = 0;
    double mark_ = 0;           // the game time the sequence has reached
    bool ok_ = true;            // false once the sequence cannot go on
    int rests_ = 0;
    std::string where_ = "start";
    std::vector<std::string> broken_;
    std::map<std::string, int> store_;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// A sequence as the test's parameter, printed by its name.
struct Played {
    const CrossedSequence* sequence;
    friend void PrintTo(const Played& p, std::ostream* out) { *out << p.sequence->TestName(); }
};

class WindowCrossedInput : public ::testing::TestWithParam<Played> {};

TEST_P(WindowCrossedInput, EndsInASoundState) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh --test installs it)";
    const CrossedSequence& s = *GetParam().sequence;
    const fs::path dir = fs::temp_directory_path() / ("picquiz-crossed-" + s.TestName() + "-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // SDL's connection to the X server and this test's are used from two threads.
    XInitThreads();
    pid_t xvfb = 0;
    std::string display;
    Display* x = OpenFreeXServer("800x1400x24", dir, xvfb, display);
    ASSERT_NE(x, nullptr) << "the virtual X server did not start; see " << dir;
    XSetErrorHandler(IgnoreXError);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor)) << "the X server has no XTEST";
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    GameOptions options;
    options.assets = AssetsDir();
    options.store = (dir / "window.db").string();
    if (!s.stored.empty()) {
        SettingsStore before(options.store);
        for (const auto& [k, v] : s.stored) before.SetInt(k, v);
    }
    SceneTypes types;
    RegisterGameTypes(types);
    LoopProbe probe;
    const WindowOptions window{.language = "en",
                               .network = "on",
                               .width = 720,
                               .height = 1280,
                               .afterPass = [&](Game& g, const Viewport& v) { return probe.AfterPass(g, v); }};

    WindowPlayer player(probe, x, dir);
    std::thread play([&] {
        player.Play(s);
        probe.Stop();
        // A game stuck inside a frame never gets back to the loop's end; the test says so
        // rather than wait for the test runner's time limit.
        if (!probe.WaitClosed(60)) {
            std::fprintf(stderr, "the window's loop did not end within a minute of being asked: the game hangs\n%s",
                         Joined(player.Broken()).c_str());
            std::_Exit(3);
        }
    });
    // The window's loop runs here, on the thread that started SDL's video, as in the game.
    const int status = RunWindow(options, types, window);
    probe.Closed();
    play.join();
    XCloseDisplay(x);
    kill(xvfb, SIGTERM);
    int ignored = 0;
    WaitExit(xvfb, 5, &ignored);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(Joined(player.Broken()), "") << "the window's pictures at each rest are in " << dir;
    // Closed, the window leaves the store as the game last held it.
    SettingsStore after(options.store);
    EXPECT_EQ(Joined(reliability::CheckStore(after.All(), s.context)), "");
    if (player.Finished()) {
        EXPECT_EQ(after.All(), player.StoreAtRest()) << "the store file differs from what the game held at its last rest";
    }
    if (!HasFailure() && !std::getenv("PICQUIZ_KEEP_SCREENSHOTS")) fs::remove_all(dir);
}

std::vector<Played> All() {
    std::vector<Played> all;
    for (const CrossedSequence& s : reliability::CrossedSequences()) all.push_back({&s});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Sequences, WindowCrossedInput, ::testing::ValuesIn(All()),
                         [](const ::testing::TestParamInfo<Played>& info) { return info.param.sequence->TestName(); });

}  // namespace
