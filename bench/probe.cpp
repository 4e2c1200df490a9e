// picquiz_probe: measures a desktop program from outside, the way a player would notice it.
// It starts the program on the X display, polls the program's window (found by its
// _NET_WM_PID, or by title) with XGetImage until its pixels are no longer one flat colour, and
// reports that moment from the fork; then the resident memory at a given second, and the
// processor time (from /proc) and presented frames (counted from lines that start with "frame" on
// the program's standard output) over an idle stretch. The same method serves for this game and
// for the KDE games it is set beside, so that the comparison is fair. Before the idle stretch
// it can play a player's part through the X server's test extension: taps and drags at given
// seconds, in window pixels from the top left.
//
//   picquiz_probe [--title T] [--rss-at S] [--idle-from S] [--idle-to S] [--timeout S]
//                 [--tap-at S X Y]... [--drag-at S X1 Y1 X2 Y2 SECONDS]... [--server PID] [--frames-to FILE]
//                 -- CMD ARGS...
//
// Prints key=value lines: first_frame_ms, rss_kb (at --rss-at), idle_cpu_s, idle_frames, the
// wakes per second of the busiest thread over the idle stretch (voluntary and forced context
// switches) and of all threads, the same for the --server process (a sound server the program
// talks to), peak_rss_kb, frames_total, the slowest frame the program reported (a "frame N T MS"
// line's MS) and the slowest but the first, exit. With --frames-to, every frame line the
// program printed is kept in FILE as it came, for a look at the frames one by one.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The program and everything it started: KDE programs may hand work to helper processes.
std::vector<pid_t> Tree(pid_t top) {
    std::map<pid_t, pid_t> parent;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream in("/proc/" + std::string(e->d_name) + "/stat");
            std::string text((std::istreambuf_iterator<char>(in)), {});
            const auto close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 2));
            std::string state;
            pid_t ppid = 0;
            rest >> state >> ppid;
            parent[pid] = ppid;
        }
        closedir(d);
    }
    std::vector<pid_t> out{top};
    for (std::size_t i = 0; i < out.size(); ++i)
        for (const auto& [pid, pp] : parent)
            if (pp == out[i]) out.push_back(pid);
    return out;
}

// utime + stime of the tree, in seconds.
double CpuSeconds(pid_t top) {
    long ticks = 0;
    for (pid_t pid : Tree(top)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stol(field);
    }
    return double(ticks) / sysconf(_SC_CLK_TCK);
}

// A field of /proc/PID/status in kB, summed over the tree.
long StatusKb(pid_t top, const char* field) {
    long kb = 0;
    for (pid_t pid : Tree(top)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0) kb += std::atol(line.c_str() + std::strlen(field));
    }
    return kb;
}

long WindowPid(Display* d, Window w) {
    static const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success && data) {
        if (n == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// Does a viewable window of the program (by its pids, or by title) sit at w?
bool Matches(Display* d, Window w, const std::vector<pid_t>& pids, const std::string& title) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width <= 8 || a.height <= 8) return false;
    if (!title.empty()) {
        char* name = nullptr;
        bool match = false;
        if (XFetchName(d, w, &name) && name) {
            match = title == name;
            XFree(name);
        }
        return match;
    }
    const long pid = WindowPid(d, w);
    for (pid_t p : pids)
        if (pid == p) return true;
    return false;
}

// Non-blank: more than 1 % of the samples differ from the most common colour among them. The
// samples are 32 full rows spread over the window: a frame is presented whole, so rows see it as
// soon as a full grab would, while costing the X server (which the program waits on too) little.
bool NonBlank(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    std::map<unsigned long, long> counts;
    long samples = 0;
    constexpr int kRows = 32;
    for (int r = 0; r < kRows; ++r) {
        const int y = (a.height - 1) * r / (kRows - 1);
        XImage* img = XGetImage(d, w, 0, y, a.width, 1, AllPlanes, ZPixmap);
        if (!img) return false;
        for (int x = 0; x < a.width; x += 2) {
            ++counts[XGetPixel(img, x, 0) & 0xffffff];
            ++samples;
        }
        XDestroyImage(img);
    }
    long most = 0;
    for (const auto& [c, k] : counts) most = std::max(most, k);
    return samples > 0 && (samples - most) * 100 > samples;
}

// Context switches (each a wake) of every thread of the tree, by thread id, with its name.
struct ThreadWakes {
    std::map<long, std::pair<long, std::string>> byThread;
};
ThreadWakes Wakes(pid_t top) {
    ThreadWakes w;
    for (pid_t pid : Tree(top)) {
        const std::string base = "/proc/" + std::to_string(pid) + "/task";
        DIR* d = opendir(base.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            const long tid = std::atol(e->d_name);
            if (tid <= 0) continue;
            std::ifstream in(base + "/" + e->d_name + "/status");
            std::string line, name;
            long n = 0;
            while (std::getline(in, line)) {
                if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    n += std::atol(line.c_str() + line.find(':') + 1);
            }
            w.byThread[tid] = {n, name};
        }
        closedir(d);
    }
    return w;
}

// Prints PREFIX_wakes_per_s_max (the busiest thread, named) and PREFIX_wakes_per_s_total.
void PrintWakes(const char* prefix, const ThreadWakes& from, const ThreadWakes& to, double seconds) {
    long most = 0, total = 0;
    std::string who = "-";
    for (const auto& [tid, v] : to.byThread) {
        auto was = from.byThread.find(tid);
        const long n = v.first - (was == from.byThread.end() ? 0 : was->second.first);
        total += n;
        if (n > most) {
            most = n;
            who = v.second;
        }
    }
    std::printf("%s_wakes_per_s_max=%.2f\n%s_wakes_busiest_thread=%s\n%s_wakes_per_s_total=%.2f\n", prefix, most / seconds, prefix,
                who.c_str(), prefix, total / seconds);
}

// A tap or a drag to play at a given second, in window pixels from the top left.
struct Act {
    double at;
    int x1, y1, x2, y2;
    double seconds;   // 0: a tap
};

void Pointer(Display* d, Window w, int x, int y) {
    Window child;
    int rx = x, ry = y;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
}

}  // namespace

int main(int argc, char** argv) {
    std::string title;
    double rssAt = 5, idleFrom = 5, idleTo = 15, timeout = 30;
    std::vector<Act> acts;
    pid_t server = 0;
    std::string framesTo;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        auto num = [&](double& out) {
            if (i + 1 < argc) out = std::atof(argv[++i]);
        };
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--title" && i + 1 < argc) title = argv[++i];
        else if (a == "--rss-at") num(rssAt);
        else if (a == "--idle-from") num(idleFrom);
        else if (a == "--idle-to") num(idleTo);
        else if (a == "--timeout") num(timeout);
        else if (a == "--server" && i + 1 < argc) server = std::atoi(argv[++i]);
        else if (a == "--frames-to" && i + 1 < argc) framesTo = argv[++i];
        else if (a == "--tap-at" && i + 3 < argc) {
            acts.push_back({std::atof(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]), 0, 0, 0});
            i += 3;
        } else if (a == "--drag-at" && i + 6 < argc) {
            acts.push_back({std::atof(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]), std::atoi(argv[i + 4]),
                            std::atoi(argv[i + 5]), std::atof(argv[i + 6])});
            i += 6;
        } else {
            std::fprintf(stderr,
                         "usage: picquiz_probe [--title T] [--rss-at S] [--idle-from S] [--idle-to S] [--timeout S] [--tap-at S X Y]... "
                         "[--drag-at S X1 Y1 X2 Y2 SECONDS]... [--server PID] [--frames-to FILE] -- CMD...\n");
            return 2;
        }
    }
    if (i >= argc) return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "picquiz_probe: no X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);

    int out[2];
    if (pipe(out) != 0) return 1;
    const double t0 = Now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execvp(argv[i], argv + i);
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);

    std::FILE* frameLines = framesTo.empty() ? nullptr : std::fopen(framesTo.c_str(), "w");
    if (!framesTo.empty() && !frameLines) std::fprintf(stderr, "picquiz_probe: cannot write %s\n", framesTo.c_str());
    long frames = 0, idleFrames = 0;
    double worstFrameMs = 0, worstLaterMs = 0;   // of all frames; of all but the first
    std::string partial;
    bool inIdle = false;
    // Reads what the program printed, counting frame lines (those in the idle stretch apart).
    auto drain = [&] {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            partial.append(buf, n);
            for (std::size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1))
                if (partial.rfind("frame", 0) == 0) {
                    ++frames;
                    if (inIdle) ++idleFrames;
                    if (frameLines) std::fprintf(frameLines, "%s\n", partial.substr(0, nl).c_str());
                    unsigned long n = 0;
                    double t = 0, ms = 0;
                    if (std::sscanf(partial.c_str(), "frame %lu %lf %lf", &n, &t, &ms) == 3) {
                        worstFrameMs = std::max(worstFrameMs, ms);
                        if (n > 1) worstLaterMs = std::max(worstLaterMs, ms);
                    }
                }
        }
    };
    auto alive = [&] { return waitpid(child, nullptr, WNOHANG) == 0; };
    auto sleepUntil = [&](double t) {
        while (Now() < t) {
            pollfd p{out[0], POLLIN, 0};
            poll(&p, 1, std::max(1, int((t - Now()) * 1000)));
            drain();
        }
    };

    // Windows are learnt from the root's map notifications rather than by walking the tree
    // again and again; the program's pids are looked up only when a window appears.
    double first = -1;
    std::vector<Window> mine;
    auto consider = [&](Window w) {
        for (Window m : mine)
            if (m == w) return;
        if (Matches(d, w, Tree(child), title)) mine.push_back(w);
    };
    {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n))
            for (unsigned k = 0; k < n; ++k) consider(kids[k]);
        if (kids) XFree(kids);
    }
    while (Now() - t0 < timeout && first < 0) {
        drain();
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify) consider(e.xmap.window);
        }
        for (Window w : mine)
            if (NonBlank(d, w)) {
                first = Now() - t0;
                break;
            }
        if (first < 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 1);
        }
    }
    std::printf("first_frame_ms=%.1f\n", first < 0 ? -1.0 : first * 1000);
    // The player's part: each tap or drag at its second, the pointer moved in steps of a 60th
    // of a second, as a finger's events come.
    std::sort(acts.begin(), acts.end(), [](const Act& a, const Act& b) { return a.at < b.at; });
    const Window target = mine.empty() ? None : mine.front();
    for (const Act& act : acts) {
        if (target == None) break;
        sleepUntil(t0 + act.at);
        Pointer(d, target, act.x1, act.y1);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XFlush(d);
        const int steps = std::max(1, int(act.seconds * 60));
        for (int k = 1; act.seconds > 0 && k <= steps; ++k) {
            sleepUntil(Now() + act.seconds / steps);
            Pointer(d, target, act.x1 + (act.x2 - act.x1) * k / steps, act.y1 + (act.y2 - act.y1) * k / steps);
            XFlush(d);
        }
        if (act.seconds <= 0) sleepUntil(Now() + 0.05);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
    }
    sleepUntil(t0 + rssAt);
    std::printf("rss_kb=%ld\n", StatusKb(child, "VmRSS:"));
    sleepUntil(t0 + idleFrom);
    drain();
    inIdle = true;
    const double cpu0 = CpuSeconds(child), serverCpu0 = server ? CpuSeconds(server) : 0;
    const ThreadWakes wakes0 = Wakes(child), serverWakes0 = server ? Wakes(server) : ThreadWakes{};
    sleepUntil(t0 + idleTo);
    const double cpu1 = CpuSeconds(child), serverCpu1 = server ? CpuSeconds(server) : 0;
    const ThreadWakes wakes1 = Wakes(child), serverWakes1 = server ? Wakes(server) : ThreadWakes{};
    drain();
    inIdle = false;
    std::printf("idle_cpu_s=%.3f\nidle_seconds=%.1f\nidle_frames=%ld\n", cpu1 - cpu0, idleTo - idleFrom, idleFrames);
    PrintWakes("idle", wakes0, wakes1, idleTo - idleFrom);
    if (server) {
        std::printf("server_idle_cpu_s=%.3f\n", serverCpu1 - serverCpu0);
        PrintWakes("server_idle", serverWakes0, serverWakes1, idleTo - idleFrom);
    }
    std::printf("worst_frame_ms=%.2f\nworst_later_frame_ms=%.2f\n", worstFrameMs, worstLaterMs);
    std::printf("peak_rss_kb=%ld\ncpu_total_s=%.3f\nframes_total=%ld\n", StatusKb(child, "VmHWM:"), cpu1, frames);
    const bool wasAlive = alive();
    for (pid_t p : Tree(child)) kill(p, SIGTERM);
    int status = 0;
    for (int k = 0; k < 500 && waitpid(child, &status, WNOHANG) == 0; ++k) usleep(10000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    drain();
    if (frameLines) std::fclose(frameLines);
    std::printf("alive_at_end=%d\n", wasAlive ? 1 : 0);
    XCloseDisplay(d);
    return first < 0 ? 1 : 0;
}
