// What the window tests share: child processes, a virtual X server to run the game's window on,
// and the window's picture read back from it.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// Starts `args` (a program's path first) with `env` added to its environment and its output in `log`.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log);
// Waits up to `seconds` for `pid` to end; true with its `status` when it did.
bool WaitExit(pid_t pid, double seconds, int* status);
// The window under `w` (itself included) whose title is `name`; 0 when there is none.
Window FindByName(Display* d, Window w, const char* name);

// Starts a virtual X server on `display` with one screen of `size` ("800x1400x24") and connects
// to it; null when it did not come up within four seconds. `xvfb` is its process.
Display* OpenXServer(const std::string& display, const char* size, const std::filesystem::path& dir, pid_t& xvfb);
// The same on a display that no other X server uses, which the server picks itself: for tests
// that run beside each other. `display` is set to it (":N").
Display* OpenFreeXServer(const char* size, const std::filesystem::path& dir, pid_t& xvfb, std::string& display);

// A picture read back from the X server or a file: rows from the top, three bytes a pixel.
struct Pixels {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};
Pixels Grab(Display* d, Window w);                          // what the window shows now
void SavePng(const Pixels& p, const std::string& file);     // writes it as PNG
