// The headless driver: runs the game with no window on the virtual clock, reading one command a
// line (see the README for the commands). Each command's output is flushed at once, so another
// program can drive the game through a pipe.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "core/engine.h"
#include "core/layout.h"
#include "core/scripted_platform.h"

class Renderer;
struct SDL_Renderer;
struct SDL_Surface;

class HeadlessDriver {
public:
    HeadlessDriver(Engine& engine, ScriptedPlatform* platform, std::ostream& out);
    ~HeadlessDriver();

    // Runs commands until "quit", the end of input or an error. Returns the exit status:
    // 0 done, 2 a bad command (with a message naming the line on `err`).
    int Run(std::istream& in, std::ostream& err);
    // Carries out one line; returns an empty string or the problem.
    std::string Execute(const std::string& line);
    bool Quit() const { return quit_; }
    // From now on each frame lasts a random time drawn from `seed`: a few to 50 ms, and now and
    // then a stall of a second or more, as a real window delivers them. A frame that overshoots
    // a wait is paid back by the next one, so that two inputs may land in one frame; a stall's
    // excess is not, since the input that came during it is handled after it.
    void JitterFrames(std::uint64_t seed);
    // Reads "exact" or "jitter:SEED" (the --frames option); false when it is neither.
    bool SetFrames(const std::string& mode);

    // The screen the game runs on: "WxH[@RATIO] [T,R,B,L]", its size in pixels, the pixels to a
    // CSS pixel, and its unsafe margins in pixels. Lays the scene out for it; returns the problem.
    std::string SetScreen(const std::string& size, const std::string& insets = "");
    const Viewport& View() const { return view_; }
    nlohmann::ordered_json Dump(bool withStore = true) const;   // store, controllers and nodes
    std::string DumpText() const;                    // the dump as one line of JSON, any bytes made UTF-8
    bool Screenshot(const std::string& file, std::string& error);   // the frame as a player sees it, as PNG

private:
    void Frames(double seconds);
    double NextFrame();                 // the length of the next jittered frame
    std::string Tap(Vec2 at);

    Engine& engine_;
    ScriptedPlatform* platform_;
    std::ostream& out_;
    Vec2 FromPixels(double x, double y) const;      // screen pixels (bottom left, y up) to canvas units
    Rect ToPixels(const Rect& units) const;         // canvas units to screen pixels (bottom left, y up)

    int extraTouches_ = 0;
    DeviceScreen screen_;
    Viewport view_;
    bool quit_ = false;
    bool jitter_ = false;
    std::mt19937_64 frameRandom_;
    double owed_ = 0;                   // time the waits asked for that no frame has covered yet
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* softRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

// The dump's view of a node and a controller, shared with tests; a node's rect in the pixels of
// the screen that `v` fits (the design screen's by default).
nlohmann::ordered_json DumpNode(const Node& n, const Viewport& v = {});
nlohmann::ordered_json DumpController(const Controller& c);
