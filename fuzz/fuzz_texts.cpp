// The menu and popup texts on any text asset: the lookups give a string (empty when the key
// or the section is missing or of the wrong kind) and never fault.
#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

#include "core/layout.h"
#include "core/localized_texts.h"
#include "fuzz_support.h"
#include "render/renderer.h"

namespace {

// A label as the screen draws it, in a small software frame: texts reach the font library as
// they are, broken UTF-8 and all.
void Draw(const std::string& value, bool wrap) {
    static SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 200, 32, SDL_PIXELFORMAT_ARGB8888);
    static SDL_Renderer* soft = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    static std::unique_ptr<Renderer> renderer =
        soft && (TTF_WasInit() || TTF_Init() == 0) ? std::make_unique<Renderer>(soft, fuzz::Assets(), "/usr/share/fonts/truetype/dejavu") : nullptr;
    if (!renderer) return;
    Node root("Canvas");
    root.width = kDesignWidth;
    root.height = kDesignHeight;
    Node& label = root.AddChild(std::make_unique<Node>("Label"));
    label.width = 300;
    label.height = 120;
    label.text = Text{};
    label.text->value = value;
    label.text->wrap = wrap;
    renderer->Draw(root, Viewport{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // As the game reads an asset: parse without exceptions, keep only an object.
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    LocalizedTexts texts;
    texts.Set(parsed.is_discarded() ? nlohmann::json::object() : std::move(parsed));
    static const char* keys[] = {"settings", "levels", "gameplay", "hints", "language", "sound", "vibration", "progress",
                                 "noConnect", "noHints", "ok", "cancel", "title", "", "menu", "popups"};
    for (const char* k : keys) {
        (void)texts.Menu(k);
        (void)texts.Popups(k);
    }
    // Keys the text itself names, of whatever shape.
    for (const char* section : {"menu", "popups"}) {
        const auto s = texts.Table().find(section);
        if (s == texts.Table().end() || !s->is_object()) continue;
        for (const auto& [key, value] : s->items()) {
            const std::string got = section[0] == 'm' ? texts.Menu(key) : texts.Popups(key);
            if (value.is_string() ? got != value.get<std::string>() : !got.empty()) __builtin_trap();
        }
    }
    // The first text of the menu, or the raw bytes when the asset is not a text file at all.
    std::string label = texts.Menu("settings");
    if (label.empty()) label = text.substr(0, 200);
    Draw(label, size % 2 == 0);
    return 0;
}
