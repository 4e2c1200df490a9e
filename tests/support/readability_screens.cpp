// The screens and popups the readability tests look at.
#include "support/readability_screens.h"

#include <gtest/gtest.h>

namespace {

// The first level's answer has three letters; its keys 0, 1 and 2 spell a wrong one.
const char* kWrongAnswer = "call Gameplay_Controller.ClickOnKey 0\ncall Gameplay_Controller.ClickOnKey 1\n"
                           "call Gameplay_Controller.ClickOnKey 2\nwait 0.2\n";

}  // namespace

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"play", "", {"Gameplay", "Bar"}, {}},
        {"typed", "call Gameplay_Controller.ClickOnKey 0\ncall Gameplay_Controller.ClickOnKey 1\nwait 1\n", {"Gameplay"}, {}},
        {"revealed", "call Gameplay_Controller.HintShowWords\nwait 1\n", {"Gameplay"}, {}},
        {"wrong", kWrongAnswer, {"Gameplay/PlayArea/Answer"}, {}},
        {"completed", "call Gameplay_Controller.HintShowAnswer\nwait 0.4\n", {"Gameplay"}, {}},
        // The bubble about other games, shown on the fourth pack with two key points.
        {"bubble", "call Gameplay_Controller.JX\nwait 1\n", {"Gameplay/PlayArea/Bubble"}, {}, {{"NowPack", 3}, {"NowLevel", 0}, {"KeyPoint", 2}, {"lastPackNumb", 3}, {"Unlock3 0", 1}}},
        {"levels", "call Gameplay_Controller.HintShowAnswer\nwait 2\npress Decor_Controller.LevelsButton\nwait 1\n",
         {"Levels", "Bar"}, {"Bar/Back"}},
        {"hints", "press Decor_Controller.HintsButton\nwait 1\ntap HintsPanel/Info Button\nwait 1\n", {"HintsPanel"}, {}},
        {"settings", "press Decor_Controller.SettingsButton\nwait 1\n", {"Settings/SettingsPopup"}, {}},
        {"settings, sound off", "press Decor_Controller.SettingsButton\nwait 1\ntap Settings/SettingsPopup/Sound Switch\nwait 0.5\n",
         {"Settings/SettingsPopup"}, {}},
        {"reset", "press Decor_Controller.SettingsButton\nwait 1\ncall Popups_Controller.Progress\nwait 1\n", {"ProgressPopup"}, {}},
        {"no hints", "call Popups_Controller.ShowNoHints 2\nwait 1\n", {"Popups/NoHints"}, {}},
        {"no connection notice", "call Popups_Controller.ShowNoHints 2\nwait 1\ncall Popups_Controller.InternetPopupInPopup\nwait 1\n",
         {"NoConnect"}, {}},
        {"no connection", "call Popups_Controller.Internet\nwait 1\n", {"Popups/Internet"}, {}},
        {"ad", "wait 0.1\ncall ADS_Controller.ShowInterstitial\nwait 0.5\n", {"Ads/Overlay"}, {}},
    };
    return screens;
}

std::unique_ptr<TestGame> StartScreen(const Screen& s, const std::string& language) {
    SceneStart start;
    start.language = language;
    start.stored = s.stored;
    if (!s.stored.empty()) {
        // What is stored beforehand needs a store file; one folder serves the whole run.
        static TempDir dir;
        static int made = 0;
        start.store = dir.File("store" + std::to_string(++made) + ".db");
    }
    auto g = StartScene(start);
    if (!g || !g->game) return g;
    const std::string problem = g->Run(std::string("wait 1\n") + s.script);
    EXPECT_EQ(problem, "") << s.name;
    if (!problem.empty()) return nullptr;
    return g;
}
