// The language chosen at start: the stored choice first, otherwise the system language; the bar
// labelled in it; and a text asset that is missing or broken leaving empty labels, not a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "popups/localization.h"
#include "popups/popups_controller.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Start {
    std::string store = ":memory:";
    std::string language = "en";
    std::map<std::string, int> stored;
    std::string assets;     // empty: the built assets
};

std::unique_ptr<TestGame> StartBar(const Start& s) {
    GameOptions o;
    o.scene = Fixture("popups/bar_labels.json");
    o.store = s.store;
    o.assets = s.assets;
    if (!s.stored.empty()) {
        SettingsStore before(s.store);
        for (const auto& [k, v] : s.stored) before.SetInt(k, v);
    }
    auto g = StartGame(o, {}, [&](ScriptedPlatform& p) { p.language.code = s.language; });
    EXPECT_TRUE(g->game) << g->error;
    return g;
}

std::vector<std::string> BarLabels(TestGame& g) {
    std::vector<std::string> out;
    for (const char* b : {"Settings Button", "Levels Button", "Gameplay Button", "Hint Button"})
        out.push_back(g.engine().Find(std::string("Bar/") + b + "/Text")->text->value);
    return out;
}

const std::vector<std::string> kEnglish = {"Settings", "Levels", "Play", "Hints"};
const std::vector<std::string> kRussian = {"Настройки", "Уровни", "Играть", "Подсказки"};

TEST(LocalizationStart, TheSystemLanguageChoosesWhenNothingIsStored) {
    struct Case {
        const char* code;
        bool russian;
    };
    for (const Case& c : {Case{"uk", true}, Case{"be", true}, Case{"ru", true}, Case{"ru-RU", true}, Case{"en", false},
                          Case{"de", false}, Case{"pt", false}, Case{"", false}}) {
        SCOPED_TRACE(c.code);
        TempDir dir;
        Start s;
        s.store = dir.File("store.db");
        s.language = c.code;
        auto g = StartBar(s);
        EXPECT_EQ(BarLabels(*g), c.russian ? kRussian : kEnglish);
        EXPECT_FALSE(g->game->store().HasKey("Language")) << "the start never stores a language";
        EXPECT_TRUE(g->game->store().All().empty());
    }
}

TEST(LocalizationStart, AStoredChoiceOutranksTheSystemLanguage) {
    struct Case {
        int stored;
        const char* system;
        bool russian;
    };
    for (const Case& c : {Case{1, "en", true}, Case{0, "ru", false}, Case{2, "ru", false}, Case{-1, "uk", false}, Case{1, "uk", true}}) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + c.system);
        TempDir dir;
        Start s;
        s.store = dir.File("store.db");
        s.language = c.system;
        s.stored = {{"Language", c.stored}};
        auto g = StartBar(s);
        EXPECT_EQ(BarLabels(*g), c.russian ? kRussian : kEnglish);
        EXPECT_EQ(g->game->store().GetInt("Language"), c.stored) << "left as it was";
    }
}

TEST(LocalizationStart, LookupsOfAbsentKeysAndSectionsGiveNoText) {
    Start s;
    auto g = StartBar(s);
    const Localization& texts = *g->engine().Get<Localization>();
    EXPECT_EQ(texts.GetStringMenu("levels"), "Levels");
    EXPECT_EQ(texts.GetStringPopups("cancel"), "Cancel");
    EXPECT_EQ(texts.GetStringMenu("cancel"), "") << "a key of the other section";
    EXPECT_EQ(texts.GetStringPopups("Levels"), "") << "keys match letter for letter";
    EXPECT_EQ(texts.GetStringPopups(""), "");
    // Two games in one process each keep their own language's texts.
    Start russian;
    russian.language = "ru";
    auto other = StartBar(russian);
    EXPECT_EQ(other->engine().Get<Localization>()->GetStringPopups("cancel"), "Отмена");
    EXPECT_EQ(texts.GetStringPopups("cancel"), "Cancel");
}

// A copy of the built assets' texts, one of them replaced, for a start on a damaged build.
std::string AssetsWithEnglish(const TempDir& dir, const std::optional<std::string>& english) {
    const std::string root = dir.File("assets");
    fs::create_directories(root + "/Localization");
    fs::copy_file(AssetsDir() + "/Localization/RU.json", root + "/Localization/RU.json");
    if (english) std::ofstream(root + "/Localization/EN.json") << *english;
    return root;
}

TEST(LocalizationStart, AMissingOrBrokenTextAssetLeavesTheLabelsEmptyAndSaysWhichFile) {
    struct Case {
        const char* name;
        std::optional<std::string> english;
    };
    for (const Case& c : {Case{"missing", std::nullopt}, Case{"not JSON", std::string("{\"menu\": {\"levels\": ")},
                          Case{"not an object", std::string("[\"Levels\"]")}, Case{"a section of the wrong kind", std::string("{\"menu\": 3}")}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Start s;
        s.assets = AssetsWithEnglish(dir, c.english);
        testing::internal::CaptureStderr();
        auto g = StartBar(s);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(g->game);
        EXPECT_EQ(BarLabels(*g), std::vector<std::string>(4, ""));
        if (std::string(c.name) == "a section of the wrong kind") {
            EXPECT_EQ(err.find("EN"), std::string::npos) << "valid JSON is no fault of the file: " << err;
        } else {
            EXPECT_NE(err.find("Localization/EN"), std::string::npos) << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one message: " << err;
        }
        // The other language still loads.
        ASSERT_EQ(g->Run("call Localization.Language 1\ncall Localization.Buttons"), "");
        EXPECT_EQ(BarLabels(*g), kRussian);
    }
}

TEST(LocalizationStart, TheFrameStandsOnTheChosenLanguageAtStart) {
    struct Case {
        const char* system;
        std::optional<int> stored;
        const char* button;
    };
    for (const Case& c : {Case{"uk", std::nullopt, "Russian Button"}, Case{"en", std::nullopt, "English Button"},
                          Case{"ru", 2, "English Button"}, Case{"en", 1, "Russian Button"}}) {
        SCOPED_TRACE(std::string(c.system) + " " + c.button);
        TempDir dir;
        const std::string store = dir.File("store.db");
        if (c.stored) SettingsStore(store).SetInt("Language", *c.stored);
        GameOptions o;
        o.store = store;
        auto g = StartGame(o, {}, [&](ScriptedPlatform& p) { p.language.code = c.system; });
        ASSERT_TRUE(g->game) << g->error;
        const Node* stroke = g->engine().Find("Settings/SettingsPopup/Stroke");
        const Node* button = g->engine().Find(std::string("Settings/SettingsPopup/") + c.button);
        ASSERT_TRUE(stroke && button);
        EXPECT_EQ(stroke->position, button->position);
        EXPECT_EQ(g->engine().Get<Popups_Controller>()->stroke, stroke);
    }
}

}  // namespace

namespace {

// The same choice on the whole game: the bottom bar that the menus lay out, labelled at start.
TEST(LocalizationStart, TheGamesBottomBarIsLabelledInTheStartLanguage) {
    struct Case {
        const char* system;
        std::optional<int> stored;
        bool russian;
    };
    for (const Case& c : {Case{"uk", std::nullopt, true}, Case{"be", std::nullopt, true}, Case{"ru", std::nullopt, true},
                          Case{"en", std::nullopt, false}, Case{"ru", 2, false}}) {
        SCOPED_TRACE(c.system);
        TempDir dir;
        const std::string store = dir.File("store.db");
        if (c.stored) SettingsStore(store).SetInt("Language", *c.stored);
        GameOptions o;
        o.store = store;
        auto g = StartGame(o, {}, [&](ScriptedPlatform& p) { p.language.code = c.system; });
        ASSERT_TRUE(g->game) << g->error;
        ASSERT_EQ(g->Run("wait 1"), "");
        std::vector<std::string> labels;
        for (const char* b : {"Settings Button", "Levels Button", "Gameplay Button", "Hint Button"}) {
            const Node* text = g->engine().Find(std::string("Bar/") + b + "/Text");
            ASSERT_NE(text, nullptr) << b;
            labels.push_back(text->text->value);
        }
        EXPECT_EQ(labels, c.russian ? kRussian : kEnglish);
        EXPECT_EQ(g->game->store().HasKey("Language"), c.stored.has_value());
    }
}

}  // namespace
