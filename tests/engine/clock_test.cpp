// The engine's clock with nothing but the engine linked: tweens, timed sequences and their
// handles, and a scene loaded by the engine whose button starts both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/controller.h"
#include "core/engine.h"
#include "core/scene_loader.h"
#include "core/scripted_platform.h"
#include "core/sequences.h"
#include "core/settings_store.h"
#include "core/tweens.h"
#include "fixtures/engine/fixture_controller.h"

namespace {

// The engine on the fixture scene, with a store in memory and the scripted device.
struct EngineAlone {
    SettingsStore store{":memory:"};
    ScriptedPlatform platform;
    Engine engine{store, platform.Facades(), TextAssets(PICQUIZ_FIXTURES_DIR), nlohmann::json::object()};
    std::string error;
    EngineAlone() {
        SceneTypes types;
        types.controllers.Register<Fixture_Controller>("Fixture_Controller");
        error = LoadScene(engine, types, PICQUIZ_FIXTURES_DIR "/engine/scene.json", PICQUIZ_FIXTURES_DIR);
        engine.StartAll();
    }
    // Frames of 1/60 s until `seconds` have passed.
    void Run(double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) engine.Tick(1.0 / 60);
    }
};

}  // namespace

TEST(EngineClock, ALoadedSceneRunsItsTweenAndSequenceOnTheEnginesFrames) {
    EngineAlone e;
    ASSERT_EQ(e.error, "");
    auto* c = e.engine.Get<Fixture_Controller>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->target, e.engine.Find("Target"));
    EXPECT_EQ(c->items.size(), 6u);
    // A tap on "Go" (screen pixels, origin bottom left) runs its binding.
    e.engine.Pointer().PointerDown(0, {160, 1140});
    e.engine.Pointer().PointerUp(0, {160, 1140});
    EXPECT_EQ(c->step, 1);
    EXPECT_EQ(c->target->scale, 1.0f);
    e.Run(0.25);
    EXPECT_EQ(c->step, 1);
    EXPECT_GT(c->target->scale, 1.5f);
    EXPECT_LT(c->target->scale, 2.0f);
    EXPECT_FALSE(c->completed);
    e.Run(0.1);
    EXPECT_EQ(c->step, 2);
    e.Run(0.2);
    EXPECT_EQ(c->target->scale, 2.0f);
    EXPECT_TRUE(c->completed);
    e.Run(0.2);
    EXPECT_EQ(c->step, 3);
    EXPECT_TRUE(e.engine.Idle());
    EXPECT_EQ(e.engine.OffThreadEntries(), 0);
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
