// The launch screen read from its file and drawn with plain fills.
#include "render/launch_screen.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

namespace {

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void SetColor(SDL_Renderer* target, const Color& c) { SDL_SetRenderDrawColor(target, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)); }

bool FourNumbers(const nlohmann::json& j) {
    return j.is_array() && j.size() == 4 && std::all_of(j.begin(), j.end(), [](const nlohmann::json& v) { return v.is_number(); });
}

}  // namespace

std::string LoadLaunchScreen(const std::string& file, LaunchScreen& out) {
    std::ifstream in(file);
    if (!in) return file + ": cannot open the launch screen";
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return file + ": not a JSON object";
    LaunchScreen s;
    if (j.contains("size")) {
        const nlohmann::json& size = j["size"];
        if (!size.is_array() || size.size() != 2 || !size[0].is_number() || !size[1].is_number() || size[0].get<float>() <= 0 ||
            size[1].get<float>() <= 0)
            return file + ": \"size\" must be [width, height], both above 0, not " + size.dump();
        s.width = size[0].get<float>();
        s.height = size[1].get<float>();
    }
    if (!j.contains("background") || !FourNumbers(j["background"]))
        return file + ": \"background\" must be a colour [r, g, b, a]" + (j.contains("background") ? ", not " + j["background"].dump() : "");
    s.background = j["background"].get<Color>();
    if (j.contains("panels")) {
        if (!j["panels"].is_array()) return file + ": \"panels\" must be a list";
        for (std::size_t i = 0; i < j["panels"].size(); ++i) {
            const nlohmann::json& p = j["panels"][i];
            const std::string where = file + ": panels[" + std::to_string(i) + "]";
            if (!p.is_object() || !p.contains("rect") || !FourNumbers(p["rect"]))
                return where + ": \"rect\" must be [left, top, width, height]";
            if (!p.contains("color") || !FourNumbers(p["color"])) return where + ": \"color\" must be a colour [r, g, b, a]";
            LaunchScreen::Panel panel;
            panel.rect = {p["rect"][0].get<float>(), p["rect"][1].get<float>(), p["rect"][2].get<float>(), p["rect"][3].get<float>()};
            if (panel.rect.w < 0 || panel.rect.h < 0) return where + ": a rectangle's width and height cannot be negative";
            panel.color = p["color"].get<Color>();
            s.panels.push_back(panel);
        }
    }
    out = std::move(s);
    return {};
}

void DrawLaunchScreen(SDL_Renderer* target, const LaunchScreen& screen) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(target, &w, &h) != 0 || w <= 0 || h <= 0) return;
    const float scale = std::min(w / screen.width, h / screen.height);
    const float left = (w - screen.width * scale) / 2, top = (h - screen.height * scale) / 2;
    SDL_BlendMode before = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(target, &before);
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
    SetColor(target, screen.background);
    SDL_RenderClear(target);
    for (const LaunchScreen::Panel& p : screen.panels) {
        // Whole pixels, the edges rounded: the fills of the software renderer then cover exactly
        // the pixels the scene's panels will.
        const int x0 = static_cast<int>(std::lround(left + p.rect.x * scale)), y0 = static_cast<int>(std::lround(top + p.rect.y * scale));
        const int x1 = static_cast<int>(std::lround(left + (p.rect.x + p.rect.w) * scale));
        const int y1 = static_cast<int>(std::lround(top + (p.rect.y + p.rect.h) * scale));
        const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
        SetColor(target, p.color);
        SDL_RenderFillRect(target, &r);
    }
    SDL_SetRenderDrawBlendMode(target, before);
}
