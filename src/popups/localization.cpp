// The menu and popup texts: the language chosen at start, the loading of its text asset, the
// lookups by section and key, and the labels of the bottom bar.
#include "popups/localization.h"

#include <cctype>
#include <cstdio>

#include "core/engine.h"
#include "core/store_keys.h"
#include "popups/popups_controller.h"
#include "popups/scene_text.h"

namespace {

// The languages whose speakers read Russian more readily than English.
bool ReadsRussian(std::string code) {
    // "ru", "ru-RU" and "ru_UA" all name the language by their first two letters.
    const auto cut = code.find_first_of("-_");
    if (cut != std::string::npos) code.resize(cut);
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code == "ru" || code == "uk" || code == "be";
}

}  // namespace

void Localization::Reflect(Fields& f) {
    f.Field("bridge", bridge);
    f.Field("buttons", buttons);
    f.State("locstring", locstring);
    f.State("jsonNode", engine->Texts().Table());
}

void Localization::Bind(Methods& m) {
    m.AddInt("Language", [this](int number) { Language(number); });
    m.Add("Buttons", [this] { Buttons(); });
}

void Localization::Start() {
    // A choice made in the settings outranks the phone's language; the start never stores one.
    SettingsStore& store = engine->Store();
    if (store.HasKey(store_keys::kLanguage))
        Language(store.GetInt(store_keys::kLanguage));
    else
        Language(ReadsRussian(engine->Device().language->Code()) ? 1 : 0);
    Buttons();
}

void Localization::Language(int number) {
    const bool russian = number == 1;
    const std::string path = russian ? "Localization/RU" : "Localization/EN";
    const auto text = engine->Assets().Load(path);
    locstring = text.value_or(std::string());

    if (Popups_Controller* popups = bridge ? bridge->POPUP : nullptr) {
        Node* target = russian ? popups->russianLanguage : popups->englishLanguage;
        if (popups->stroke && target) popups::PlaceOnto(*popups->stroke, *target);
    }

    // A broken or missing asset must not take the game down: its labels stay empty, and the
    // message names the file so that the build can be mended.
    engine->Texts().Set(nlohmann::json::object());
    if (!text) {
        std::fprintf(stderr, "picquiz: %s: the text asset is missing; its labels stay empty\n",
                     engine->Assets().FilePath(path).c_str());
        return;
    }
    auto parsed = nlohmann::json::parse(locstring, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        std::fprintf(stderr, "picquiz: %s: the text asset is not a valid JSON object; its labels stay empty\n",
                     engine->Assets().FilePath(path).c_str());
        return;
    }
    engine->Texts().Set(std::move(parsed));
}

void Localization::Buttons() {
    if (!buttons) return;
    static const std::pair<const char*, const char*> kLabels[] = {
        {"Settings Button", "settings"}, {"Levels Button", "levels"}, {"Gameplay Button", "gameplay"}, {"Hint Button", "hints"}};
    for (const auto& [button, key] : kLabels) {
        Node* b = buttons->Find(button);
        if (b) popups::SetLabel(b, "Text", GetStringMenu(key));
    }
}

std::string Localization::GetStringMenu(const std::string& key) const { return engine->Texts().Menu(key); }
std::string Localization::GetStringPopups(const std::string& key) const { return engine->Texts().Popups(key); }
