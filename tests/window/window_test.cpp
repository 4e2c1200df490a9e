// The game in a real window on a virtual X server: what the X server shows matches the headless
// screenshot of the same moment, the window costs no processor time while nothing moves, its
// movements are drawn at the display's rate while nothing else is drawn, every screen of the
// table looks as the headless driver draws it, a quit signal ends it cleanly, and real mouse
// input that crosses a running change is refused.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "window/x_server.h"

namespace fs = std::filesystem;

namespace {

long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

Pixels FromPng(const std::string& file) {
    Pixels p;
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) return p;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(raw);
    p.w = s->w;
    p.h = s->h;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w * 3; ++x) p.rgb.push_back(static_cast<const unsigned char*>(s->pixels)[y * s->pitch + x]);
    SDL_FreeSurface(s);
    return p;
}

// How far two frames of the same moment are apart: the mean difference of a channel, and the
// share of channels that differ by more than 48. The accelerated renderer filters scaled sprites
// a little differently from the software one, so frames agree to within a small difference.
struct Difference {
    double mean = 255, far = 1;
};

Difference Compare(const Pixels& a, const Pixels& b) {
    Difference d;
    if (a.w != b.w || a.h != b.h || a.rgb.empty()) return d;
    double total = 0;
    long far = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const int v = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        total += v;
        far += v > 48;
    }
    d.mean = total / a.rgb.size();
    d.far = double(far) / a.rgb.size();
    return d;
}

// A headless run of `script` whose last line is a screenshot to `shot`; the frame it saved.
Pixels Headless(const fs::path& dir, const std::string& script, const std::string& shot) {
    {
        std::ofstream out(dir / "shot.txt");
        out << script << "screenshot " << shot << "\n";
    }
    int status = 0;
    const pid_t headless = Spawn({PICQUIZ_BINARY, "--headless", "--script", (dir / "shot.txt").string(), "--store",
                                  (dir / "headless.db").string(), "--system-language", "en", "--network", "on"},
                                 {}, (dir / "headless.log").string());
    if (!WaitExit(headless, 60, &status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return FromPng(shot);
}

// A virtual X server and the game in a window on it, on a store of its own.
struct WindowGame {
    fs::path dir;
    pid_t xvfb = 0, game = 0;
    Display* x = nullptr;
    Window w = 0;

    bool Start(const std::string& name) {
        dir = fs::temp_directory_path() / ("picquiz-window-" + name + "-" + std::to_string(getpid()));
        fs::create_directories(dir);
        const std::string display = ":" + std::to_string(70 + (getpid() + name.size()) % 200);
        x = OpenXServer(display, "800x1400x24", dir, xvfb);
        if (!x) return false;
        // The desktop's own libraries (D-Bus, Mesa) keep small allocations until the process
        // ends; the leak check belongs to the headless tests.
        const std::string env1 = "DISPLAY=" + display, env2 = "SDL_AUDIODRIVER=dummy", env3 = "ASAN_OPTIONS=detect_leaks=0";
        game = Spawn({PICQUIZ_BINARY, "--window", "720x1280", "--store", (dir / "window.db").string(), "--system-language", "en",
                      "--network", "on"},
                     {env1, env2, env3}, (dir / "window.log").string());
        for (int i = 0; i < 500 && !w; ++i) {
            w = FindByName(x, DefaultRootWindow(x), "Picture Quiz");
            if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return w != 0;
    }
    // Waits until two grabs a second apart agree and are not blank; returns the last.
    Pixels Settled() {
        auto blank = [](const Pixels& p) { return std::all_of(p.rgb.begin(), p.rgb.end(), [&](unsigned char c) { return c == p.rgb.front(); }); };
        Pixels shown = Grab(x, w);
        for (int tries = 0; tries < 30; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            Pixels again = Grab(x, w);
            const bool still = again.rgb == shown.rgb && !blank(again);
            shown = std::move(again);
            if (still) break;
        }
        return shown;
    }
    // The mouse at a point of the game's 720 x 1280 screen (origin bottom left, y up).
    void MoveTo(int gx, int gy) {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(x, w, DefaultRootWindow(x), gx, 1280 - gy, &rx, &ry, &child);
        XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
        XFlush(x);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
        XFlush(x);
    }
    void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    int Stop() {
        int status = -1;
        if (game) {
            kill(game, SIGTERM);
            if (!WaitExit(game, 5, &status)) status = -1;
        }
        if (x) XCloseDisplay(x);
        if (xvfb) {
            int ignored = 0;
            kill(xvfb, SIGTERM);
            WaitExit(xvfb, 5, &ignored);
        }
        game = xvfb = 0;
        x = nullptr;
        return status;
    }
    ~WindowGame() { Stop(); }
};

}  // namespace

// Real mouse input in the window: a swipe over the picture, and the show-answer hint clicked
// while the pictures still slide. The hint must be refused: the window ends on the next level,
// unsolved, as the headless game does after the swipe alone (it used to solve the level being
// left and carry the player two levels on).
TEST(Window, AHintClickedWhileThePicturesSlideIsRefused) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh --test installs it)";
    WindowGame g;
    ASSERT_TRUE(g.Start("slide")) << "no game window appeared";
    g.Settled();   // past the start-up animations and the hints' grant
    g.MoveTo(500, 940);
    g.Button(true);
    for (int step = 1; step <= 5; ++step) {
        g.Pause(10);
        g.MoveTo(500 - 50 * step, 940);
    }
    g.Button(false);
    g.Pause(40);       // the slide takes 0.27 s
    g.MoveTo(450, 450);
    g.Button(true);
    g.Button(false);
    const Pixels shown = g.Settled();
    SavePng(shown, (g.dir / "window.png").string());
    const int status = g.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const Pixels swiped = Headless(g.dir, "wait 2.5\ndrag 500 940 250 940 0.05\nwait 2\n", (g.dir / "swiped.png").string());
    const Pixels solved =
        Headless(g.dir, "wait 2.5\ntap Gameplay/PlayArea/Hint3\nwait 3\n", (g.dir / "solved-and-moved.png").string());
    ASSERT_FALSE(swiped.rgb.empty());
    const Difference same = Compare(shown, swiped), other = Compare(shown, solved);
    EXPECT_LT(same.mean, 2.0) << "the window does not show the next level, unsolved; see " << g.dir;
    EXPECT_LT(same.far, 0.01) << "see " << g.dir;
    EXPECT_GT(other.mean, same.mean) << "see " << g.dir;
    if (!HasFailure()) fs::remove_all(g.dir);
}

TEST(Window, XServerShowsWhatTheHeadlessScreenshotShowsAndIdlesForFree) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh --test installs it)";
    WindowGame g;
    ASSERT_TRUE(g.Start("screen")) << "no game window appeared";
    // Past the start-up animations (the hint grant settles by 1.1 s of game time) the screen
    // stands still; a loaded machine may take a while to get there, so wait until it does.
    g.Pause(2500);
    const Pixels shown = g.Settled();
    SavePng(shown, (g.dir / "window.png").string());

    const long before = CpuTicks(g.game);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long idle = CpuTicks(g.game) - before;
    const long hz = sysconf(_SC_CLK_TCK);
    EXPECT_LT(double(idle) / hz, 0.05) << "processor time over 5 idle seconds";

    const int status = g.Stop();
    EXPECT_NE(status, -1) << "the game did not end on a quit signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The same moment, headless.
    const Pixels expected = Headless(g.dir, "wait 2.5\n", (g.dir / "headless.png").string());
    ASSERT_EQ(expected.w, shown.w);
    ASSERT_EQ(expected.h, shown.h);
    const Difference d = Compare(shown, expected);
    EXPECT_LT(d.mean, 2.0) << "see " << g.dir;
    EXPECT_LT(d.far, 0.01) << "see " << g.dir;
    if (!HasFailure()) fs::remove_all(g.dir);
}

// Started where there is no display at all, the game says so and ends, instead of running on a
// driver that shows nothing.
TEST(Window, WithoutADisplayTheGameSaysSoAndEnds) {
    const fs::path dir = fs::temp_directory_path() / ("picquiz-nodisplay-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const pid_t game = Spawn({PICQUIZ_BINARY, "--store", (dir / "store.db").string()},
                             {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + dir.string(), "SDL_AUDIODRIVER=dummy",
                              "ASAN_OPTIONS=detect_leaks=0"},
                             (dir / "game.log").string());
    int status = 0;
    const bool ended = WaitExit(game, 20, &status);
    if (!ended) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    std::ifstream in(dir / "game.log");
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(ended) << "the game kept running without a display";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    fs::remove_all(dir);
}

namespace {

// Ends the processes a test started when it leaves early (a failed assertion), so that no game
// or X server outlives it; those that already ended are left alone.
struct Reaper {
    std::vector<pid_t> pids;
    ~Reaper() {
        for (pid_t p : pids) {
            int status = 0;
            if (waitpid(p, &status, WNOHANG) == 0) {
                kill(p, SIGKILL);
                waitpid(p, &status, 0);
            }
        }
    }
};

// The frame log's times (seconds since the game started), one for each frame presented.
std::vector<double> FrameTimes(const std::string& log) {
    std::ifstream in(log);
    std::vector<double> times;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag;
        unsigned long n = 0;
        double t = 0;
        if (words >> tag >> n >> t && tag == "frame") times.push_back(t);
    }
    return times;
}

// The longest gap between two frames presented while [from, to] runs (the frames just before
// and after it count as its ends), and how many fall inside it.
struct Pace {
    double longestGap = 1e9;
    int inside = 0;
};
Pace PaceOver(const std::vector<double>& t, double from, double to) {
    Pace p;
    std::size_t first = 0;
    while (first + 1 < t.size() && t[first + 1] <= from) ++first;
    std::size_t last = first;
    while (last + 1 < t.size() && t[last] < to) ++last;
    if (t.empty() || t[first] > from || t[last] < to) return p;   // the log does not cover it
    p.longestGap = 0;
    for (std::size_t i = first; i < last; ++i) p.longestGap = std::max(p.longestGap, t[i + 1] - t[i]);
    for (double x : t) p.inside += x > from && x < to;
    return p;
}

int Count(const std::vector<double>& t, double from, double to) {
    return static_cast<int>(std::count_if(t.begin(), t.end(), [&](double x) { return x > from && x < to; }));
}

}  // namespace

// The frame log of the window while the game moves on after a right answer (the 0.27 s slide to
// the next level, 0.9 s after the answer) and back to the grid after a pack (the 0.3 s slide,
// 0.7 s after its last answer): each movement is presented at the display's rate from its first
// frame to its last, and once everything stands still nothing is presented at all.
TEST(Window, MovementsAfterAnAnswerAreDrawnAtTheDisplaysRateAndStillnessDrawsNothing) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh --test installs it)";
    const fs::path dir = fs::temp_directory_path() / ("picquiz-pace-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string display = ":" + std::to_string(300 + getpid() % 200);
    pid_t xvfb = 0;
    Display* x = OpenXServer(display, "800x1000x24", dir, xvfb);
    Reaper reaper;
    reaper.pids.push_back(xvfb);
    ASSERT_NE(x, nullptr) << "the virtual X server did not start";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor)) << "the X server has no XTEST";
    // A small window: what is measured is when frames come, not how fast a large one is drawn.
    const std::string log = (dir / "frames.log").string();
    const pid_t game = Spawn({PICQUIZ_BINARY, "--window", "360x640", "--store", (dir / "pace.db").string(), "--system-language", "en",
                              "--network", "on"},
                             {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0", "PICQUIZ_FRAME_LOG=1"}, log);
    reaper.pids.push_back(game);
    Window w = 0;
    for (int i = 0; i < 500 && !w; ++i) {
        w = FindByName(x, DefaultRootWindow(x), "Picture Quiz");
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(w, 0u) << "no game window appeared";
    // Past the start-up grant: wait until two seconds pass with no frame.
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto t = FrameTimes(log);
        if (t.size() > 1 && Count(t, t.back() - 0.01, t.back() + 10) == 1) {
            const std::size_t before = t.size();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            if (FrameTimes(log).size() == before) break;
        }
    }
    XSetInputFocus(x, w, RevertToParent, CurrentTime);
    XSync(x, False);
    // Types a letter and returns the time of the frame that shows it.
    auto type = [&](char letter) {
        const std::size_t before = FrameTimes(log).size();
        const char name[2] = {letter, 0};
        const KeyCode code = XKeysymToKeycode(x, XStringToKeysym(name));
        XTestFakeKeyEvent(x, code, True, 0);
        XTestFakeKeyEvent(x, code, False, 0);
        XFlush(x);
        for (int i = 0; i < 300; ++i) {
            const auto t = FrameTimes(log);
            if (t.size() > before) return t[before];
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1.0;
    };
    // The first pack's answers, a letter at a time; each answer's last letter solves the level.
    std::vector<std::string> answers;
    const nlohmann::json catalogue = nlohmann::json::parse(std::ifstream(std::string(PICQUIZ_SOURCE_DIR) + "/assets/catalogue/levels.json"));
    for (const auto& level : catalogue[0]["levels"]) {
        std::string letters;
        for (char c : level["trueAnswer"].get<std::string>())
            if (c != ' ') letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        answers.push_back(letters);
    }
    ASSERT_EQ(answers.size(), 4u);
    std::vector<double> solved;
    for (const auto& answer : answers) {
        double at = 0;
        for (char c : answer) {
            at = type(c);
            ASSERT_GT(at, 0) << "no frame showed the letter " << c << " of " << answer;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        solved.push_back(at);
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    }
    const auto t = FrameTimes(log);
    kill(game, SIGTERM);
    int status = 0;
    EXPECT_TRUE(WaitExit(game, 5, &status));
    XCloseDisplay(x);
    kill(xvfb, SIGTERM);
    WaitExit(xvfb, 5, &status);

    // Xvfb reports no refresh rate, so the window paces itself at 60 frames a second.
    const double refresh = 1.0 / 60;
    // Some slack for a loaded machine: the key's frame may be a little late, and so may any.
    const double slack = 0.012;
    for (std::size_t level = 0; level < solved.size(); ++level) {
        const bool pack = level + 1 == solved.size();
        const double wait = pack ? 0.7 : 0.9, slide = pack ? 0.3 : 0.27;
        // From the movement's first frame, which may take long to draw (the grid's first frame
        // makes its cards' pictures), to its last.
        const auto first = std::lower_bound(t.begin(), t.end(), solved[level] + wait);
        ASSERT_NE(first, t.end()) << "level " << level << ": no frame after the movement began";
        const double from = *first + 0.001, to = solved[level] + wait + slide - 0.03;
        const Pace p = PaceOver(t, from, to);
        std::ostringstream seen;   // the frames around it, relative to the answer, for a failure's message
        for (double x : t)
            if (x > solved[level] - 0.1 && x < solved[level] + wait + slide + 2.5) seen << " " << x - solved[level];
        SCOPED_TRACE("frames after the answer at " + std::to_string(solved[level]) + ":" + seen.str());
        EXPECT_LE(p.longestGap, 2 * refresh + slack) << "level " << level << ": frames more than two refreshes apart while it slides";
        EXPECT_GE(p.inside, static_cast<int>((to - from) / refresh * 0.6)) << "level " << level;
        // Once the slide is over (and the ad that may follow a level has shown), everything stands
        // still until the next letter.
        const double still = solved[level] + wait + slide + 1.0;
        EXPECT_EQ(Count(t, still, still + 1.8), 0) << "level " << level << ": frames presented while nothing moves";
    }
    if (!HasFailure()) fs::remove_all(dir);
}

namespace {

// The mean difference of two pictures of the same size, per channel.
double MeanDifference(const Pixels& a, const Pixels& b) {
    double total = 0;
    for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) total += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return a.rgb.empty() ? 1e9 : total / a.rgb.size();
}

int BlackAtEdges(const Pixels& p) {
    int black = 0;
    auto at = [&](int x, int y) {
        const unsigned char* c = &p.rgb[(static_cast<std::size_t>(y) * p.w + x) * 3];
        black += c[0] == 0 && c[1] == 0 && c[2] == 0;
    };
    for (int x = 0; x < p.w; ++x) {
        at(x, 0);
        at(x, p.h - 1);
    }
    for (int y = 0; y < p.h; ++y) {
        at(0, y);
        at(p.w - 1, y);
    }
    return black;
}

// Grabs the window once two grabs a second apart agree: the frame has settled.
Pixels Settled(Display* x, Window w) {
    Pixels shown = Grab(x, w);
    for (int tries = 0; tries < 20; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        Pixels again = Grab(x, w);
        const bool still = again.rgb == shown.rgb;
        shown = std::move(again);
        if (still) break;
    }
    return shown;
}

}  // namespace

// The window on the table of screens: at each size it fills itself edge to edge and shows what
// the headless driver shows for a screen of that size (whose screenshots the screens test checks
// for safe buttons, finger sizes and seams): the play screen, the level grid and the settings,
// reached by clicking the bar's buttons where the headless dump says they are.
TEST(Window, EveryScreenOfTheTableLooksAsTheHeadlessDriverDrawsIt) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh --test installs it)";
    const fs::path dir = fs::temp_directory_path() / ("picquiz-screens-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string display = ":" + std::to_string(500 + getpid() % 200);
    pid_t xvfb = 0;
    Display* x = OpenXServer(display, "2100x3300x24", dir, xvfb);
    Reaper reaper;
    reaper.pids.push_back(xvfb);
    ASSERT_NE(x, nullptr) << "the virtual X server did not start";
    const std::pair<int, int> sizes[] = {{480, 800}, {720, 1280}, {1080, 1920}, {1080, 2400}, {1440, 3200}, {1536, 2048}, {2048, 1536}, {1600, 900}};
    const char* keep = std::getenv("PICQUIZ_KEEP_SCREENSHOTS");
    for (const auto& [sw, sh] : sizes) {
        const std::string size = std::to_string(sw) + "x" + std::to_string(sh);
        SCOPED_TRACE(size);
        // The headless driver's pictures of the three states, and where the bar's buttons are.
        const fs::path shots = dir / size;
        fs::create_directories(shots);
        {
            std::ofstream script(shots / "script.txt");
            script << "wait 2\nscreenshot " << (shots / "play.png").string() << "\ndump " << (shots / "dump.json").string()
                   << "\npress Decor_Controller.LevelsButton\nwait 1\nscreenshot " << (shots / "grid.png").string()
                   << "\npress Decor_Controller.SettingsButton\nwait 1\nscreenshot " << (shots / "settings.png").string() << "\n";
        }
        const pid_t headless = Spawn({PICQUIZ_BINARY, "--headless", "--screen", size, "--script", (shots / "script.txt").string(), "--store",
                                      (shots / "headless.db").string(), "--system-language", "en", "--network", "on"},
                                     {}, (shots / "headless.log").string());
        int status = 0;
        ASSERT_TRUE(WaitExit(headless, 120, &status));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const nlohmann::json nodes = nlohmann::json::parse(std::ifstream(shots / "dump.json"))["nodes"];

        const pid_t game = Spawn({PICQUIZ_BINARY, "--window", size, "--store", (shots / "window.db").string(), "--system-language", "en",
                                  "--network", "on"},
                                 {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}, (shots / "window.log").string());
        reaper.pids.push_back(game);
        Window w = 0;
        for (int i = 0; i < 500 && !w; ++i) {
            w = FindByName(x, DefaultRootWindow(x), "Picture Quiz");
            if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(w, 0u) << "no game window appeared";
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        int left = 0, top = 0;
        Window child;
        XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
        // A click at the centre of a node, from the dump's rectangle (pixels, y up).
        auto click = [&](const char* path) {
            const auto& r = nodes[path]["rect"];
            const int cx = left + static_cast<int>(r[0].get<double>() + r[2].get<double>() / 2);
            const int cy = top + sh - static_cast<int>(r[1].get<double>() + r[3].get<double>() / 2);
            XTestFakeMotionEvent(x, -1, cx, cy, 0);
            XTestFakeButtonEvent(x, 1, True, 0);
            XTestFakeButtonEvent(x, 1, False, 0);
            XFlush(x);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        };
        const struct {
            const char* state;
            const char* button;
        } states[] = {{"play", nullptr}, {"grid", "Bar/Levels Button"}, {"settings", "Bar/Settings Button"}};
        for (const auto& st : states) {
            SCOPED_TRACE(st.state);
            if (st.button) click(st.button);
            const Pixels shown = Settled(x, w);
            const Pixels expected = FromPng((shots / (std::string(st.state) + ".png")).string());
            if (keep) SavePng(shown, std::string(keep) + "/window_" + size + "_" + st.state + ".png");
            ASSERT_EQ(shown.w, sw);
            ASSERT_EQ(shown.h, sh);
            EXPECT_EQ(BlackAtEdges(shown), 0) << "a bar the scene does not draw at an edge";
            EXPECT_LT(MeanDifference(shown, expected), 2.0) << "the window differs from the headless picture; see " << shots;
        }
        kill(game, SIGTERM);
        EXPECT_TRUE(WaitExit(game, 5, &status));
    }
    XCloseDisplay(x);
    int status = 0;
    kill(xvfb, SIGTERM);
    WaitExit(xvfb, 5, &status);
    if (!HasFailure()) fs::remove_all(dir);
}
