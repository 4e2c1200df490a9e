// The frame that the window and the page share, on SDL's dummy video driver with a software
// renderer: the clock split at a timed step, events reaching the game, and a still game drawing
// nothing.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "core/controller.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/scene_loader.h"
#include "core/scripted_platform.h"
#include "core/settings_store.h"
#include "fixtures/engine/fixture_controller.h"
#include "platform/sdl_frame.h"

namespace {

class SdlFrame : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        window = SDL_CreateWindow("frame", 0, 0, 360, 640, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        surface = SDL_CreateRGBSurfaceWithFormat(0, 360, 640, 32, SDL_PIXELFORMAT_ARGB8888);
        target = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        engine = std::make_unique<Engine>(store, platform.Facades(), TextAssets(PICQUIZ_ASSETS_DIR), nlohmann::json::object());
        SceneTypes types;
        types.controllers.Register<Fixture_Controller>("Fixture_Controller");
        ASSERT_EQ(LoadScene(*engine, types, PICQUIZ_FIXTURES_DIR "/engine/scene.json", PICQUIZ_ASSETS_DIR), "");
        engine->StartAll();
        renderer = std::make_unique<Renderer>(target, PICQUIZ_ASSETS_DIR, "/usr/share/fonts/truetype/dejavu");
        out = std::make_unique<SdlOutput>(SdlOutput{*engine, *renderer, layout, window, target, {}});
        controller = engine->Get<Fixture_Controller>();
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override {
        out.reset();
        renderer.reset();
        engine.reset();
        if (target) SDL_DestroyRenderer(target);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        TTF_Quit();
        SDL_Quit();
    }
    // A left click at the centre of the node, in the window's coordinates (top left, y down).
    void Click(const std::string& path) {
        const Viewport v = layout.Fit(engine->Root(), target);
        const Rect r = Input::ScreenRect(engine->Root().Get(path));
        const int x = static_cast<int>(v.ToPixelX(r.left + r.width / 2)), y = static_cast<int>(v.ToPixelY(r.bottom + r.height / 2));
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
    }

    SettingsStore store{":memory:"};
    ScriptedPlatform platform;
    std::unique_ptr<Engine> engine;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* target = nullptr;
    std::unique_ptr<Renderer> renderer;
    OutputLayout layout;
    std::unique_ptr<SdlOutput> out;
    Fixture_Controller* controller = nullptr;
};

}  // namespace

TEST_F(SdlFrame, AStillGameDrawsOnlyWhenAskedAndAnEventThatChangesNothingLeavesItStill) {
    bool dirty = true;
    auto never = [](const SDL_Event&) { return false; };
    EXPECT_TRUE(RunFrame(*out, {.before = 1.0 / 60}, dirty, never));
    EXPECT_FALSE(dirty);
    EXPECT_FALSE(RunFrame(*out, {.before = 1.0 / 60}, dirty, never));
    // The click reaches the game even when the backend says it changes nothing; what it starts
    // moves, and that is drawn.
    Click("Go");
    EXPECT_TRUE(RunFrame(*out, {.after = 1.0 / 60}, dirty, never));
    EXPECT_EQ(controller->step, 1);
    EXPECT_GT(controller->target->scale, 1.0f);
}

TEST_F(SdlFrame, TheTimeBeforeAndAfterTheEventsBothMoveTheClock) {
    bool dirty = false;
    auto changes = [](const SDL_Event&) { return true; };
    Click("Go");
    // After the events: the tween the click started has had the frame's time.
    ASSERT_TRUE(RunFrame(*out, {.after = 0.1}, dirty, changes));
    const float afterEvents = controller->target->scale;
    EXPECT_GT(afterEvents, 1.0f);
    EXPECT_NEAR(engine->Now(), 0.1, 1e-9);
    // Before the events: the clock moves first, and the events of this frame come after it.
    ASSERT_TRUE(RunFrame(*out, {.before = 0.1}, dirty, changes));
    EXPECT_GT(controller->target->scale, afterEvents);
    EXPECT_NEAR(engine->Now(), 0.2, 1e-9);
}

TEST_F(SdlFrame, ATimedStepDueInsideAFrameStartsItsMovementFromItsOwnMoment) {
    // A long frame (a sleep until the step, a stall) must not hand its whole time to the
    // movement that the step starts part way through it, whether the frame's time comes before
    // the events (the window, the page after a sleep) or after them (the page while it moves).
    auto changes = [](const SDL_Event&) { return true; };
    Node& target = *controller->target;
    auto later = [&]() -> Routine {
        co_await engine->Wait(0.5);
        engine->Tween(target, TweenProperty::AnchoredX, target.position.x + 100, 1.0);
    };
    for (const FrameTime time : {FrameTime{.before = 0.8}, FrameTime{.after = 0.8}}) {
        SCOPED_TRACE(time.before > 0 ? "time before the events" : "time after the events");
        bool dirty = false;
        engine->StartRoutine(later());
        const float x0 = controller->target->position.x;
        // The step comes at 0.5 s, so its 1 s movement has had 0.3 s of the frame: about half way
        // with the easing that starts fast, far from the end that the whole 0.8 s would give.
        ASSERT_TRUE(RunFrame(*out, time, dirty, changes));
        const float moved = controller->target->position.x - x0;
        EXPECT_GT(moved, 5.0f);
        EXPECT_LT(moved, 75.0f);
        // Everything ends before the next case starts.
        RunFrame(*out, {.before = 2.0}, dirty, changes);
        EXPECT_NEAR(controller->target->position.x - x0, 100.0f, 1e-3);
        ASSERT_TRUE(engine->Idle());
    }
}

TEST_F(SdlFrame, ANotificationFromANetworksThreadWakesTheSleepingLoopAndReachesTheGame) {
    // Without the wake the loop would sleep out its whole wait (a second in the window; ten here)
    // before the frame that delivers what the network said.
    WakeOnNotification(*engine);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);   // the window's own events from its opening
    ASSERT_EQ(SDL_WaitEventTimeout(nullptr, 0), 0);
    bool delivered = false;
    std::thread network([&] { engine->AdSeam().Post([&] { delivered = true; }); });
    network.join();
    ASSERT_EQ(SDL_WaitEventTimeout(nullptr, 10000), 1) << "the post woke nothing";
    bool dirty = false;
    EXPECT_TRUE(RunFrame(*out, {.before = 0.001}, dirty, [](const SDL_Event&) { return false; }));
    EXPECT_TRUE(delivered);

    // Once the loop has stopped waking, a late post leaves SDL's queue alone.
    StopWaking(*engine);
    engine->AdSeam().Post([] {});
    SDL_PumpEvents();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT), 0);
}
