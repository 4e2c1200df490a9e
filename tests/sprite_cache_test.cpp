// The renderer's sprites within their budget: pictures out of view go, least recently drawn
// first, never one the frame drew; one that comes back is read again and looks the same.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/renderer.h"
#include "support/test_support.h"

namespace {

constexpr std::size_t kPicture = 420 * 420 * 4;   // a level picture's texture

// Four level pictures side by side on a 720 × 1280 surface; each frame shows the ones asked for.
class Stage {
public:
    explicit Stage(std::size_t budget) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
        target_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (target_) renderer_ = std::make_unique<Renderer>(target_, AssetsDir(), "/usr/share/fonts/truetype/dejavu");
        if (renderer_) renderer_->SetSpriteBudget(budget);
        for (int i = 0; i < 4; ++i) {
            Node& n = root_.AddChild(std::make_unique<Node>("P" + std::to_string(i)));
            n.position = {90.0f + 180 * i, 640};
            n.width = n.height = 170;
            n.image = Image{};
            n.image->sprite.name = Name(i);
        }
    }
    ~Stage() {
        renderer_.reset();
        if (target_) SDL_DestroyRenderer(target_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool Ready() const { return renderer_ != nullptr; }
    static std::string Name(int i) { return "pictures/p0_" + std::to_string(i); }
    void Show(const std::vector<int>& shown) {
        for (int i = 0; i < 4; ++i) root_.Children()[i]->active = false;
        for (int i : shown) root_.Children()[i]->active = true;
        renderer_->Draw(root_, Viewport{});
    }
    std::vector<unsigned char> Pixels() const {
        const auto* p = static_cast<const unsigned char*>(surface_->pixels);
        return {p, p + static_cast<std::size_t>(surface_->pitch) * surface_->h};
    }
    const SpriteCache& Cache() const { return renderer_->Sprites(); }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Node root_{"Root"};
};

TEST(SpriteBudget, WithinTheBudgetEveryPictureIsKept) {
    Stage stage(4 * kPicture);
    ASSERT_TRUE(stage.Ready()) << SDL_GetError();
    stage.Show({0, 1});
    stage.Show({2, 3});
    stage.Show({});
    EXPECT_EQ(stage.Cache().Count(), 4u);
    EXPECT_EQ(stage.Cache().Bytes(), 4 * kPicture);
}

// Each row: the frames drawn in turn under a budget of two pictures, and what is kept after.
TEST(SpriteBudget, PastTheBudgetTheLeastRecentlyDrawnGo) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> frames;
        std::vector<int> kept;
    } cases[] = {
        {"the oldest goes first", {{0}, {1}, {2}}, {1, 2}},
        {"drawn again is young again", {{0}, {1}, {0}, {2}}, {0, 2}},
        {"the frame's own are kept over the budget", {{0}, {1, 2, 3}}, {1, 2, 3}},
        {"a frame that draws nothing keeps the newest", {{0}, {1}, {2}, {3}, {}}, {2, 3}},
    };
    for (const auto& c : cases) {
        Stage stage(2 * kPicture);
        ASSERT_TRUE(stage.Ready()) << SDL_GetError();
        for (const auto& f : c.frames) stage.Show(f);
        for (int i = 0; i < 4; ++i) {
            const bool wanted = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
            EXPECT_EQ(stage.Cache().Holds(Stage::Name(i)), wanted) << c.what << ": " << Stage::Name(i);
        }
        EXPECT_EQ(stage.Cache().Count(), c.kept.size()) << c.what;
    }
}

TEST(SpriteBudget, APictureLetGoIsDrawnTheSameWhenItReturns) {
    Stage stage(kPicture);
    ASSERT_TRUE(stage.Ready()) << SDL_GetError();
    stage.Show({0, 3});
    const std::vector<unsigned char> first = stage.Pixels();
    stage.Show({1});
    stage.Show({2});
    ASSERT_FALSE(stage.Cache().Holds(Stage::Name(0)));
    ASSERT_FALSE(stage.Cache().Holds(Stage::Name(3)));
    stage.Show({0, 3});
    EXPECT_TRUE(stage.Cache().Holds(Stage::Name(0)));
    EXPECT_TRUE(first == stage.Pixels()) << "the pictures look different after they came back";
}

}  // namespace
