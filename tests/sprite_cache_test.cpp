// The renderer's sprites within their budget: pictures out of view go, least recently drawn
// first, never one the frame drew; one that comes back is read again and looks the same.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "render/png_file.h"
#include "render/sprite_prefetch.h"
#include "render/renderer.h"
#include "support/test_support.h"

namespace {

// The game's level pictures at the design's size alone, as the web page ships them: a card
// then reads the whole picture and keeps it halved (the desktop's build reads a smaller copy).
const std::string& WholePictures() {
    static TempDir dir;
    static const std::string root = [] {
        const std::string to = dir.File("assets");
        std::filesystem::create_directories(to + "/sprites/pictures");
        for (const auto& e : std::filesystem::directory_iterator(AssetsDir() + "/sprites/pictures"))
            if (e.path().filename().string().find('@') == std::string::npos)
                std::filesystem::copy_file(e.path(), to + "/sprites/pictures/" + e.path().filename().string());
        std::ofstream(to + "/sprites/densities.json") << R"({"densities": [1]})";
        return to;
    }();
    return root;
}

// A level picture drawn at 170: its texture, halved once, and its twin at the size drawn, which
// the software renderer copies instead of scaling the texture every frame.
constexpr std::size_t kPicture = 210 * 210 * 4 + 170 * 170 * 4;

// Four level pictures (420 pixels) side by side on a 720 × 1280 surface, at 170 units each
// unless told; each frame shows the ones asked for.
class Stage {
public:
    explicit Stage(std::size_t budget, float size = 170) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
        target_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (target_) renderer_ = std::make_unique<Renderer>(target_, WholePictures(), "/usr/share/fonts/truetype/dejavu");
        if (renderer_) renderer_->SetSpriteBudget(budget);
        for (int i = 0; i < 4; ++i) {
            Node& n = root_.AddChild(std::make_unique<Node>("P" + std::to_string(i)));
            n.position = {90.0f + 180 * i, 640};
            n.width = n.height = size;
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
    Node& Picture(int i) { return *root_.Children()[i]; }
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
    Renderer& Drawing() { return *renderer_; }
    void Save(const std::string& file) const {
        std::string error;
        SavePng(surface_, file, error);
    }
    // The picture's key in the cache: its name, with "@N" when halved N times.
    static std::string Key(int i, int halved = 1) { return Name(i) + (halved ? "@" + std::to_string(halved) : ""); }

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
            EXPECT_EQ(stage.Cache().Holds(Stage::Key(i)), wanted) << c.what << ": " << Stage::Key(i);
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
    ASSERT_FALSE(stage.Cache().Holds(Stage::Key(0)));
    ASSERT_FALSE(stage.Cache().Holds(Stage::Key(3)));
    stage.Show({0, 3});
    EXPECT_TRUE(stage.Cache().Holds(Stage::Key(0)));
    EXPECT_TRUE(first == stage.Pixels()) << "the pictures look different after they came back";
}

// A picture drawn at half its size or less is kept halved, as often as it stays as large as
// drawn; one drawn larger than half is kept whole.
TEST(SpriteBudget, APictureDrawnSmallIsKeptHalved) {
    struct Case {
        float size;
        int halved;
    } cases[] = {{420, 0}, {300, 0}, {211, 0}, {210, 1}, {136, 1}, {106, 1}, {105, 2}, {53, 2}, {52, 3}, {8, SpriteCache::kMostHalvings}};
    for (const auto& c : cases) {
        Stage stage(64u << 20, c.size);
        ASSERT_TRUE(stage.Ready()) << SDL_GetError();
        stage.Show({0});
        EXPECT_TRUE(stage.Cache().Holds(Stage::Key(0, c.halved))) << "drawn at " << c.size;
        EXPECT_EQ(stage.Cache().Count(), 1u) << "drawn at " << c.size;
        const std::size_t side = 420u >> c.halved, drawn = static_cast<std::size_t>(c.size);
        EXPECT_EQ(stage.Cache().Bytes(), side * side * 4 + (drawn != side ? drawn * drawn * 4 : 0)) << "drawn at " << c.size;
    }
}

// The halved picture, drawn at the grid's size, looks like the whole one drawn there.
TEST(SpriteBudget, AHalvedPictureLooksLikeTheWholeOne) {
    Stage halved(64u << 20, 136);
    ASSERT_TRUE(halved.Ready()) << SDL_GetError();
    halved.Show({0, 1, 2, 3});
    ASSERT_TRUE(halved.Cache().Holds(Stage::Key(0, 1)));
    // The whole picture, drawn by SDL straight from the file at the same place and size.
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(whole);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(whole);
    ASSERT_TRUE(r);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (int i = 0; i < 4; ++i) {
        std::string error;
        SDL_Surface* png = LoadPng(WholePictures() + "/sprites/" + Stage::Name(i) + ".png", error);
        ASSERT_TRUE(png) << error;
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, png);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        // Where the stage's node lands: its place is from the middle of the root, which is
        // 100 units square at the origin.
        const SDL_FRect dst{50 + 90.0f + 180 * i - 68, 1280 - (50 + 640) - 68, 136, 136};
        SDL_RenderCopyF(r, t, nullptr, &dst);
        SDL_DestroyTexture(t);
        SDL_FreeSurface(png);
    }
    const std::vector<unsigned char> a = halved.Pixels();
    const auto* b = static_cast<const unsigned char*>(whole->pixels);
    // Over the pixels that either drawing lights, the colour channels (the alpha byte is the
    // surface's own, opaque everywhere).
    double diff = 0;
    long lit = 0;
    for (std::size_t p = 0; p + 3 < a.size(); p += 4) {
        if (!(a[p] | a[p + 1] | a[p + 2] | b[p] | b[p + 1] | b[p + 2])) continue;
        ++lit;
        for (std::size_t c = 0; c < 3; ++c) diff += std::abs(int(a[p + c]) - int(b[p + c]));
    }
    diff /= 3;
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(whole);
    ASSERT_GT(lit, 4 * 60 * 60) << "the pictures were not drawn";
    // Averaged over the pictures' pixels; a picture drawn wrong (turned, shifted, another one)
    // differs by tens of levels.
    EXPECT_LT(diff / lit, 4.0);
}

// A picture wholly off the output is not read; one that shows a pixel of itself is. The stage's
// pictures are 170 units square, placed from x = 50 (the root's middle).
TEST(SpriteBudget, APictureOffTheOutputIsNotRead) {
    struct Case {
        float x, y;
        bool read;
    } cases[] = {{-150, 0, false}, {-130, 0, true}, {760, 0, false}, {740, 0, true}, {0, 700, false}, {0, 650, true}, {0, -800, false}};
    for (const auto& c : cases) {
        Stage stage(64u << 20);
        ASSERT_TRUE(stage.Ready()) << SDL_GetError();
        stage.Picture(0).position = {c.x, 640 + c.y};
        stage.Show({0});
        EXPECT_EQ(stage.Cache().Holds(Stage::Key(0)), c.read) << "at " << c.x << ", " << c.y;
    }
}

}  // namespace

namespace {

// A scroll view 400 units tall with a column of items 170 units apart, each a level picture:
// those in view are drawn, the next two beyond its edge are read ahead and taken by the frame
// that brings them in, those farther away are not read at all.
TEST(SpriteBudget, AScrollViewsNextItemsAreReadAhead) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(surface);
    SDL_Renderer* target = SDL_CreateSoftwareRenderer(surface);
    ASSERT_TRUE(target);
    {
        Renderer renderer(target, WholePictures(), "/usr/share/fonts/truetype/dejavu");
        Node root("Root");
        Node& view = root.AddChild(std::make_unique<Node>("View"));
        view.position = {310, 590};
        view.width = 720;
        view.height = 400;
        Node& content = view.AddChild(std::make_unique<Node>("Content"));
        view.scroll = ScrollView{&content};
        for (int i = 0; i < 8; ++i) {
            Node& item = content.AddChild(std::make_unique<Node>("Item" + std::to_string(i)));
            item.position = {0, 115 - 170.0f * i};
            item.width = item.height = 170;
            item.image = Image{};
            item.image->sprite.name = "pictures/p1_" + std::to_string(i % 4);
            if (i >= 4) item.image->sprite.name = "pictures/p2_" + std::to_string(i % 4);
        }
        const auto key = [](int i) { return std::string(i < 4 ? "pictures/p1_" : "pictures/p2_") + std::to_string(i % 4) + "@1"; };
        renderer.Draw(root, Viewport{});
        // Items 0 to 2 meet the view (with half an item's margin) and are drawn; 3 and 4 lie
        // within two items beyond that and are read ahead; 5 and on are farther.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(renderer.Sprites().Holds(key(i)), i <= 2) << key(i);
            EXPECT_EQ(renderer.Sprites().Prefetching(key(i)), i == 3 || i == 4) << key(i);
        }
        // Scrolled by two items: 3 and 4 come into view, taken as read ahead, and 5 and 6 are
        // asked for.
        content.position.y += 340;
        renderer.Draw(root, Viewport{});
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(renderer.Sprites().Holds(key(i)), i <= 4) << key(i);
            EXPECT_EQ(renderer.Sprites().Prefetching(key(i)), i == 5 || i == 6) << key(i);
        }
    }
    SDL_DestroyRenderer(target);
    SDL_FreeSurface(surface);
}

// The window's way: a picture not yet read is read on a thread and left out of the frames until
// it is in, so that no frame waits for a file; then it looks as it would have.
// Draws `shown` until no picture is still being read (at most a few seconds); returns the frames drawn.
int DrawUntilRead(Stage& stage, const std::vector<int>& shown) {
    int frames = 0;
    do {
        stage.Show(shown);
        ++frames;
        if (stage.Drawing().Waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (stage.Drawing().Waiting() && frames < 1000);
    return frames;
}

TEST(PicturesRead, AFrameThatShowsUnreadPicturesLeavesThemOutAndTheyComeOnceRead) {
    Stage waited(64u << 20), nothing(64u << 20), streamed(64u << 20);
    ASSERT_TRUE(waited.Ready() && nothing.Ready() && streamed.Ready()) << SDL_GetError();
    waited.Show({0, 1, 2, 3});
    EXPECT_FALSE(waited.Drawing().Waiting()) << "a renderer that waits never leaves a picture out";
    nothing.Show({});
    ASSERT_FALSE(waited.Pixels() == nothing.Pixels());

    streamed.Drawing().SetWaitForPictures(false);
    streamed.Show({0, 1, 2, 3});
    // Four files decoded in the time a frame takes to ask for them would be a machine far faster
    // than this one: the first frame goes out without them.
    EXPECT_TRUE(streamed.Drawing().Waiting());
    EXPECT_TRUE(streamed.Pixels() == nothing.Pixels()) << "the first frame drew a picture it had to wait for";
    const int frames = DrawUntilRead(streamed, {0, 1, 2, 3});
    ASSERT_FALSE(streamed.Drawing().Waiting()) << "still reading after " << frames << " frames";
    EXPECT_TRUE(streamed.Pixels() == waited.Pixels()) << "the pictures read on threads look different";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(streamed.Cache().Holds(Stage::Key(i))) << Stage::Key(i);
}

TEST(PicturesRead, APictureLetGoAndBackIsReadAgainWithoutHoldingTheFrame) {
    Stage stage(kPicture);
    ASSERT_TRUE(stage.Ready()) << SDL_GetError();
    stage.Drawing().SetWaitForPictures(false);
    DrawUntilRead(stage, {0});
    const std::vector<unsigned char> first = stage.Pixels();
    DrawUntilRead(stage, {1});
    DrawUntilRead(stage, {2});
    ASSERT_FALSE(stage.Cache().Holds(Stage::Key(0)));
    stage.Show({0});
    EXPECT_TRUE(stage.Drawing().Waiting());
    DrawUntilRead(stage, {0});
    EXPECT_TRUE(first == stage.Pixels()) << "the picture looks different after it came back";
}

TEST(PicturesRead, APictureThatCannotBeReadStopsBeingWaitedFor) {
    Stage stage(64u << 20);
    ASSERT_TRUE(stage.Ready()) << SDL_GetError();
    stage.Drawing().SetWaitForPictures(false);
    stage.Picture(0).image->sprite.name = "pictures/no_such_picture";
    testing::internal::CaptureStderr();
    const int frames = DrawUntilRead(stage, {0, 1});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(stage.Drawing().Waiting()) << "still waiting after " << frames << " frames";
    EXPECT_NE(said.find("no_such_picture"), std::string::npos) << said;
    // Said once, and not read again frame after frame.
    testing::internal::CaptureStderr();
    stage.Show({0, 1});
    EXPECT_FALSE(stage.Drawing().Waiting());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PicturesRead, APictureAskedForLongAgoIsOverdueUntilTaken) {
    SpriteCache cache;
    const std::string key = Stage::Key(0, 0);
    EXPECT_FALSE(cache.Overdue(key, 100, 15)) << "never asked for";
    cache.Prefetch(key, Stage::Name(0), WholePictures(), 0, 10, true);
    ASSERT_TRUE(cache.Prefetching(key));
    EXPECT_FALSE(cache.Overdue(key, 25, 15));
    EXPECT_TRUE(cache.Overdue(key, 26, 15));
    SDL_Surface* s = cache.TakePrefetched(key);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 420);
    SDL_FreeSurface(s);
    EXPECT_FALSE(cache.Overdue(key, 26, 15)) << "taken";
}

// Reads ahead that no frame has taken fill their bound; a picture in view is read all the same.
TEST(PicturesRead, APictureInViewIsReadWhenTheReadsAheadAreAtTheirBound) {
    SpriteCache cache;
    for (std::size_t i = 0; i < SpriteCache::kMostPrefetches; ++i)
        cache.Prefetch("ahead" + std::to_string(i), Stage::Name(static_cast<int>(i % 4)), WholePictures(), 0, 1);
    cache.Prefetch("one more ahead", Stage::Name(0), WholePictures(), 0, 1);
    EXPECT_FALSE(cache.Prefetching("one more ahead")) << "past the bound on reads ahead";
    cache.Prefetch("in view", Stage::Name(1), WholePictures(), 0, 1, true);
    ASSERT_TRUE(cache.Prefetching("in view"));
    SDL_Surface* s = cache.TakePrefetched("in view");
    ASSERT_NE(s, nullptr);
    SDL_FreeSurface(s);
}

// Rows of a surface's pixels, without the padding at each row's end.
std::vector<unsigned char> PixelsOf(SDL_Surface* s) {
    std::vector<unsigned char> out;
    const int row = s->w * s->format->BytesPerPixel;
    for (int y = 0; y < s->h; ++y) {
        const auto* at = static_cast<const unsigned char*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        out.insert(out.end(), at, at + row);
    }
    return out;
}

// A picture read ahead on a thread of its own arrives, and is the same picture, halved as asked, as one read on the caller's thread.
TEST(PicturesRead, APictureReadAheadIsThePictureReadAtOnce) {
    for (const int halvings : {0, 1, 2}) {
        SpriteCache cache;
        const std::string key = "ahead " + std::to_string(halvings);
        cache.Prefetch(key, Stage::Name(2), WholePictures(), halvings, 1);
        ASSERT_TRUE(cache.Prefetching(key));
        SDL_Surface* ahead = cache.TakePrefetched(key);
        ASSERT_NE(ahead, nullptr) << "halved " << halvings << " times";
        std::string error;
        SDL_Surface* direct = LoadPng(SpriteFile(WholePictures(), Stage::Name(2)), error);
        ASSERT_NE(direct, nullptr) << error;
        direct = Halve(direct, halvings);
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(ahead->w, 420 >> halvings);
        EXPECT_EQ(ahead->w, direct->w);
        EXPECT_EQ(ahead->h, direct->h);
        EXPECT_EQ(ahead->format->format, direct->format->format);
        EXPECT_TRUE(PixelsOf(ahead) == PixelsOf(direct)) << "halved " << halvings << " times";
        SDL_FreeSurface(ahead);
        SDL_FreeSurface(direct);
    }
}

}  // namespace
