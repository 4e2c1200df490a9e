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
#include <vector>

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

namespace {

// What the software renderer has drawn on a surface.
std::vector<unsigned char> Pixels(const SDL_Surface* s) {
    const auto* p = static_cast<const unsigned char*>(s->pixels);
    return {p, p + static_cast<std::size_t>(s->pitch) * s->h};
}

}  // namespace

TEST_F(SdlFrame, AtItsFirstRestTheRendererReadiesAHiddenPanelsSpritesAndTheScreenStaysAsItWas) {
    // A panel not shown yet, framed by a 9-slice sprite that nothing on the screen uses.
    Node& panel = engine->Root().AddChild(std::make_unique<Node>("Later"));
    panel.active = false;
    panel.position = {0, 0};
    panel.width = 300;
    panel.height = 200;
    panel.image = Image{Sprite{"ui/tile"}, Color{1, 1, 1, 1}};
    panel.image->slice = 24;
    auto never = [](const SDL_Event&) { return false; };
    bool dirty = true;
    engine->Tween(*controller->target, TweenProperty::AnchoredX, controller->target->position.x + 50, 0.5);
    // While something moves, every frame draws, and nothing is readied beside it.
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(RunFrame(*out, {.before = 1.0 / 60}, dirty, never));
        EXPECT_FALSE(renderer->Rehearsed()) << "frame " << f;
        EXPECT_FALSE(RehearseAtRest(*out)) << "frame " << f << ": readied while something moves";
    }
    EXPECT_EQ(renderer->Sprites().Find("ui/tile"), nullptr);
    ASSERT_TRUE(RunFrame(*out, {.before = 1.0}, dirty, never));   // the movement's end
    ASSERT_TRUE(engine->Idle());
    EXPECT_FALSE(renderer->Rehearsed());
    const std::vector<unsigned char> still = Pixels(surface);
    const std::size_t texts = renderer->CachedTexts();

    // The first pass at rest draws nothing and readies the hidden panel's sprite, off the screen.
    EXPECT_FALSE(RunFrame(*out, {.before = 1.0 / 60}, dirty, never));
    EXPECT_TRUE(renderer->Rehearsed());
    const LoadedSprite* tile = renderer->Sprites().Find("ui/tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(tile->texture, nullptr);
    EXPECT_TRUE(tile->analysed);
    EXPECT_TRUE(Pixels(surface) == still) << "readying the sprites drew on the screen";
    EXPECT_EQ(renderer->CachedTexts(), texts) << "no text is made ahead";
    SDL_Texture* readied = tile->texture;

    // The panel's first showing takes the readied sprite, and looks as it does from a renderer
    // that readied nothing (the output's target, clip and colours were all given back).
    panel.active = true;
    dirty = true;
    ASSERT_TRUE(RunFrame(*out, {.before = 1.0 / 60}, dirty, never));
    ASSERT_NE(renderer->Sprites().Find("ui/tile"), nullptr);
    EXPECT_EQ(renderer->Sprites().Find("ui/tile")->texture, readied);
    SDL_Surface* fresh = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, surface->format->format);
    ASSERT_NE(fresh, nullptr);
    SDL_Renderer* freshTarget = SDL_CreateSoftwareRenderer(fresh);
    ASSERT_NE(freshTarget, nullptr);
    {
        Renderer plain(freshTarget, PICQUIZ_ASSETS_DIR, "/usr/share/fonts/truetype/dejavu");
        plain.Draw(engine->Root(), layout.Fit(engine->Root(), freshTarget));
    }
    EXPECT_TRUE(Pixels(surface) == Pixels(fresh)) << "the readied renderer draws the panel differently";
    SDL_DestroyRenderer(freshTarget);
    SDL_FreeSurface(fresh);
}
