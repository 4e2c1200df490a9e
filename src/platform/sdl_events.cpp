// SDL events to the game's pointers and keys.
#include "platform/sdl_events.h"

#include <algorithm>

const Viewport& OutputLayout::Fit(Node& root, SDL_Renderer* target, const Insets& unsafe) {
    DeviceScreen s;
    SDL_GetRendererOutputSize(target, &s.width, &s.height);
    s.width = std::max(s.width, 1);
    s.height = std::max(s.height, 1);
    s.insets = unsafe;
    if (!(s == laidOut_)) {
        view_ = LayOut(root, s);
        laidOut_ = s;
    }
    return view_;
}

Vec2 OutputToScreen(const Viewport& v, float px, float py) { return v.FromPixels(px, py); }

std::string KeyName(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
    if (k == SDLK_2 || k == SDLK_KP_2) return "2";
    if (k == SDLK_7 || k == SDLK_KP_7) return "7";
    if (k == SDLK_BACKSPACE) return "Backspace";
    if (k == SDLK_LEFT) return "Left";
    if (k == SDLK_RIGHT) return "Right";
    return {};
}

namespace {

// The mouse comes in window coordinates; on a high-density screen (or a browser's canvas) the
// renderer draws in more pixels than that.
Vec2 MouseToScreen(SDL_Window* window, const Viewport& v, int x, int y) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    return OutputToScreen(v, x * float(v.outputWidth) / std::max(ww, 1), y * float(v.outputHeight) / std::max(wh, 1));
}

// Beside a portrait column on a wide screen only the background shows: a finger put down there
// touches nothing, not a panel waiting off the column's side.
bool OnCanvas(const Viewport& v, Vec2 at) { return at.x >= 0 && at.y >= 0 && at.x <= v.canvasWidth && at.y <= v.canvasHeight; }

}  // namespace

void DeliverEvent(Engine& engine, SDL_Window* window, const Viewport& v, const SDL_Event& e) {
    Input& in = engine.Pointer();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                const Vec2 at = MouseToScreen(window, v, e.button.x, e.button.y);
                if (OnCanvas(v, at)) in.PointerDown(0, at);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
                in.PointerMove(0, MouseToScreen(window, v, e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                in.PointerUp(0, MouseToScreen(window, v, e.button.x, e.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Each finger is its own pointer, so the game counts the fingers on the screen.
            const Vec2 at = OutputToScreen(v, e.tfinger.x * v.outputWidth, e.tfinger.y * v.outputHeight);
            const int id = 1000 + static_cast<int>(e.tfinger.fingerId & 0xffff);
            if (e.type == SDL_FINGERDOWN && OnCanvas(v, at)) in.PointerDown(id, at);
            if (e.type == SDL_FINGERMOTION) in.PointerMove(id, at);
            if (e.type == SDL_FINGERUP) in.PointerUp(id, at);
            break;
        }
        case SDL_KEYDOWN: {
            const std::string key = KeyName(e.key.keysym.sym);
            if (!key.empty() && !e.key.repeat)
                for (auto& c : engine.Controllers()) c->OnKeyboard(key);
            break;
        }
        default: break;
    }
}
