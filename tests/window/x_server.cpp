// Child processes and virtual X servers for the window tests.
#include "window/x_server.h"

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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

namespace {

Display* Connect(const std::string& display) {
    Display* x = nullptr;
    for (int i = 0; i < 200 && !x; ++i) {
        x = XOpenDisplay(display.c_str());
        if (!x) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return x;
}

}  // namespace

Display* OpenXServer(const std::string& display, const char* size, const std::filesystem::path& dir, pid_t& xvfb) {
    xvfb = Spawn({"/usr/bin/Xvfb", display, "-screen", "0", size, "-nolisten", "tcp"}, {}, (dir / "xvfb.log").string());
    return Connect(display);
}

Display* OpenFreeXServer(const char* size, const std::filesystem::path& dir, pid_t& xvfb, std::string& display) {
    // The server tries display after display until one is free, and writes its number down the pipe.
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    xvfb = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp"}, {},
                 (dir / "xvfb.log").string());
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        if (poll(&wait, 1, 100) <= 0) continue;
        char buffer[16];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return nullptr;
    display = ":" + number.substr(0, number.find('\n'));
    return Connect(display);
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
