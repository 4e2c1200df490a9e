// Every key the game looks up is in both text assets, and every text of the popups fits its
// label in both languages at the scene's sizes, measured with the game's own font.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <fstream>

#include "support/test_support.h"

namespace {

struct Key {
    const char* section;
    const char* key;
};

// Every key of the menus and popups, as the game spells them.
const Key kKeys[] = {
    {"menu", "settings"},           {"menu", "levels"},
    {"menu", "gameplay"},           {"menu", "hints"},
    {"popups", "Hint Delete Button"}, {"popups", "Hint Show Words"},
    {"popups", "Hint Show Answer"},  {"popups", "LEVELS"},
    {"popups", "settings title"},   {"popups", "vibration"},
    {"popups", "sound"},            {"popups", "language"},
    {"popups", "reset progress"},   {"popups", "more games"},
    {"popups", "resert progress title"}, {"popups", "restart discription"},
    {"popups", "cancel"},           {"popups", "no connection"},
    {"popups", "no connection discription"}, {"popups", "get hints"},
    {"popups", "cannot save"},      {"popups", "cannot save discription"},
    // The test ad's overlay.
    {"popups", "ad badge"},         {"popups", "ad note"},
    {"popups", "ad install"},       {"popups", "ad primary network"},
    {"popups", "ad secondary network"}, {"popups", "ad rewarded video"},
    {"popups", "ad interstitial"},  {"popups", "ad second interstitial"},
    {"popups", "ad interstitial video"}, {"popups", "ad display"},
    {"popups", "ad reward in"},     {"popups", "ad reward earned"},
    {"popups", "ad close in"},      {"popups", "ad close now"},
    {"popups", "ad thanks"},
};

nlohmann::json Asset(const char* language) {
    std::ifstream in(SourceDir() + "/assets/Localization/" + language + ".json");
    return nlohmann::json::parse(in);
}

TEST(LocalizationFit, BothAssetsHoldEveryKeyWithAText) {
    for (const char* language : {"EN", "RU"}) {
        SCOPED_TRACE(language);
        const auto doc = Asset(language);
        for (const Key& k : kKeys) {
            ASSERT_TRUE(doc.contains(k.section)) << k.section;
            ASSERT_TRUE(doc[k.section].contains(k.key)) << k.key;
            ASSERT_TRUE(doc[k.section][k.key].is_string()) << k.key;
            EXPECT_FALSE(doc[k.section][k.key].get<std::string>().empty()) << k.key;
        }
        EXPECT_EQ(doc["menu"].size() + doc["popups"].size(), std::size(kKeys)) << "no stray keys";
    }
}

// Where each popup text is shown.
struct Place {
    const char* node;
    const char* key;    // in "popups"; null for a fixed text of the scene
    const char* then = nullptr;     // a second key that follows the first after " · "
};
const Place kPlaces[] = {
    {"Settings/SettingsPopup/Title Text", "settings title"},
    {"Settings/SettingsPopup/Sound Text", "sound"},
    {"Settings/SettingsPopup/Vibration Text", "vibration"},
    {"Settings/SettingsPopup/Language Text", "language"},
    {"Settings/SettingsPopup/Panel/Progress/Text", "reset progress"},
    {"Settings/SettingsPopup/More Games", "more games"},
    {"Settings/SettingsPopup/English Button/Label", nullptr},
    {"Settings/SettingsPopup/Russian Button/Label", nullptr},
    {"ProgressPopup/Title Text", "resert progress title"},
    {"ProgressPopup/Text", "restart discription"},
    {"ProgressPopup/Panel/Cancel/Text", "cancel"},
    {"ProgressPopup/Panel/Ok/Text", nullptr},
    {"Popups/Internet/Text Title", "no connection"},
    {"Popups/Internet/Text", "no connection discription"},
    {"NoConnect/Title Text", "no connection"},
    {"NoConnect/Text", "no connection discription"},
    {"NoConnect/Title Text", "cannot save"},
    {"NoConnect/Text", "cannot save discription"},
    {"Popups/NoHints/Title Text", "get hints"},
    {"Popups/NoHints/Panel/Plus Hint Button (2)/Text", nullptr},
    {"Ads/Overlay/Badge/Text", "ad badge"},
    {"Ads/Overlay/Note", "ad note"},
    {"Ads/Overlay/Card/Install/Text", "ad install"},
    // "{n}" stands for one digit: three characters are a wider test than the number.
    {"Ads/Overlay/Status", "ad reward in"},
    {"Ads/Overlay/Status", "ad reward earned"},
    {"Ads/Overlay/Status", "ad close in"},
    {"Ads/Overlay/Status", "ad close now"},
    {"Ads/Overlay/Status", "ad thanks"},
    {"Ads/Overlay/Caption", "ad primary network", "ad rewarded video"},
    {"Ads/Overlay/Caption", "ad primary network", "ad interstitial"},
    {"Ads/Overlay/Caption", "ad primary network", "ad second interstitial"},
    {"Ads/Overlay/Caption", "ad secondary network", "ad rewarded video"},
    {"Ads/Overlay/Caption", "ad secondary network", "ad interstitial video"},
    {"Ads/Overlay/Caption", "ad secondary network", "ad display"},
};

TEST(LocalizationFit, EveryPopupTextFitsItsLabelInBothLanguages) {
    if (!TTF_WasInit()) TTF_Init();
    auto g = StartGame(GameOptions{});
    ASSERT_TRUE(g->game) << g->error;
    const std::string fonts = g->engine().Config().value("fontDir", "/usr/share/fonts/truetype/dejavu");
    for (const char* language : {"EN", "RU"}) {
        const auto doc = Asset(language);
        for (const Place& p : kPlaces) {
            SCOPED_TRACE(std::string(language) + " " + p.node);
            const Node* n = g->engine().Find(p.node);
            ASSERT_NE(n, nullptr);
            ASSERT_TRUE(n->text);
            std::string value = p.key ? doc["popups"][p.key].get<std::string>() : n->text->value;
            if (p.then) value += " · " + doc["popups"][p.then].get<std::string>();
            ASSERT_FALSE(value.empty());
            const Text& t = *n->text;
            TTF_Font* font = TTF_OpenFont((fonts + (t.bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf")).c_str(), static_cast<int>(t.fontSize));
            ASSERT_NE(font, nullptr);
            if (t.wrap) {
                SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, value.c_str(), SDL_Color{0, 0, 0, 255}, static_cast<Uint32>(n->width));
                ASSERT_NE(s, nullptr);
                EXPECT_LE(s->w, n->width) << value;
                EXPECT_LE(s->h, n->height) << value;
                SDL_FreeSurface(s);
            } else {
                int w = 0, h = 0;
                ASSERT_EQ(TTF_SizeUTF8(font, value.c_str(), &w, &h), 0);
                EXPECT_LE(w, n->width) << value;
                EXPECT_LE(h, n->height) << value;
            }
            TTF_CloseFont(font);
        }
    }
}

}  // namespace
