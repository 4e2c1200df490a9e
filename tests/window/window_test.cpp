// The game in a real window on a virtual X server: what the X server shows matches the headless
// screenshot of the same moment, the window costs no processor time while nothing moves, a quit
// signal ends it cleanly, and real mouse input that crosses a running change is refused.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        FILE* out = std::fopen(log.c_str(), "w");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool WaitExit(pid_t pid, double seconds, int* status) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Window FindByName(Display* d, Window w, const char* name) {
    char* title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        const bool match = std::string(title) == name;
        XFree(title);
        if (match) return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = FindByName(d, kids[i], name);
    if (kids) XFree(kids);
    return found;
}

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

struct Pixels {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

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

Pixels Grab(Display* d, Window w) {
    Pixels p;
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return p;
    p.w = a.width;
    p.h = a.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long px = XGetPixel(img, x, y);
            p.rgb.push_back((px >> 16) & 0xff);
            p.rgb.push_back((px >> 8) & 0xff);
            p.rgb.push_back(px & 0xff);
        }
    XDestroyImage(img);
    return p;
}

void SavePng(const Pixels& p, const std::string& file) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(p.rgb.data()), p.w, p.h, 24, p.w * 3, SDL_PIXELFORMAT_RGB24);
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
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
        xvfb = Spawn({"/usr/bin/Xvfb", display, "-screen", "0", "800x1400x24", "-nolisten", "tcp"}, {}, (dir / "xvfb.log").string());
        for (int i = 0; i < 200 && !x; ++i) {
            x = XOpenDisplay(display.c_str());
            if (!x) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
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
