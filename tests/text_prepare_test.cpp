// Labels made ahead of their first showing: a hidden panel's and an off-screen panel's texts are
// made in slices between frames, and the frame that first shows them makes none.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

#include "render/renderer.h"
#include "support/test_support.h"

namespace {

Node& Label(Node& parent, const std::string& name, const std::string& value, float x = 0) {
    Node& n = parent.AddChild(std::make_unique<Node>(name));
    n.width = 300;
    n.height = 60;
    n.position = {x, 0};
    n.text = Text{.value = value};
    return n;
}

class TextPrepare : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TTF_WasInit()) {
            ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        }
        surface = SDL_CreateRGBSurfaceWithFormat(0, 400, 400, 32, SDL_PIXELFORMAT_ARGB8888);
        target = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        renderer = std::make_unique<Renderer>(target, AssetsDir(), "/usr/share/fonts/truetype/dejavu");
        view.outputWidth = view.outputHeight = 400;
        view.canvasWidth = view.canvasHeight = 400;
        root.width = root.height = 400;
        root.position = {200, 200};
        Label(root, "Shown", "On the screen");
        hidden = &root.AddChild(std::make_unique<Node>("Hidden"));
        hidden->active = false;
        for (const char* v : {"Settings", "Sound", "Vibration"}) Label(*hidden, v, v);
        beside = &root.AddChild(std::make_unique<Node>("Beside"));
        beside->position = {2000, 0};   // waiting off the screen's side, as the level grid does
        for (const char* v : {"Pack 1", "Pack 2"}) Label(*beside, v, v);
    }
    void TearDown() override {
        renderer.reset();
        if (target) SDL_DestroyRenderer(target);
        if (surface) SDL_FreeSurface(surface);
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* target = nullptr;
    std::unique_ptr<Renderer> renderer;
    Viewport view;
    Node root{"Root"};
    Node* hidden = nullptr;
    Node* beside = nullptr;
};

TEST_F(TextPrepare, ThePanelsNotShownGetTheirLabelsInSlicesAndTheirFirstShowingMakesNone) {
    // Before any frame there is no layout to make them for.
    EXPECT_TRUE(renderer->PrepareAhead(root, 1.0));
    EXPECT_EQ(renderer->CachedTexts(), 0u);

    renderer->Draw(root, view);
    ASSERT_EQ(renderer->CachedTexts(), 1u) << "only the label on the screen is drawn";

    // A slice with no time left still makes one, so the loop that calls it always gets there.
    EXPECT_FALSE(renderer->PrepareAhead(root, 0));
    EXPECT_EQ(renderer->CachedTexts(), 2u);
    EXPECT_TRUE(renderer->PrepareAhead(root, 1.0));
    EXPECT_EQ(renderer->CachedTexts(), 6u);
    EXPECT_TRUE(renderer->PrepareAhead(root, 0)) << "nothing drawn since, nothing left";

    hidden->active = true;
    beside->position = {200, 100};
    renderer->Draw(root, view);
    EXPECT_EQ(renderer->CachedTexts(), 6u) << "the first showing made labels of its own";
}

TEST_F(TextPrepare, ALabelThatChangedIsMadeAgainAfterTheNextFrame) {
    renderer->Draw(root, view);
    ASSERT_TRUE(renderer->PrepareAhead(root, 1.0));
    const std::size_t made = renderer->CachedTexts();
    hidden->Children()[0]->text->value = "Réglages";
    EXPECT_TRUE(renderer->PrepareAhead(root, 1.0)) << "with no frame between, the scene is not looked at again";
    EXPECT_EQ(renderer->CachedTexts(), made);
    renderer->Draw(root, view);
    EXPECT_TRUE(renderer->PrepareAhead(root, 1.0));
    EXPECT_EQ(renderer->CachedTexts(), made + 1);
}

}  // namespace
