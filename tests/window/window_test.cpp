// The game in a real window on a virtual X server: what the X server shows matches the headless
// screenshot of the same moment, the window costs no processor time while nothing moves, and a
// quit signal ends it cleanly.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

}  // namespace

TEST(Window, XServerShowsWhatTheHeadlessScreenshotShowsAndIdlesForFree) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh --test installs it)";
    const fs::path dir = fs::temp_directory_path() / ("picquiz-window-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string display = ":" + std::to_string(70 + getpid() % 200);
    const pid_t xvfb = Spawn({"/usr/bin/Xvfb", display, "-screen", "0", "800x1400x24", "-nolisten", "tcp"}, {}, (dir / "xvfb.log").string());
    Display* x = nullptr;
    for (int i = 0; i < 200 && !x; ++i) {
        x = XOpenDisplay(display.c_str());
        if (!x) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(x, nullptr) << "the virtual X server did not start";

    // The desktop's own libraries (D-Bus, Mesa) keep small allocations until the process ends;
    // the leak check belongs to the headless tests, which run the game's own code without them.
    const std::string env1 = "DISPLAY=" + display, env2 = "SDL_AUDIODRIVER=dummy", env3 = "ASAN_OPTIONS=detect_leaks=0";
    const pid_t game = Spawn({PICQUIZ_BINARY, "--window", "720x1280", "--store", (dir / "window.db").string(), "--system-language", "en",
                              "--network", "on"},
                             {env1, env2, env3}, (dir / "window.log").string());
    Window w = 0;
    for (int i = 0; i < 500 && !w; ++i) {
        w = FindByName(x, DefaultRootWindow(x), "Picture Quiz");
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(w, 0u) << "no game window appeared";
    // Past the start-up animations (the hint grant settles by 1.1 s of game time) the screen
    // stands still; a loaded machine may take a while to get there, so wait until it does.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    Pixels shown = Grab(x, w);
    // A window still waiting for its first frame is blank, and blank stands still too.
    auto blank = [](const Pixels& p) { return std::all_of(p.rgb.begin(), p.rgb.end(), [&](unsigned char c) { return c == p.rgb.front(); }); };
    for (int tries = 0; tries < 30; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        Pixels again = Grab(x, w);
        const bool still = again.rgb == shown.rgb && !blank(again);
        shown = std::move(again);
        if (still) break;
    }
    SavePng(shown, (dir / "window.png").string());

    const long before = CpuTicks(game);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long idle = CpuTicks(game) - before;
    const long hz = sysconf(_SC_CLK_TCK);
    EXPECT_LT(double(idle) / hz, 0.05) << "processor time over 5 idle seconds";

    kill(game, SIGTERM);
    int status = 0;
    EXPECT_TRUE(WaitExit(game, 5, &status)) << "the game did not end on a quit signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    {
        // Every start-up hook, frame and notification ran on the window's main thread.
        std::ifstream in(dir / "window.log");
        const std::string said((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(said.find("off its main thread"), std::string::npos) << said;
    }
    XCloseDisplay(x);
    kill(xvfb, SIGTERM);
    WaitExit(xvfb, 5, &status);

    // The same moment, headless.
    const std::string shot = (dir / "headless.png").string();
    {
        std::ofstream script(dir / "shot.txt");
        script << "wait 2.5\nscreenshot " << shot << "\n";
    }
    const pid_t headless = Spawn({PICQUIZ_BINARY, "--headless", "--script", (dir / "shot.txt").string(), "--store",
                                  (dir / "headless.db").string(), "--system-language", "en", "--network", "on"},
                                 {}, (dir / "headless.log").string());
    ASSERT_TRUE(WaitExit(headless, 60, &status));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Pixels expected = FromPng(shot);
    ASSERT_EQ(expected.w, shown.w);
    ASSERT_EQ(expected.h, shown.h);
    // The accelerated renderer filters scaled sprites a little differently from the software
    // one, so the frames agree to within a small difference, not bit for bit.
    double total = 0;
    long far = 0;
    for (std::size_t i = 0; i < shown.rgb.size(); ++i) {
        const int d = std::abs(int(shown.rgb[i]) - int(expected.rgb[i]));
        total += d;
        far += d > 48;
    }
    const double mean = total / shown.rgb.size();
    EXPECT_LT(mean, 2.0) << "see " << dir;
    EXPECT_LT(double(far) / shown.rgb.size(), 0.01) << "see " << dir;
    if (!HasFailure()) fs::remove_all(dir);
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
