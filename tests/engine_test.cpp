// The engine on its own: the clock with tweens and timed sequences, input routing, the scene
// loader's checks and the screenshot, on a small fixture scene.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <sstream>

#include "core/controller.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/sequences.h"
#include "core/tweens.h"
#include "game.h"
#include "gameplay/gameplay_controller.h"
#include "platform/headless_driver.h"
#include "support/test_support.h"

namespace {

// A controller that exercises the engine: a tween with a completion, a two-step sequence, and
// a record of clicks and of the touches seen at each click.
class Fixture_Controller : public Controller {
public:
    Node* target = nullptr;
    std::vector<Node*> items;
    bool completed = false;
    int step = 0;
    std::vector<int> clicks;
    std::vector<int> touches;

    const char* ClassName() const override { return "Fixture_Controller"; }
    void Reflect(Fields& f) override {
        f.Field("target", target);
        f.Field("items", items);
        f.State("completed", completed);
        f.State("step", step);
        f.State("clicks", clicks);
        f.State("touches", touches);
    }
    void Bind(Methods& m) override {
        m.Add("Begin", [this] {
            engine->Tween(*target, TweenProperty::Scale, 2, 0.5, {.onComplete = [this] { completed = true; }});
            engine->StartRoutine(Steps());
        });
        m.AddInt("Count", [this](int n) { clicks.push_back(n); });
        m.Add("Touches", [this] { touches.push_back(engine->Pointer().TouchCount()); });
    }
    Routine Steps() {
        step = 1;
        co_await engine->Wait(0.3);
        step = 2;
        co_await engine->Wait(0.4);
        step = 3;
    }
};

std::unique_ptr<TestGame> StartFixture(const std::string& scene = Fixture("engine/scene.json"), const std::string& store = ":memory:") {
    GameOptions options;
    options.scene = scene;
    options.store = store;
    return StartGame(options, [](SceneTypes& t) { t.controllers.Register<Fixture_Controller>("Fixture_Controller"); });
}

nlohmann::json Fixture(TestGame& g) { return g.Dump()["controllers"]["Fixture_Controller"]; }

}  // namespace

TEST(EngineClock, TweenCompletionAndSequenceLandAtTheirMoments) {
    auto g = StartFixture();
    ASSERT_TRUE(g->game) << g->error;
    ASSERT_EQ(g->Run("tap Go"), "");
    // The sequence runs at once up to its first wait; the tween has not moved yet.
    EXPECT_EQ(Fixture(*g)["step"], 1);
    EXPECT_EQ(g->Node("Target")["scale"], 1.0);

    ASSERT_EQ(g->Run("wait 0.25"), "");
    auto d = g->Dump();
    EXPECT_EQ(d["controllers"]["Fixture_Controller"]["step"], 1);
    EXPECT_GT(d["nodes"]["Target"]["scale"].get<double>(), 1.5);    // out-quad: most of the way early
    EXPECT_LT(d["nodes"]["Target"]["scale"].get<double>(), 2.0);
    EXPECT_FALSE(d["controllers"]["Fixture_Controller"]["completed"].get<bool>());

    ASSERT_EQ(g->Run("wait 0.1"), "");   // 0.35 s: past the first wait
    EXPECT_EQ(Fixture(*g)["step"], 2);
    ASSERT_EQ(g->Run("wait 0.1334"), "");  // 0.5 s: the tween ends, its completion runs
    EXPECT_EQ(g->Node("Target")["scale"], 2.0);
    EXPECT_TRUE(Fixture(*g)["completed"].get<bool>());
    EXPECT_EQ(Fixture(*g)["step"], 2);
    ASSERT_EQ(g->Run("wait 0.2"), "");   // 0.7 s: the last step
    EXPECT_EQ(Fixture(*g)["step"], 3);
    EXPECT_TRUE(g->engine().Idle());
}

TEST(EngineClock, LaterTweenPrevailsWhileEarlierCompletionStillRuns) {
    // The later tween wins whether it ends after the earlier one or before it: a shorter
    // newcomer must not hand the property back to the older tween when it is done.
    struct Case {
        double firstSeconds, secondSeconds;
    };
    for (const Case c : {Case{0.5, 1.0}, Case{1.0, 0.3}}) {
        SCOPED_TRACE("first " + std::to_string(c.firstSeconds) + " s, second " + std::to_string(c.secondSeconds) + " s");
        Node root("");
        Node& n = root.AddChild(std::make_unique<Node>("N"));
        Tweens tweens;
        std::vector<std::string> done;
        tweens.To(n, TweenProperty::AnchoredX, 100, c.firstSeconds, {.onComplete = [&] { done.push_back("first"); }});
        tweens.Update(0.1);
        tweens.To(n, TweenProperty::AnchoredX, -50, c.secondSeconds, {.snap = true, .onComplete = [&] { done.push_back("second"); }});
        const double end = 0.1 + std::max(c.firstSeconds - 0.1, c.secondSeconds);
        float last = n.position.x;
        for (double t = 0.1; t < end + 0.05; t += 0.1) {
            tweens.Update(0.1);
            // From its first frame the second owns the value: snapped to units, heading for -50.
            EXPECT_EQ(n.position.x, std::round(n.position.x)) << "at " << t + 0.1 << " s";
            EXPECT_LE(n.position.x, last) << "at " << t + 0.1 << " s";
            last = n.position.x;
        }
        // Both completions run, each at its own end.
        ASSERT_EQ(done.size(), 2u);
        EXPECT_EQ(done[0], c.firstSeconds - 0.1 < c.secondSeconds ? "first" : "second");
        EXPECT_EQ(n.position.x, -50);
    }
}

TEST(EngineClock, SequencesDueInOneFrameResumeInWakeThenStartOrder) {
    // A long frame (a stall) makes several waits run out at once; they resume as if the frames
    // had been short: the earliest wake first, and for equal wakes the one started first.
    Sequences sequences;
    std::vector<std::string> log;
    auto step = [&](std::string name, double wait) -> Routine {
        co_await sequences.After(wait);
        log.push_back(name);
    };
    sequences.Start(step("a", 0.5));
    sequences.Start(step("b", 0.5));
    sequences.Start(step("c", 0.3));
    sequences.Start(step("d", 0.5));
    sequences.Update(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_FALSE(sequences.Busy());
}

TEST(EngineClock, ZeroDurationLandsAtOnceAndCompletesNextFrame) {
    Node root("");
    Node& n = root.AddChild(std::make_unique<Node>("N"));
    n.image = Image{};
    Tweens tweens;
    bool done = false;
    tweens.To(n, TweenProperty::Alpha, 0, 0, {.onComplete = [&] { done = true; }});
    EXPECT_EQ(n.image->color.a, 0);
    EXPECT_FALSE(done);
    tweens.Update(1.0 / 60);
    EXPECT_TRUE(done);
}

TEST(EngineClock, HandlesTellWhetherATweenOrRoutineRunsAndStopIt) {
    Node root("");
    Node& n = root.AddChild(std::make_unique<Node>("N"));
    Tweens tweens;
    bool completed = false;
    TweenHandle none;
    EXPECT_FALSE(none.Running());
    none.Stop();    // names nothing: does nothing
    TweenHandle slide = tweens.To(n, TweenProperty::AnchoredX, 100, 1.0, {.onComplete = [&] { completed = true; }});
    TweenHandle fade = tweens.To(n, TweenProperty::Scale, 2, 0.2);
    tweens.Update(0.5);
    EXPECT_TRUE(slide.Running());
    EXPECT_FALSE(fade.Running());   // ended on its own
    const float stoppedAt = n.position.x;
    slide.Stop();
    EXPECT_FALSE(slide.Running());
    for (int i = 0; i < 10; ++i) tweens.Update(0.1);
    EXPECT_EQ(n.position.x, stoppedAt);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(tweens.Busy());

    // Routines: stopped while waiting, stopped from their own body, and stopped by an earlier
    // routine due in the same frame.
    Sequences sequences;
    std::vector<std::string> log;
    RoutineHandle self, victim;
    auto steps = [&](std::string name, double wait, RoutineHandle* stopInside) -> Routine {
        log.push_back(name + " 1");
        co_await sequences.After(wait);
        log.push_back(name + " 2");
        if (stopInside) stopInside->Stop();
        co_await sequences.After(wait);
        log.push_back(name + " 3");
    };
    RoutineHandle waiting = sequences.Start(steps("w", 0.5, nullptr));
    self = sequences.Start(steps("s", 0.5, &self));
    sequences.Start(steps("k", 0.2, &victim));
    victim = sequences.Start(steps("v", 0.2, nullptr));
    EXPECT_TRUE(waiting.Running());
    waiting.Stop();
    EXPECT_FALSE(waiting.Running());
    sequences.Update(0.2);   // k stops v, due in the same frame after it
    sequences.Update(0.5);   // s stops itself
    sequences.Update(2.0);
    EXPECT_EQ(log, (std::vector<std::string>{"w 1", "s 1", "k 1", "v 1", "k 2", "k 3", "s 2"}));
    EXPECT_FALSE(self.Running());
    EXPECT_FALSE(victim.Running());
    EXPECT_FALSE(sequences.Busy());
}

TEST(EngineThreads, HooksStepsAndAdNotificationsRunOnTheThreadOfTheFrames) {
    // The window loads the game on a thread of its own while the display opens; the start-up
    // hooks must still run where the frames do, and the engine counts any entry from elsewhere.
    struct Case {
        bool loadElsewhere, beginElsewhere;
        bool offThread;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(std::string("loaded ") + (c.loadElsewhere ? "on a thread" : "here") + ", begun " + (c.beginElsewhere ? "on a thread" : "here"));
        ScriptedPlatform platform;
        SceneTypes types;
        RegisterGameTypes(types);
        GameOptions options;
        options.assets = AssetsDir();
        options.store = ":memory:";
        std::unique_ptr<Game> game;
        std::string error;
        auto load = [&] {
            game = Game::Load(options, types, platform.Facades(), error);
            if (game && c.beginElsewhere) game->Begin();
        };
        if (c.loadElsewhere)
            std::thread(load).join();
        else
            load();
        ASSERT_TRUE(game) << error;
        if (!c.beginElsewhere) game->Begin();
        // Every notification of both networks, beside the controller's own handlers: where it ran.
        std::vector<std::pair<std::string, std::thread::id>> heard;
        struct Recorder : SecondaryAdListener {
            std::vector<std::pair<std::string, std::thread::id>>& heard;
            explicit Recorder(std::vector<std::pair<std::string, std::thread::id>>& h) : heard(h) {}
            void OnAdsReady(const std::string& p) override { heard.push_back({"ready " + p, std::this_thread::get_id()}); }
            void OnAdsError(const std::string& m) override { heard.push_back({"error " + m, std::this_thread::get_id()}); }
            void OnAdsStart(const std::string& p) override { heard.push_back({"start " + p, std::this_thread::get_id()}); }
            void OnAdsFinish(const std::string& p, ShowResult) override { heard.push_back({"finish " + p, std::this_thread::get_id()}); }
        } recorder(heard);
        const AdNetworks& networks = game->engine().Ads();
        networks.secondary->AddListener(&recorder);
        RewardBasedVideoAd& video = networks.primary->RewardBasedVideoInstance();
        auto note = [&heard](const char* what) {
            return [&heard, what](RewardBasedVideoAd*, const auto&) { heard.push_back({what, std::this_thread::get_id()}); };
        };
        video.OnAdLoaded += note("loaded");
        video.OnAdFailedToLoad += note("failed to load");
        video.OnAdOpening += note("opening");
        video.OnAdStarted += note("started");
        video.OnAdRewarded += note("rewarded");
        video.OnAdClosed += note("closed");
        game->engine().Get<Gameplay_Controller>()->numberOfHint = 1;   // the video asked for grants hint 1
        std::ostringstream out;
        HeadlessDriver driver(game->engine(), &platform, out);
        // The hint grant's timed step, the first ads' load notifications, a slide's completion,
        // failed loads of both networks, and a rewarded video watched to its end.
        for (const char* line : {"wait 3", "press Decor_Controller.LevelsButton", "wait 1", "ad primary rewarded fail",
                                 "ad secondary display fail", "wait 0.1", "ad primary rewarded ready", "wait 0.1",
                                 "call ADS_Controller.PlusHintFromAD", "wait 0.1", "ad finish", "wait 1"})
            ASSERT_EQ(driver.Execute(line), "") << line;
        EXPECT_EQ(game->engine().Get<Gameplay_Controller>()->hintShowAnswerCount, 1000);
        const auto ads = driver.Dump()["ads"].dump();
        EXPECT_NE(ads.find("\"loaded\":true"), std::string::npos) << ads;
        std::set<std::string> kinds;
        for (const auto& [what, thread] : heard) {
            kinds.insert(what.substr(0, what.find(' ')));
            EXPECT_EQ(thread, std::this_thread::get_id()) << what;
        }
        for (const char* kind : {"ready", "error", "loaded", "failed", "opening", "started", "rewarded", "closed"})
            EXPECT_TRUE(kinds.count(kind)) << kind << " was never heard";
        EXPECT_EQ(game->engine().OffThreadEntries() > 0, c.offThread) << game->engine().OffThreadEntries();
    }
}

TEST(EngineInput, DimmerTakesTheTapHiddenChildIgnoresIt) {
    auto g = StartFixture();
    ASSERT_TRUE(g->game) << g->error;
    ASSERT_EQ(g->Run("tap Covered\ntap Hidden/Child"), "");
    EXPECT_TRUE(Fixture(*g)["clicks"].empty());
    // Once the dimmer goes, the same tap reaches the button.
    g->engine().Find("Dimmer")->active = false;
    ASSERT_EQ(g->Run("tap Covered"), "");
    EXPECT_EQ(Fixture(*g)["clicks"], nlohmann::json::array({1}));
}

TEST(EngineInput, DragScrollsTheListAndClicksNothing) {
    auto g = StartFixture();
    ASSERT_TRUE(g->game) << g->error;
    // The list spans x 60..360 and y 230..550 on the screen; drag up by 200 pixels.
    ASSERT_EQ(g->Run("drag 210 300 210 500 0.2"), "");
    EXPECT_TRUE(Fixture(*g)["clicks"].empty());
    const double y = g->Node("List/Content")["y"].get<double>();
    EXPECT_GE(y, 190);
    ASSERT_EQ(g->Run("wait 2"), "");   // the fling settles inside the content's reach
    EXPECT_LE(g->Node("List/Content")["y"].get<double>(), 640);
    EXPECT_TRUE(g->engine().Idle());
    // A plain tap on an item in view clicks it; one scrolled out of the view above does not.
    const double settled = g->Node("List/Content")["y"].get<double>();
    int inView = -1, above = -1;
    for (int i = 0; i < 6; ++i) {
        const double centre = 390 + settled + 100 - 160 * i;
        if (inView < 0 && centre > 250 && centre < 530) inView = i;
        if (centre > 620) above = i;
    }
    ASSERT_GE(inView, 0) << settled;
    SCOPED_TRACE("content at " + std::to_string(settled) + ", item in view " + std::to_string(inView) + " rect " + g->Node("List/Content/Item (" + std::to_string(inView) + ")")["rect"].dump());
    ASSERT_GE(above, 0);
    ASSERT_EQ(g->Run("tap List/Content/Item (" + std::to_string(above) + ")"), "");
    EXPECT_TRUE(Fixture(*g)["clicks"].empty());
    ASSERT_EQ(g->Run("tap List/Content/Item (" + std::to_string(inView) + ")"), "");
    EXPECT_EQ(Fixture(*g)["clicks"], nlohmann::json::array({10 + inView}));
}

TEST(EngineInput, TwoFingerTapIsSeenAsTwoTouches) {
    auto g = StartFixture();
    ASSERT_TRUE(g->game) << g->error;
    ASSERT_EQ(g->Run("tap Toucher\ntouches 2\ntap Toucher\ntap Toucher"), "");
    EXPECT_EQ(Fixture(*g)["touches"], nlohmann::json::array({1, 2, 1}));
}

TEST(EngineInput, AReleaseOverAnotherNodeClicksNeither) {
    auto g = StartFixture();
    ASSERT_TRUE(g->game) << g->error;
    // Screen pixels, origin bottom left: Toucher stands at (560, 760), Go at (160, 1140), the
    // covered button under its dimmer at (160, 940).
    ASSERT_EQ(g->Run("drag 560 760 160 1140 0.1\ndrag 160 1140 560 760 0.1\ndrag 560 760 160 940 0.1"), "");
    EXPECT_TRUE(Fixture(*g)["touches"].empty());
    EXPECT_TRUE(Fixture(*g)["clicks"].empty());
    EXPECT_EQ(Fixture(*g)["step"], 0);
    // Down and up on the same button, even a little apart, is a click.
    ASSERT_EQ(g->Run("drag 560 760 565 765 0.1"), "");
    EXPECT_EQ(Fixture(*g)["touches"], nlohmann::json::array({1}));
}

TEST(EngineInput, ARotatedButtonIsHitByItsOwnShape) {
    // A bar 200 wide and 20 high turned upright: it covers x 90..110 and y 0..200 about (100, 100).
    Node root("");
    root.width = 720;
    root.height = 1280;
    Node& turned = root.AddChild(std::make_unique<Node>("Turned"));
    turned.button = std::make_unique<Button>();
    turned.width = 200;
    turned.height = 20;
    const Vec2 centre = root.WorldPosition();
    turned.position = {100 - centre.x, 100 - centre.y};
    struct Case {
        float rotation, x, y;
        bool hit;
    };
    for (const Case c : {Case{0, 180, 100, true}, Case{0, 100, 180, false}, Case{90, 100, 180, true}, Case{90, 180, 100, false},
                         Case{-90, 100, 20, true}, Case{45, 150, 150, true}, Case{45, 150, 50, false}}) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        turned.rotation = c.rotation;
        Input input(root);
        EXPECT_EQ(input.HitTest({c.x, c.y}), c.hit ? &turned : nullptr);
    }
}

TEST(EngineScene, BadSceneFilesNameTheProblem) {
    TempDir dir;
    const std::string good = Fixture("engine/scene.json");
    std::ifstream in(good);
    const nlohmann::json base = nlohmann::json::parse(in);
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> spoil;
        const char* expected;
    } cases[] = {
        {"unknown path", [](nlohmann::json& s) { s["root"]["children"][1]["components"][0]["fields"]["target"] = "Nowhere"; },
         "Logic: Fixture_Controller.target: unknown path \"Nowhere\""},
        {"unknown handler", [](nlohmann::json& s) { s["root"]["children"][2]["button"]["onClick"][0] = "Fixture_Controller.Vanish"; },
         "Go: binding \"Fixture_Controller.Vanish\": unknown handler \"Vanish\""},
        {"unknown field", [](nlohmann::json& s) { s["root"]["children"][1]["components"][0]["fields"]["colour"] = 1; },
         "Logic: Fixture_Controller: unknown field \"colour\""},
        {"wrong type", [](nlohmann::json& s) { s["root"]["children"][1]["components"][0]["fields"]["target"] = 7; },
         "Fixture_Controller.target: wrong type"},
        {"argument missing", [](nlohmann::json& s) { s["root"]["children"][4]["button"]["onClick"][0] = "Fixture_Controller.Count"; },
         "the handler takes an integer"},
        {"unknown class", [](nlohmann::json& s) { s["root"]["children"][1]["components"][0]["class"] = "Ghost_Controller"; },
         "unknown controller class \"Ghost_Controller\""},
        {"unknown node key", [](nlohmann::json& s) { s["root"]["children"][3]["colour"] = 1; }, "Target: unknown key \"colour\" in node"},
    };
    for (const auto& c : cases) {
        nlohmann::json spoilt = base;
        c.spoil(spoilt);
        const std::string file = dir.File(std::string(c.what) + ".json");
        std::ofstream(file) << spoilt.dump();
        auto g = StartFixture(file);
        EXPECT_FALSE(g->game) << c.what;
        EXPECT_NE(g->error.find(file), std::string::npos) << c.what << ": " << g->error;
        EXPECT_NE(g->error.find(c.expected), std::string::npos) << c.what << ": " << g->error;
    }
    std::ofstream(dir.File("broken.json")) << "{\"root\": {\"children\": [";
    auto g = StartFixture(dir.File("broken.json"));
    EXPECT_NE(g->error.find("not valid JSON"), std::string::npos) << g->error;
}

// A template's children come with it; a node, or a template nearer to it, that has children of
// its own has those instead.
TEST(EngineScene, TemplatesBringTheirChildrenUnlessANearerOneHasSome) {
    TempDir dir;
    const std::string file = dir.File("templates.json");
    std::ofstream(file) << R"({
      "values": {"w": 30, "label": "thirty"},
      "templates": {
        "Card": {"width": "$w", "children": [{"name": "Face", "text": {"value": "$label"}}, {"name": "Back"}]},
        "Big": {"use": "Card", "scale": 2},
        "Boxed": {"use": "Big", "children": [{"name": "Box"}]},
        "Top": {"use": "Boxed", "height": 5}
      },
      "root": {"children": [
        {"name": "Row", "children": [{"repeat": 2, "dx": 10, "node": {"name": "C{i}", "use": "Big"}}]},
        {"name": "Own", "use": "Big", "children": [{"name": "Mine"}]},
        {"name": "Topped", "use": "Top"}
      ]}
    })";
    auto g = StartFixture(file);
    ASSERT_TRUE(g->game) << g->error;
    const Node& root = g->engine().Root();
    for (const char* card : {"Row/C0", "Row/C1"}) {
        const Node& c = root.Get(card);
        EXPECT_EQ(c.width, 30) << card;
        EXPECT_EQ(c.scale, 2) << card;
        ASSERT_EQ(c.Children().size(), 2u) << card;
        EXPECT_EQ(root.Get(std::string(card) + "/Face").text->value, "thirty") << card;
        EXPECT_NE(root.Find(std::string(card) + "/Back"), nullptr) << card;
    }
    EXPECT_EQ(root.Get("Row/C1").position.x, 10);
    ASSERT_EQ(root.Get("Own").Children().size(), 1u);
    EXPECT_NE(root.Find("Own/Mine"), nullptr);
    const Node& topped = root.Get("Topped");
    EXPECT_EQ(topped.height, 5);
    EXPECT_EQ(topped.scale, 2);
    ASSERT_EQ(topped.Children().size(), 1u);
    EXPECT_NE(root.Find("Topped/Box"), nullptr);
}

// Two children of one parent may not share a name, however they came to be there (written out or
// repeated); the same name under different parents is fine.
TEST(EngineScene, SiblingNamesDifferUnderEachParent) {
    TempDir dir;
    struct Case {
        const char* what;
        const char* children;
        const char* error;   // empty: the scene loads
    } cases[] = {
        {"written twice", R"([{"name": "A"}, {"name": "B"}, {"name": "A"}])", "A: two nodes with this path"},
        {"deep down", R"([{"name": "P", "children": [{"name": "Q"}, {"name": "R", "children": [{"name": "S"}, {"name": "S"}]}]}])",
         "P/R/S: two nodes with this path"},
        {"repeat without its number", R"([{"repeat": 3, "node": {"name": "Card"}}])", "Card: two nodes with this path"},
        {"repeat meets a written one", R"([{"name": "C2"}, {"repeat": 3, "node": {"name": "C{i}"}}])", "C2: two nodes with this path"},
        {"same name, other parents", R"([{"name": "A", "children": [{"name": "X"}]}, {"name": "B", "children": [{"name": "X"}]}, {"name": "X"}])",
         ""},
        {"numbered repeat", R"([{"repeat": 500, "node": {"name": "C{i}"}}])", ""},
    };
    for (const auto& c : cases) {
        const std::string file = dir.File(std::string(c.what) + ".json");
        std::ofstream(file) << R"({"root": {"children": )" << c.children << "}}";
        auto g = StartFixture(file);
        if (*c.error == 0) {
            EXPECT_TRUE(g->game) << c.what << ": " << g->error;
            continue;
        }
        EXPECT_FALSE(g->game) << c.what;
        EXPECT_NE(g->error.find(c.error), std::string::npos) << c.what << ": " << g->error;
    }
}

TEST(EngineScreenshot, WritesTheFrameAsAPlayerSeesIt) {
    auto g = StartFixture();
    ASSERT_TRUE(g->game) << g->error;
    TempDir dir;
    const std::string file = dir.File("frame.png");
    ASSERT_EQ(g->Run("screenshot " + file), "");
    SDL_Surface* raw = IMG_Load(file.c_str());
    ASSERT_NE(raw, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_EQ(s->w, 720);
    ASSERT_EQ(s->h, 1280);
    auto pixel = [&](int x, int yUp) {   // screen pixels, y up as the dump gives them
        const auto* p = static_cast<const Uint8*>(s->pixels) + (1279 - yUp) * s->pitch + x * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The background, the button's colour, and the tinted, half-faded square over the sky.
    EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{191, 232, 240}));
    EXPECT_EQ(pixel(160, 1140), (std::array<int, 3>{43, 179, 191}));
    const auto tinted = pixel(510, 520);
    EXPECT_GT(tinted[0], 215);
    EXPECT_LT(tinted[1], 175);
    // Text is drawn: the English line holds dark pixels along its middle.
    int dark = 0;
    for (int x = 60; x < 660; ++x) dark += pixel(x, 60)[0] < 120;
    EXPECT_GT(dark, 20);
    SDL_FreeSurface(s);
    if (const char* keep = std::getenv("PICQUIZ_KEEP_SCREENSHOTS")) std::filesystem::copy_file(file, std::string(keep) + "/engine_fixture.png", std::filesystem::copy_options::overwrite_existing);
}
