// The headless driver's commands, the dump and the software-rendered screenshot.
#include "platform/headless_driver.h"

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/button.h"
#include "render/png_file.h"
#include "render/renderer.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    std::istringstream in(s);
    in >> out;
    return !in.fail() && in.eof() && std::isfinite(out);
}

bool ParseInt(const std::string& s, int& out) {
    double d;
    if (!ParseNumber(s, d) || d != std::floor(d) || std::fabs(d) > 2e9) return false;
    out = static_cast<int>(d);
    return true;
}

bool SplitTarget(const std::string& s, std::string& cls, std::string& method) {
    const auto dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == s.size()) return false;
    cls = s.substr(0, dot);
    method = s.substr(dot + 1);
    return true;
}

void Walk(const Node& n, const std::function<void(const Node&)>& f) {
    f(n);
    for (const auto& c : n.Children()) Walk(*c, f);
}

std::string FontDir(const Engine& e) {
    const auto it = e.Config().find("fontDir");
    return it != e.Config().end() && it->is_string() ? it->get<std::string>() : "/usr/share/fonts/truetype/dejavu";
}

// The longest wait or drag a line may ask for, and the farthest a drag may reach: far past any
// real script, and short enough that a mistyped exponent is refused instead of running for ever.
constexpr double kLongestWait = 3600;
constexpr double kFarthest = 1e6;
// The longest script line: a line past this is a damaged script, not a command.
constexpr std::size_t kLongestLine = 64 * 1024;

// Writes a file the way that cannot destroy what is there: the bytes go to a new file beside
// the target, which replaces the target only when they are all written. A target that is a
// folder, a device or a pipe is refused (a write that failed would otherwise delete it, and a
// pipe would block). `write` fills the new file; returns "" or the problem.
std::string WriteBeside(const std::string& target, const std::function<bool(const std::string&, std::string&)>& write) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) return target + " is not a regular file";
    const std::string temp = target + ".part-" + std::to_string(getpid());
    std::string error;
    if (!write(temp, error)) {
        fs::remove(temp, ec);
        return error.empty() ? "cannot write " + temp : error;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return "cannot put the file in place: " + ec.message();
    }
    return {};
}

}  // namespace

nlohmann::ordered_json DumpNode(const Node& n, const Viewport& v) {
    nlohmann::ordered_json j;
    j["active"] = n.active;
    j["shown"] = n.ActiveInHierarchy();
    j["x"] = TidyFloat(n.position.x);
    j["y"] = TidyFloat(n.position.y);
    j["width"] = TidyFloat(n.width);
    j["height"] = TidyFloat(n.height);
    j["scale"] = TidyFloat(n.scale);
    j["rotation"] = TidyFloat(n.rotation);
    auto colour = [](const Color& c) { return nlohmann::ordered_json{TidyFloat(c.r), TidyFloat(c.g), TidyFloat(c.b), TidyFloat(c.a)}; };
    if (n.image) {
        j["color"] = colour(n.image->color);
        j["sprite"] = n.image->sprite.name;
    }
    if (n.text) {
        j["text"] = n.text->value;
        if (!n.image) j["color"] = colour(n.text->color);
    }
    if (n.button) j["interactable"] = n.button->interactable;
    const Rect u = Input::ScreenRect(n);
    const Rect r{v.ToPixelX(u.left), v.outputHeight - v.ToPixelY(u.bottom), u.width * v.scale, u.height * v.scale};
    j["rect"] = {TidyFloat(r.left), TidyFloat(r.bottom), TidyFloat(r.width), TidyFloat(r.height)};
    return j;
}

nlohmann::ordered_json DumpController(const Controller& c) {
    Fields f;
    const_cast<Controller&>(c).Reflect(f);
    nlohmann::ordered_json j;
    for (const auto& e : f.Entries()) j[e.name] = e.write();
    j["node"] = c.node ? c.node->Path() : "";
    return j;
}

HeadlessDriver::HeadlessDriver(Engine& engine, ScriptedPlatform* platform, std::ostream& out)
    : engine_(engine), platform_(platform), out_(out) {
    view_ = LayOut(engine_.Root(), screen_);
}

std::string HeadlessDriver::SetScreen(const std::string& size, const std::string& insets) {
    DeviceScreen s;
    char tail = 0;
    const bool ratio = size.find('@') != std::string::npos;
    const int got = ratio ? std::sscanf(size.c_str(), "%dx%d@%f%c", &s.width, &s.height, &s.ratio, &tail)
                          : std::sscanf(size.c_str(), "%dx%d%c", &s.width, &s.height, &tail) + 1;
    if (got != 3 || s.width < 64 || s.height < 64 || s.width > 4096 ||
        s.height > 4096 || !(s.ratio >= 0.5f && s.ratio <= 8))
        return "a screen is WxH or WxH@RATIO (64 to 4096 pixels, a ratio from 0.5 to 8): \"" + size + "\"";
    if (!insets.empty()) {
        Insets& in = s.insets;
        if (std::sscanf(insets.c_str(), "%f,%f,%f,%f%c", &in.top, &in.right, &in.bottom, &in.left, &tail) != 4 || in.top < 0 || in.right < 0 ||
            in.bottom < 0 || in.left < 0 || in.top + in.bottom >= s.height || in.left + in.right >= s.width)
            return "unsafe margins are T,R,B,L in pixels, inside the screen: \"" + insets + "\"";
    }
    screen_ = s;
    view_ = LayOut(engine_.Root(), screen_);
    // The screenshot's picture has the screen's size: made again at the next screenshot.
    renderer_.reset();
    if (softRenderer_) SDL_DestroyRenderer(softRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
    softRenderer_ = nullptr;
    surface_ = nullptr;
    return {};
}

Vec2 HeadlessDriver::FromPixels(double x, double y) const {
    return view_.FromPixels(static_cast<float>(x), static_cast<float>(view_.outputHeight - y));
}

Rect HeadlessDriver::ToPixels(const Rect& u) const {
    return {view_.ToPixelX(u.left), view_.outputHeight - view_.ToPixelY(u.bottom), u.width * view_.scale, u.height * view_.scale};
}

HeadlessDriver::~HeadlessDriver() {
    renderer_.reset();
    if (softRenderer_) SDL_DestroyRenderer(softRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void HeadlessDriver::JitterFrames(std::uint64_t seed) {
    jitter_ = true;
    frameRandom_.seed(seed);
    owed_ = 0;
}

bool HeadlessDriver::SetFrames(const std::string& mode) {
    if (mode == "exact") {
        jitter_ = false;
        return true;
    }
    const std::string prefix = "jitter:";
    if (mode.rfind(prefix, 0) != 0 || mode.size() == prefix.size()) return false;
    const std::string digits = mode.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 19) return false;
    JitterFrames(std::stoull(digits));
    return true;
}

double HeadlessDriver::NextFrame() {
    std::uniform_real_distribution<double> u(0, 1);
    // One frame in three hundred is a stall: the phone paused the game, the window was dragged.
    if (u(frameRandom_) < 1.0 / 300) return 1.0 + 1.5 * u(frameRandom_);
    return 0.004 + 0.046 * u(frameRandom_);
}

void HeadlessDriver::Frames(double seconds) {
    if (jitter_) {
        // A wait shorter than what the last frame overshot draws no frame at all: two taps then
        // land in one frame, as they do on a busy device.
        owed_ += seconds;
        while (owed_ > 1e-9 && !quit_) {
            const double dt = NextFrame();
            engine_.Tick(dt);
            owed_ -= dt;
            if (engine_.Device().application->QuitRequested()) quit_ = true;
        }
        // What a stall overshot is not paid back: the input that waited for it arrives after it.
        owed_ = std::max(owed_, -0.05);
        return;
    }
    // Whole frames of 1/60 s: "wait 0.7" is 42 frames, and a tiny positive wait is one frame.
    const long frames = std::max(0L, static_cast<long>(std::ceil(seconds / kFrame - 1e-6)));
    for (long i = 0; i < frames && !quit_; ++i) {
        engine_.Tick(kFrame);
        if (engine_.Device().application->QuitRequested()) quit_ = true;
    }
}

std::string HeadlessDriver::Tap(Vec2 at) {
    Input& in = engine_.Pointer();
    // Extra fingers rest off the canvas, where nothing takes them; they only count as touches.
    for (int f = 1; f <= extraTouches_; ++f) in.PointerDown(100 + f, {-50.0f * f, -50.0f});
    in.PointerDown(0, at);
    in.PointerUp(0, at);
    for (int f = 1; f <= extraTouches_; ++f) in.PointerUp(100 + f, {-50.0f * f, -50.0f});
    extraTouches_ = 0;
    if (engine_.Device().application->QuitRequested()) quit_ = true;
    return {};
}

nlohmann::ordered_json HeadlessDriver::Dump(bool withStore) const {
    nlohmann::ordered_json j;
    j["time"] = engine_.Now();
    j["store"] = nullptr;
    if (withStore) {
        auto store = nlohmann::ordered_json::object();
        for (const auto& [k, v] : engine_.Store().All()) store[k] = v;
        j["store"] = store;
    }
    auto controllers = nlohmann::ordered_json::object();
    for (const auto& c : engine_.Controllers()) {
        const std::string name = c->ClassName();
        auto one = DumpController(*c);
        if (!controllers.contains(name)) {
            controllers[name] = one;
        } else {
            // Several controllers of one class: the dump lists them all.
            if (!controllers[name].is_array()) controllers[name] = nlohmann::ordered_json::array({controllers[name]});
            controllers[name].push_back(one);
        }
    }
    j["controllers"] = controllers;
    auto nodes = nlohmann::ordered_json::object();
    for (const auto& c : engine_.Root().Children()) Walk(*c, [&](const Node& n) { nodes[n.Path()] = DumpNode(n, view_); });
    j["nodes"] = nodes;
    if (platform_) {
        auto played = nlohmann::ordered_json::array();
        for (const auto& [ch, clip] : platform_->audio.played) played.push_back({ch, clip});
        j["device"] = {{"played", played},
                       {"vibrations", platform_->vibration.vibrations},
                       {"opened", platform_->store.opened},
                       {"network", platform_->network.reachable},
                       {"quit", platform_->application.quit}};
    }
    if (const AdSteering* steering = engine_.Ads().steering) j["ads"] = steering->Describe();
    return j;
}

std::string HeadlessDriver::DumpText() const {
    // Text that is not UTF-8 (a damaged text asset, a store key of any bytes) is written with
    // replacement characters rather than ending the run. The store is joined as a sorted map:
    // an ordered object looks up every key it inserts, which grows as the square of the keys.
    using Json = nlohmann::json;
    nlohmann::ordered_json j = Dump(/*withStore=*/false);
    std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    const std::string store = Json(engine_.Store().All()).dump(-1, ' ', false, Json::error_handler_t::replace);
    const std::string placeholder = "\"store\":null";
    if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), "\"store\":" + store);
    return text;
}

bool HeadlessDriver::Screenshot(const std::string& file, std::string& error) {
    if (!surface_) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, view_.outputWidth, view_.outputHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        softRenderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (!softRenderer_) {
            error = SDL_GetError();
            return false;
        }
        SDL_SetRenderDrawBlendMode(softRenderer_, SDL_BLENDMODE_BLEND);
        renderer_ = std::make_unique<Renderer>(softRenderer_, engine_.Assets().Root(), FontDir(engine_));
    }
    renderer_->Draw(engine_.Root(), view_);
    SDL_RenderPresent(softRenderer_);
    error = WriteBeside(file, [this](const std::string& temp, std::string& why) { return SavePng(surface_, temp, why); });
    return error.empty();
}

std::string HeadlessDriver::Execute(const std::string& raw) {
    std::string line = raw;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    if (w.empty()) return {};
    const std::string& cmd = w[0];
    const auto args = w.size() - 1;

    if (cmd == "wait") {
        double s;
        if (args != 1 || !ParseNumber(w[1], s) || s < 0 || s > kLongestWait) return "wait needs a number of seconds from 0 to 3600";
        Frames(s);
    } else if (cmd == "tap") {
        // A path may hold spaces ("Key (3)"): everything after the command is the path.
        const auto start = line.find_first_not_of(" \t", line.find("tap") + 3);
        std::string path = start == std::string::npos ? "" : line.substr(start);
        while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back()))) path.pop_back();
        Node* n = engine_.Find(path);
        if (!n) return "no scene object \"" + path + "\"";
        const Rect r = Input::ScreenRect(*n);
        return Tap({r.left + r.width / 2, r.bottom + r.height / 2});
    } else if (cmd == "press" || cmd == "call") {
        std::string cls, method;
        if (args < 1 || args > 2 || !SplitTarget(w[1], cls, method)) return cmd + " needs Class.Method [N]";
        std::optional<int> arg;
        if (args == 2) {
            int v;
            if (!ParseInt(w[2], v)) return "\"" + w[2] + "\" is not a whole number";
            arg = v;
        }
        if (cmd == "call") {
            Controller* c = engine_.ControllerByClass(cls);
            if (!c) return "no controller \"" + cls + "\"";
            const Methods::Handler* h = engine_.MethodsOf(*c)->Find(method);
            if (!h) return "no operation \"" + w[1] + "\"";
            if (h->takesInt != arg.has_value()) return w[1] + (h->takesInt ? " takes an integer" : " takes no argument");
            h->call(arg.value_or(0));
            if (engine_.Device().application->QuitRequested()) quit_ = true;
            return {};
        }
        const Node* found = nullptr;
        Walk(engine_.Root(), [&](const Node& n) {
            if (found || !n.button || !n.ActiveInHierarchy()) return;
            for (const auto& b : n.button->onClick)
                if (b.target == cls && b.method == method && b.argument == arg) found = &n;
        });
        if (!found) return "no shown button bound to " + w[1] + (arg ? " " + w[2] : "");
        const Rect r = Input::ScreenRect(*found);
        return Tap({r.left + r.width / 2, r.bottom + r.height / 2});
    } else if (cmd == "touches") {
        int n;
        if (args != 1 || !ParseInt(w[1], n) || n < 1 || n > 10) return "touches needs a number of fingers from 1 to 10";
        extraTouches_ = n - 1;
    } else if (cmd == "drag") {
        double v[5] = {0, 0, 0, 0, 0.1};
        if (args != 4 && args != 5) return "drag needs X1 Y1 X2 Y2 [S]";
        for (std::size_t i = 1; i <= args; ++i)
            if (!ParseNumber(w[i], v[i - 1]) || std::fabs(v[i - 1]) > kFarthest) return "\"" + w[i] + "\" is not a number from -1e6 to 1e6";
        if (v[4] < 0 || v[4] > kLongestWait) return "drag needs a duration from 0 to 3600 seconds";
        Input& input = engine_.Pointer();
        // The finger moves over the screen's pixels, from the bottom left.
        const Vec2 a = FromPixels(v[0], v[1]), b = FromPixels(v[2], v[3]);
        input.PointerDown(0, a);
        // The finger moves in steps of one frame, so scroll views see its speed.
        const long frames = std::max(1L, static_cast<long>(std::ceil(v[4] / kFrame - 1e-6)));
        for (long f = 1; f <= frames; ++f) {
            engine_.Tick(v[4] / frames);
            const float t = static_cast<float>(f) / frames;
            input.PointerMove(0, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
        input.PointerUp(0, b);
        if (engine_.Device().application->QuitRequested()) quit_ = true;
    } else if (cmd == "screen") {
        if (args != 1 && args != 2) return "screen needs WxH[@RATIO] [T,R,B,L]";
        if (std::string problem = SetScreen(w[1], args == 2 ? w[2] : ""); !problem.empty()) return problem;
    } else if (cmd == "key") {
        // A key of the computer's keyboard, as the window hands it to every controller.
        if (args != 1) return "key needs a key name: a letter, Backspace, Left or Right";
        for (const auto& c : engine_.Controllers()) c->OnKeyboard(w[1]);
    } else if (cmd == "network") {
        if (args != 1 || (w[1] != "on" && w[1] != "off")) return "network needs on or off";
        engine_.Device().network->Override(w[1] == "on" ? 1 : 0);
    } else if (cmd == "dump") {
        if (args != 1) return "dump needs a file or -";
        const std::string text = DumpText();
        if (w[1] == "-") {
            out_ << text << std::endl;
            if (!out_) return "cannot write the dump to the output";
        } else {
            const std::string problem = WriteBeside(w[1], [&text](const std::string& temp, std::string& why) {
                std::ofstream f(temp, std::ios::binary);
                f << text << "\n";
                f.close();
                if (!f) why = "cannot write " + temp;
                return static_cast<bool>(f);
            });
            if (!problem.empty()) return "cannot write the dump: " + problem;
        }
    } else if (cmd == "screenshot") {
        if (args != 1) return "screenshot needs a file";
        if (std::string error; !Screenshot(w[1], error)) return "cannot write the screenshot " + w[1] + ": " + error;
    } else if (cmd == "ad") {
        // "ad primary|secondary FORMAT ready|empty|fail|auto" steers a format's loads;
        // "ad finish|skip|fail" ends the ad on screen.
        AdSteering* steering = engine_.Ads().steering;
        if (!steering) return "the ad networks of this game cannot be steered";
        if (args == 1) return steering->EndShownAd(w[1]);
        if (args == 3) return steering->Steer(w[1], w[2], w[3]);
        return "ad needs primary|secondary FORMAT ready|empty|fail|auto, or finish|skip|fail";
    } else if (cmd == "quit") {
        if (args != 0) return "quit takes nothing";
        quit_ = true;
    } else {
        return "unknown command \"" + cmd + "\"";
    }
    out_.flush();
    return {};
}

int HeadlessDriver::Run(std::istream& in, std::ostream& err) {
    std::string line;
    int number = 0;
    while (!quit_) {
        // A line is read up to its end or the limit, whichever comes first: a script without
        // newlines must not be read into memory whole.
        line.clear();
        bool ended = false;
        for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
            if (c == '\n') {
                ended = true;
                break;
            }
            if (line.size() >= kLongestLine) {
                err << "picquiz: script line " << number + 1 << ": longer than " << kLongestLine << " bytes" << std::endl;
                return 2;
            }
            line += static_cast<char>(c);
        }
        if (in.bad()) {
            err << "picquiz: script line " << number + 1 << ": cannot read the script" << std::endl;
            return 2;
        }
        if (!ended && line.empty()) break;   // the end of the script
        ++number;
        const std::string problem = Execute(line);
        if (!problem.empty()) {
            err << "picquiz: script line " << number << ": " << problem << ": " << line << std::endl;
            return 2;
        }
        if (!ended) break;
    }
    return 0;
}
