// Shared pieces of the benchmarks: a game started headless on the scripted platform, render
// targets (the software one the headless driver uses, and an accelerated one in an SDL window),
// the level grid made ten times larger from the real scene file, and the play-through script.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/scripted_platform.h"
#include "game.h"
#include "platform/headless_driver.h"
#include "render/renderer.h"

namespace bench {

std::string Assets();       // the built assets folder
std::string FontDir();      // DejaVu Sans, as the game's configuration names it

// A game on the scripted platform, in memory unless a store file is given.
struct Running {
    ScriptedPlatform platform;
    std::unique_ptr<Game> game;
    Engine& engine() { return game->engine(); }
};
// `assets` empty: the built assets folder.
std::unique_ptr<Running> StartGame(const std::string& assets = "", const std::string& store = ":memory:",
                                   const SceneLimits& limits = {});

// Where frames go: an off-screen surface with SDL's software renderer (as the headless driver
// draws), or a window with the accelerated renderer (OpenGL; Mesa's llvmpipe under Xvfb).
class Target {
public:
    // Of the design screen's size by default, or of a phone's.
    static std::unique_ptr<Target> Software(int width = kDesignWidth, int height = kDesignHeight);
    static std::unique_ptr<Target> Accelerated(std::string& why, int width = kDesignWidth, int height = kDesignHeight);   // null, with why, without one
    ~Target();
    SDL_Renderer* renderer() const { return renderer_; }
    const std::string& name() const { return name_; }
    // Waits until the frame's drawing is really done: the accelerated renderer only queues
    // commands, which the driver runs later.
    void Finish();
    void Present() { SDL_RenderPresent(renderer_); }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    void (*glFinish_)() = nullptr;
    std::string name_;
};

// An assets folder under `dir` whose scene's level grid holds `cards` cards instead of 64 (rows
// added below, the scroll content taller to match), made from the real scene file; everything
// else is linked to the built assets. Returns the folder.
std::string GridScene(int cards, const std::string& dir);

// The play-through of all 64 levels from a fresh store, as headless driver lines: on every level
// the key-removing and letter-revealing hints, then the answer typed key by key; the last level
// of each pack is completed by the answer hint instead. `keyCommand` is "call" or "press".
std::vector<std::string> PlayThrough(const std::string& levelsJson, const std::string& keyCommand = "call");

double Seconds(std::chrono::steady_clock::duration d);

}  // namespace bench
