// The benchmarks' shared pieces: games, render targets, the enlarged grid, the play-through.
#include "bench_support.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace bench {

std::string Assets() { return PICQUIZ_ASSETS_DIR; }
std::string FontDir() { return "/usr/share/fonts/truetype/dejavu"; }

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A failed start becomes an exception carrying the game's error text, so callers can use engine()
// at once. The platform lives in the same heap object as the game and keeps its address when the
// pointer is handed on; Running declares it before the game, so it is destroyed after it.
std::unique_ptr<Running> StartGame(const std::string& assets, const std::string& store, const SceneLimits& limits) {
    if (!TTF_WasInit()) TTF_Init();
    auto r = std::make_unique<Running>();
    SceneTypes types;
    RegisterGameTypes(types);
    GameOptions options;
    options.assets = assets.empty() ? Assets() : assets;
    options.store = store;
    options.sceneLimits = limits;
    std::string error;
    r->game = Game::Start(options, types, r->platform.Facades(), error);
    if (!r->game) throw std::runtime_error("the game did not start: " + error);
    return r;
}

// The renderer draws straight into surface_, so the surface has to outlive it. glFinish_ stays
// null here, which leaves Finish() with the flush alone.
std::unique_ptr<Target> Target::Software(int width, int height) {
    auto t = std::unique_ptr<Target>(new Target());
    t->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    t->renderer_ = SDL_CreateSoftwareRenderer(t->surface_);
    SDL_SetRenderDrawBlendMode(t->renderer_, SDL_BLENDMODE_BLEND);
    t->name_ = "software";
    return t;
}

// Each failure fills `why` and returns null; whatever was already created is released by the
// Target's destructor as `t` goes out of scope.
std::unique_ptr<Target> Target::Accelerated(std::string& why, int width, int height) {
    if (!SDL_getenv("DISPLAY")) {
        why = "no X display (bench/run.sh starts Xvfb)";
        return nullptr;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        why = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    auto t = std::unique_ptr<Target>(new Target());
    t->window_ = SDL_CreateWindow("picquiz bench", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!t->window_) {
        why = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    // An index of -1 lets SDL pick the first driver that fits the flags, so a build without the
    // "opengl" driver still gets its chance at an accelerated renderer.
    int index = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == "opengl") index = i;
    }
    t->renderer_ = SDL_CreateRenderer(t->window_, index, SDL_RENDERER_ACCELERATED);
    if (!t->renderer_) {
        why = std::string("no accelerated renderer: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(t->renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    SDL_GetRendererInfo(t->renderer_, &info);
    t->name_ = info.name;
    // Looked up only now because SDL resolves GL functions for a current context, which creating
    // the renderer provides.
    t->glFinish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    using GetString = const unsigned char* (*)(unsigned);
    if (auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
        if (const unsigned char* r = glGetString(0x1F01 /* GL_RENDERER */)) t->name_ += std::string(" (") + reinterpret_cast<const char*>(r) + ")";
    return t;
}

// The renderer goes first, since it draws into the window or surface freed after it. The null
// checks let a half-built target be destroyed too.
Target::~Target() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
}

// SDL batches draw calls, so the flush has to come first: glFinish can only wait for commands that
// have already been handed to GL.
void Target::Finish() {
    SDL_RenderFlush(renderer_);
    if (glFinish_) glFinish_();
}

namespace {

nlohmann::json Read(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return nlohmann::json::parse(in);
}

// The grid's repeat inside the level panel's scroll content.
nlohmann::json* FindRepeat(nlohmann::json& j) {
    if (j.is_object()) {
        // rfind with position 0 is a prefix test, so "Card" and "Card 1" both match. Both
        // contains() checks come first, because operator[] on a missing "node" would insert one.
        if (j.contains("repeat") && j.contains("node") && j["node"].value("name", "").rfind("Card", 0) == 0) return &j;
        for (auto& [k, v] : j.items())
            if (auto* r = FindRepeat(v)) return r;
    } else if (j.is_array()) {
        for (auto& v : j)
            if (auto* r = FindRepeat(v)) return r;
    }
    return nullptr;
}

// Depth-first, a parent before its children, and the first match wins. The result points into `j`
// itself, so edits through it change the document, and it holds only while the arrays around it
// are not reallocated.
nlohmann::json* FindNamed(nlohmann::json& j, const std::string& name) {
    if (j.is_object()) {
        if (j.value("name", "") == name) return &j;
        for (auto& [k, v] : j.items())
            if (auto* r = FindNamed(v, name)) return r;
    } else if (j.is_array()) {
        for (auto& v : j)
            if (auto* r = FindNamed(v, name)) return r;
    }
    return nullptr;
}

}  // namespace

std::string GridScene(int cards, const std::string& dir) {
    const fs::path from = Assets(), to = fs::path(dir) / ("assets-" + std::to_string(cards));
    // A folder left by an earlier call with the same count is cleared first, as create_symlink and
    // copy_file fail on names that exist. remove_all deletes links without following them, so the
    // real assets stay untouched.
    fs::remove_all(to);
    fs::create_directories(to / "scene");
    // Everything but the scene folder is the real thing, linked.
    for (const auto& e : fs::directory_iterator(from))
        if (e.path().filename() != "scene") fs::create_symlink(fs::absolute(e.path()), to / e.path().filename());
    // Copied rather than linked, because levels.json is rewritten below and writing through a link
    // would change the real scene.
    for (const auto& e : fs::directory_iterator(from / "scene")) fs::copy_file(e.path(), to / "scene" / e.path().filename());

    nlohmann::json levels = Read(from / "scene" / "levels.json");
    nlohmann::json* repeat = FindRepeat(levels);
    nlohmann::json* content = FindNamed(levels, "Content");
    if (!repeat || !content) throw std::runtime_error("the level grid's repeat is not where the benchmark looks for it");
    const int was = (*repeat)["repeat"].get<int>();
    const int columns = repeat->value("columns", 4);
    const float dy = std::abs(repeat->value("dy", -237.0f));
    // A repeat makes at most a thousand nodes (the loader's bound on a file's repeats): past
    // that, the cards go on in blocks of a thousand, each a node of its own under the content,
    // placed where its first row falls, so that the names within each parent stay unique.
    constexpr int kBlock = 1000;
    // Taken by value: push_back on the content's children can move the array, and with it the node
    // `repeat` points to. For the same reason the first block's count is set before the loop.
    const nlohmann::json block = *repeat;
    (*repeat)["repeat"] = std::min(cards, kBlock);
    // For 6,400 cards the original repeat keeps 1,000, then k = 1 to 6 add five blocks of 1,000
    // and one of 400. With 4 columns and a dy of 237, block 1 starts 250 rows down, at y =
    // -59,250. Up to 1,000 cards the loop adds nothing.
    for (int from = kBlock, k = 1; from < cards; from += kBlock, ++k) {
        nlohmann::json more = block;
        more["repeat"] = std::min(cards - from, kBlock);
        nlohmann::json holder = {{"name", "Block " + std::to_string(k)}, {"width", 720}, {"height", 0},
                                 {"y", -dy * float(from / columns)}, {"children", nlohmann::json::array({more})}};
        (*content)["children"].push_back(holder);
    }
    // The added rows are rounded up: going from 64 to 640 cards in 4 columns gives (576 + 3) / 4 =
    // 144 rows, 34,128 units at a dy of 237. An unchanged count adds none.
    const float height = content->value("height", 4100.0f);
    (*content)["height"] = height + dy * float((cards - was + columns - 1) / columns);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // folder's path is returned.
    std::ofstream(to / "scene" / "levels.json") << levels.dump(1);
    return to.string();
}

// Only the key clicks use `keyCommand`; hints and level changes are always "call", so a caller can
// pick out the taps by their prefix.
std::vector<std::string> PlayThrough(const std::string& levelsJson, const std::string& keyCommand) {
    const nlohmann::json packs = Read(levelsJson);
    std::vector<std::string> s;
    // The start-up grant sets every hint counter at 0.7 s; its badge settles by 1.1 s.
    s.push_back("wait 1.2");
    for (std::size_t p = 0; p < packs.size(); ++p) {
        const auto& levels = packs[p]["levels"];
        for (std::size_t l = 0; l < levels.size(); ++l) {
            const auto& level = levels[l];
            const bool lastOfPack = l + 1 == levels.size();
            if (lastOfPack) {
                s.push_back("call Gameplay_Controller.HintShowAnswer");
            } else {
                s.push_back("call Gameplay_Controller.HintDeleteKeys");
                s.push_back("call Gameplay_Controller.HintShowWords");
                // Upper and lower rows are joined in this order because ClickOnKey takes one index
                // running across both; `kept` is joined the same way so that its flags line up
                // with the keys.
                const std::string keys = level["KeyboardUP"].get<std::string>() + level["KeyboardDOWN"].get<std::string>();
                const std::string kept = level["hintDeleteButtonsUP"].get<std::string>() + level["hintDeleteButtonsDOWN"].get<std::string>();
                // Each key is spent once, so a repeated letter needs a second key: with keys
                // "ABCA" all kept, the answer "AA" clicks 0 and then 3.
                std::vector<bool> used(keys.size(), false);
                for (char c : level["trueAnswer"].get<std::string>()) {
                    if (c == ' ') continue;   // the board steps over a space by itself
                    // The search takes the first unspent key with this letter whose flag is '1'; a
                    // key past the end of `kept` counts as available.
                    std::size_t k = 0;
                    while (k < keys.size() && (used[k] || keys[k] != c || (k < kept.size() && kept[k] != '1'))) ++k;
                    // Stopping here names the letter and pack, instead of leaving a script that
                    // would type an incomplete answer.
                    if (k == keys.size()) throw std::runtime_error("no key left for '" + std::string(1, c) + "' in pack " + std::to_string(p));
                    used[k] = true;
                    s.push_back(keyCommand + " Gameplay_Controller.ClickOnKey " + std::to_string(k));
                }
            }
            if (!lastOfPack) {
                // 0.9 s before the slide to the next level, and the slide itself.
                s.push_back("wait 1.3");
            } else if (p + 1 < packs.size()) {
                // 0.7 s before the slide to the grid; then the next pack's first card.
                s.push_back("wait 1.2");
                // The card number is 4 * (p + 1) + 1, so finishing pack 0 clicks 5 and finishing
                // pack 1 clicks 9.
                s.push_back("call Gameplay_Controller.ClickOnLevel " + std::to_string(4 * (p + 1) + 1));
                s.push_back("wait 0.5");
            } else {
                s.push_back("wait 1.2");
            }
        }
    }
    return s;
}

}  // namespace bench
