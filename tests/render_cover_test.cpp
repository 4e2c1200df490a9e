// Hidden pieces left out: what lies wholly under a later opaque rectangle is not drawn, and a
// fill is cut to what shows around one. The frames must not change: drawn with the culling and
// without it they are the same bytes, at the busiest moments of the game, under a popup and on the
// scrolled grid; a translucent cover hides nothing, and a cover inside a scroll view hides only
// within the view.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/layout.h"
#include "render/renderer.h"
#include "support/test_support.h"

namespace {

const char* kFonts = "/usr/share/fonts/truetype/dejavu";

// What the second renderer does the plain way.
enum class Plain { Culling, FittedPictures, FittedBands };

// The same scene drawn by two renderers on two software outputs: one takes the game's short
// cuts (leaves out what is hidden, copies pictures from twins of their size), the other draws
// everything, or scales every picture, as SDL would. An output in the window's format (no alpha)
// takes other blitters than one with alpha: both are compared.
class TwoFrames {
public:
    explicit TwoFrames(const std::string& assets, int w = 720, int h = 1280, Plain plain = Plain::Culling,
                       Uint32 format = SDL_PIXELFORMAT_ARGB8888) {
        for (int i = 0; i < 2; ++i) {
            surface_[i] = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
            target_[i] = surface_[i] ? SDL_CreateSoftwareRenderer(surface_[i]) : nullptr;
            if (target_[i]) renderer_[i] = std::make_unique<Renderer>(target_[i], assets, kFonts);
        }
        if (renderer_[1]) {
            renderer_[1]->SetCulling(plain != Plain::Culling);
            renderer_[1]->SetFittedPictures(plain != Plain::FittedPictures);
            renderer_[1]->SetFittedBands(plain != Plain::FittedBands);
        }
    }
    ~TwoFrames() {
        for (int i = 0; i < 2; ++i) {
            renderer_[i].reset();
            if (target_[i]) SDL_DestroyRenderer(target_[i]);
            if (surface_[i]) SDL_FreeSurface(surface_[i]);
        }
    }
    bool Ready() const { return renderer_[0] && renderer_[1]; }

    // Draws the scene with both; success when every byte of the two frames is the same.
    testing::AssertionResult Same(const Node& root, const Viewport& v = {}) {
        for (int i = 0; i < 2; ++i) {
            renderer_[i]->Draw(root, v);
            SDL_RenderPresent(target_[i]);
        }
        const SDL_Surface* a = surface_[0];
        const SDL_Surface* b = surface_[1];
        // The bits the output holds: in the window's format the fourth byte is no colour and
        // never reaches the screen (SDL's blitters leave what they please in it).
        const Uint32 held = a->format->Rmask | a->format->Gmask | a->format->Bmask | a->format->Amask;
        for (int y = 0; y < a->h; ++y) {
            const auto* ra = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
            const auto* rb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
            if (std::memcmp(ra, rb, static_cast<std::size_t>(a->w) * 4) == 0) continue;
            int x = 0;
            while (x < a->w && (ra[x] & held) == (rb[x] & held)) ++x;
            if (x == a->w) continue;
            char what[96];
            std::snprintf(what, sizeof what, "first difference at (%d, %d): %08X with the short cuts, %08X plain", x, y, ra[x], rb[x]);
            return testing::AssertionFailure() << what;
        }
        return testing::AssertionSuccess();
    }
    // Output pixels that the last frame left out by culling.
    long Culled() const { return renderer_[1]->DrawnPixels() - renderer_[0]->DrawnPixels(); }
    long Drawn() const { return renderer_[1]->DrawnPixels(); }
    int Fitted(int i) const { return renderer_[i]->FittedCopies(); }
    int Bands(int i) const { return renderer_[i]->BandCopies(); }
    Renderer& Shortcuts() { return *renderer_[0]; }

private:
    SDL_Surface* surface_[2] = {nullptr, nullptr};
    SDL_Renderer* target_[2] = {nullptr, nullptr};
    std::unique_ptr<Renderer> renderer_[2];
};

struct Moment {
    const char* name;
    const char* steps;                 // driver lines from the start
    std::vector<const char*> then;     // after each, a frame is compared
};

class HiddenPieces : public testing::TestWithParam<Moment> {};

TEST_P(HiddenPieces, LeaveTheFramesAsTheyWere) {
    const Moment& m = GetParam();
    auto g = StartScene();
    ASSERT_TRUE(g->game) << g->error;
    TwoFrames frames(AssetsDir());
    ASSERT_TRUE(frames.Ready()) << SDL_GetError();
    ASSERT_EQ(g->Run(m.steps), "");
    long culled = 0;
    for (const char* step : m.then) {
        SCOPED_TRACE(step);
        ASSERT_EQ(g->Run(step), "");
        EXPECT_TRUE(frames.Same(g->engine().Root()));
        EXPECT_GE(frames.Culled(), 0);
        culled = std::max(culled, frames.Culled());
    }
    // Something of these screens is hidden: the culling must have left it out.
    EXPECT_GT(culled, 10000) << "nothing was left out";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, HiddenPieces,
    testing::Values(
        // The settings overlay fading in, the start-up grant's badges popping, the grid sliding in over the play panel.
        Moment{"busiest", "wait 0.6\ncall Decor_Controller.SettingsButton\nwait 0.12\ncall Decor_Controller.LevelsButton",
               {"wait 0.017", "wait 0.017", "wait 0.033", "wait 0.05", "wait 0.2", "wait 0.6"}},
        Moment{"popup", "wait 1\ncall Popups_Controller.ShowPopup 1", {"wait 0.017", "wait 0.1", "wait 0.6"}},
        Moment{"settings", "wait 1\ncall Decor_Controller.SettingsButton", {"wait 0.05", "wait 0.6"}},
        Moment{"grid_scrolled", "wait 1\npress Decor_Controller.LevelsButton\nwait 0.6\ndrag 360 300 360 1000 0.2",
               {"wait 0.017", "wait 0.05", "wait 0.3", "drag 360 1000 360 500 0.3\nwait 0.017", "wait 1"}}),
    [](const testing::TestParamInfo<Moment>& i) { return std::string(i.param.name); });

// A hand-made scene of 720 × 1280 units on an output of as many pixels.
class Stage {
public:
    Stage() {
        root_.width = 720;
        root_.height = 1280;
        root_.position = {360, 640};
    }
    Node& Add(Node& parent, const std::string& name, float x, float y, float w, float h) {
        Node& n = parent.AddChild(std::make_unique<Node>(name));
        n.position = {x, y};
        n.width = w;
        n.height = h;
        return n;
    }
    // A scroll view of w × h about (x, y) on the root; its content, as large as the view.
    Node& AddView(float x, float y, float w, float h) {
        Node& view = Add(root_, "View", x, y, w, h);
        Node& content = Add(view, "Content", 0, 0, w, h);
        view.scroll = ScrollView{};
        view.scroll->content = &content;
        return content;
    }
    static Image Fill(float r, float g, float b, float a) {
        Image im;
        im.color = {r, g, b, a};
        return im;
    }
    static Image Sliced(const std::string& sprite, int slice, float a) {
        Image im;
        im.sprite.name = sprite;
        im.slice = slice;
        im.color = {1, 1, 1, a};
        return im;
    }
    Node& Root() { return root_; }

private:
    Node root_{"Root"};
};

// What lies under a panel: a small opaque rectangle, a shadow's 9-slice (its middle a translucent
// fill), a translucent fill and a text; then the panel, opaque or all but.
struct CoverCase {
    const char* name;
    float alpha;        // the covering panel's
    bool hides;         // whether anything may be left out
};

class Covers : public testing::TestWithParam<CoverCase> {};

TEST_P(Covers, HideOnlyWhatAnOpaqueCoverHides) {
    const CoverCase& c = GetParam();
    Stage stage;
    Node& dot = stage.Add(stage.Root(), "Dot", -100, -200, 40, 40);
    dot.image = Stage::Fill(0.9f, 0.1f, 0.1f, 1);
    Node& shadow = stage.Add(stage.Root(), "Shadow", 0, -12, 560, 700);
    shadow.image = Stage::Sliced("ui/shadow", 48, 0.55f);
    Node& under = stage.Add(stage.Root(), "Under", 10, 20, 300.5f, 200.25f);
    under.image = Stage::Fill(0.2f, 0.6f, 0.3f, 0.8f);
    Node& label = stage.Add(stage.Root(), "Label", 0, 100, 400, 60);
    label.text = Text{};
    label.text->value = "Hidden below";
    Node& panel = stage.Add(stage.Root(), "Panel", 0, 0, 520, 660);
    panel.image = Stage::Sliced("ui/panel", 32, c.alpha);
    panel.image->color = {0.95f, 0.97f, 1, c.alpha};

    TwoFrames frames(AssetsDir());
    ASSERT_TRUE(frames.Ready()) << SDL_GetError();
    // The first frame reads the panel's sprite; a cover is known from the next one on.
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(frames.Same(stage.Root()));
    }
    if (c.hides) {
        // The fill, the text and the dot lie wholly under the panel's middle; of the shadow's
        // middle only the band around the panel's middle is drawn.
        EXPECT_GT(frames.Culled(), 300 * 200 + 40 * 40);
    } else {
        EXPECT_EQ(frames.Culled(), 0);
    }
    EXPECT_GT(frames.Drawn(), 520 * 660);
}

INSTANTIATE_TEST_SUITE_P(Alphas, Covers,
                         testing::Values(CoverCase{"opaque", 1, true}, CoverCase{"translucent", 0.99f, false}, CoverCase{"clear", 0.5f, false}),
                         [](const testing::TestParamInfo<CoverCase>& i) { return std::string(i.param.name); });

// An opaque item larger than its scroll view covers only what the view shows of it: a fill
// under the view is cut to the view's rectangle, and drawn whole beside it.
TEST(Covers, InsideAScrollViewHideOnlyWithinTheView) {
    Stage stage;
    Node& under = stage.Add(stage.Root(), "Under", 0, 0, 720, 1280);
    under.image = Stage::Fill(0.3f, 0.5f, 0.7f, 0.6f);
    Node& content = stage.AddView(0, 100, 300, 200);
    Node& item = stage.Add(content, "Item", 0, 0, 500, 500);
    item.image = Stage::Fill(0.9f, 0.8f, 0.1f, 1);

    TwoFrames frames(AssetsDir());
    ASSERT_TRUE(frames.Ready()) << SDL_GetError();
    EXPECT_TRUE(frames.Same(stage.Root()));
    EXPECT_EQ(frames.Culled(), 300 * 200);
    // Scrolled so that the item leaves part of the view: the fill shows there again.
    content.position.y = 250;
    EXPECT_TRUE(frames.Same(stage.Root()));
    EXPECT_EQ(frames.Culled(), 300 * 100);
}

}  // namespace

namespace {

// On a wide screen the scene is a portrait column, each panel clipped to it but the background:
// the covers are clipped as their panels are, and the frames stay the same.
TEST(HiddenPiecesOnAWideScreen, LeaveTheColumnAsItWas) {
    auto g = StartScene();
    ASSERT_TRUE(g->game) << g->error;
    ASSERT_EQ(g->Run("screen 1600x900\nwait 1\npress Decor_Controller.LevelsButton\nwait 0.6\ncall Decor_Controller.SettingsButton\nwait 0.1"), "");
    const Viewport& v = g->driver->View();
    ASSERT_TRUE(v.column);
    TwoFrames frames(AssetsDir(), v.outputWidth, v.outputHeight);
    ASSERT_TRUE(frames.Ready()) << SDL_GetError();
    long culled = 0;
    for (const char* step : {"wait 0.017", "wait 0.1", "wait 0.5"}) {
        SCOPED_TRACE(step);
        ASSERT_EQ(g->Run(step), "");
        EXPECT_TRUE(frames.Same(g->engine().Root(), v));
        culled = std::max(culled, frames.Culled());
    }
    EXPECT_GT(culled, 10000) << "nothing was left out";
}

}  // namespace

namespace {

// Pictures drawn at rest smaller than their textures are copied from twins of that size: the
// frames are the same bytes as when SDL scales each of them, on the game's busiest screens and
// the scrolled grid (cards cut by the view's edges take the scaling), in both output formats.
struct TwinMoment {
    const char* name;
    const char* steps;
    Uint32 format;
};

class FittedPictures : public testing::TestWithParam<TwinMoment> {};

const auto kTwinMoments = testing::Values(
    TwinMoment{"grid", "press Decor_Controller.LevelsButton\nwait 0.6\ndrag 360 300 360 1000 0.2", SDL_PIXELFORMAT_ARGB8888},
    TwinMoment{"grid_window_format", "press Decor_Controller.LevelsButton\nwait 0.6\ndrag 360 300 360 1000 0.2", SDL_PIXELFORMAT_RGB888},
    TwinMoment{"busiest", "call Decor_Controller.SettingsButton\nwait 0.12\ncall Decor_Controller.LevelsButton", SDL_PIXELFORMAT_RGB888});

std::string TwinMomentName(const testing::TestParamInfo<TwinMoment>& i) { return i.param.name; }

// Plays the moment's steps, each frame drawn with twins of the given kind and without; the frames
// must be the same, the renderer without them must copy none, and the most copies from twins
// that one frame made goes to `most`.
void CompareFramesWithTwins(const TwinMoment& m, Plain kind, int (TwoFrames::*copies)(int) const, int& most) {
    auto g = StartScene();
    ASSERT_TRUE(g->game) << g->error;
    TwoFrames frames(AssetsDir(), 720, 1280, kind, m.format);
    ASSERT_TRUE(frames.Ready()) << SDL_GetError();
    most = 0;
    for (const char* step : {"wait 1", m.steps, "wait 0.017", "wait 0.05", "wait 0.3", "drag 360 1000 360 500 0.3\nwait 0.017", "wait 1"}) {
        SCOPED_TRACE(step);
        ASSERT_EQ(g->Run(step), "");
        EXPECT_TRUE(frames.Same(g->engine().Root()));
        EXPECT_EQ((frames.*copies)(1), 0);
        most = std::max(most, (frames.*copies)(0));
    }
}

TEST_P(FittedPictures, LeaveTheFramesAsTheyWere) {
    int fitted = 0;
    ASSERT_NO_FATAL_FAILURE(CompareFramesWithTwins(GetParam(), Plain::FittedPictures, &TwoFrames::Fitted, fitted));
    // The grid's padlocks and the first card's picture, the bar's icons: drawn smaller than read.
    EXPECT_GE(fitted, 8) << "no picture was copied from a twin";
}

INSTANTIATE_TEST_SUITE_P(Moments, FittedPictures, kTwinMoments, TwinMomentName);

// One picture, drawn at rest smaller than its texture at a place that is not a whole pixel:
// whole, tinted, faded, in a scroll view that cuts it (scaled as before, no twin), across the
// output's edge (SDL scales the whole and cuts the copy, as the twin is cut), and drawn larger
// than at rest (a popup's tween: scaled).
struct TwinCase {
    const char* name;
    Vec2 at;             // in the view's content (a view of 300 × 300 about the middle), or beside the view
    bool inView;
    Color color;
    float scale;         // of the picture's node; its layout's stays 1
    bool fitted;         // whether the twin is copied
};

class FittedPicture : public testing::TestWithParam<TwinCase> {};

TEST_P(FittedPicture, IsCopiedOnlyWhereItGivesTheSameBytes) {
    const TwinCase& c = GetParam();
    Stage stage;
    Node& under = stage.Add(stage.Root(), "Under", 0, 0, 720, 1280);
    under.image = Stage::Fill(0.3f, 0.5f, 0.7f, 1);
    Node& content = stage.AddView(0, 0, 300, 300);
    Node& picture = stage.Add(c.inView ? content : stage.Root(), "Picture", c.at.x, c.at.y, 100.37f, 100.37f);
    picture.image = Image{};
    picture.image->sprite.name = "icons/complete";
    picture.image->color = c.color;
    picture.scale = c.scale;

    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        SCOPED_TRACE(format == SDL_PIXELFORMAT_RGB888 ? "window format" : "with alpha");
        TwoFrames frames(AssetsDir(), 720, 1280, Plain::FittedPictures, format);
        ASSERT_TRUE(frames.Ready()) << SDL_GetError();
        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE(f);
            EXPECT_TRUE(frames.Same(stage.Root()));
            EXPECT_EQ(frames.Fitted(0), c.fitted ? 1 : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FittedPicture,
    testing::Values(TwinCase{"whole", {10.3f, -20.6f}, true, {1, 1, 1, 1}, 1, true},
                    TwinCase{"tinted", {10.3f, -20.6f}, true, {0.9f, 0.4f, 0.2f, 1}, 1, true},
                    TwinCase{"faded", {10.3f, -20.6f}, true, {1, 1, 1, 0.45f}, 1, true},
                    TwinCase{"cut_by_the_view", {10.3f, 120.5f}, true, {1, 1, 1, 1}, 1, false},
                    TwinCase{"across_the_output_edge", {-350.2f, 10.5f}, false, {1, 1, 1, 1}, 1, true},
                    TwinCase{"growing", {10.3f, -20.6f}, true, {1, 1, 1, 1}, 0.8f, false}),
    [](const testing::TestParamInfo<TwinCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// The stretched bands of 9-slice sprites drawn at rest are copied from twins of their size and
// tint: the frames are the same bytes as when SDL stretches each band, on the grid (its cards'
// frames and tiles, cut by the view's edges as it scrolls) and the busiest screen, in both
// output formats; translucent bands (a shadow's) keep being stretched.
class FittedBands : public testing::TestWithParam<TwinMoment> {};

TEST_P(FittedBands, LeaveTheFramesAsTheyWere) {
    int bands = 0;
    ASSERT_NO_FATAL_FAILURE(CompareFramesWithTwins(GetParam(), Plain::FittedBands, &TwoFrames::Bands, bands));
    // Four bands of each card's frame and of the panel's tile at the least.
    EXPECT_GE(bands, 40) << "no band was copied from a twin";
}

INSTANTIATE_TEST_SUITE_P(Moments, FittedBands, kTwinMoments, TwinMomentName);

// One 9-slice sprite stretched at rest: whole, tinted, faded (stretched: an alpha that is not
// full blends other pixels), cut by a scroll view and across the output's edge (only the one band
// wholly inside is copied from its twin), drawn larger than at rest, and one whose bands are
// translucent (a shadow). Its twins count in the sprites' bytes.
struct BandCase {
    const char* name;
    const char* sprite;
    Vec2 at;             // in the view's content (a view of 300 × 300 about the middle), or beside the view
    bool inView;
    Color color;
    float scale;         // of the sprite's node; its layout's stays 1
    int bands;           // bands copied from twins
};

class FittedBand : public testing::TestWithParam<BandCase> {};

TEST_P(FittedBand, IsCopiedOnlyWhereItGivesTheSameBytes) {
    const BandCase& c = GetParam();
    Stage stage;
    Node& under = stage.Add(stage.Root(), "Under", 0, 0, 720, 1280);
    under.image = Stage::Fill(0.3f, 0.5f, 0.7f, 1);
    Node& content = stage.AddView(0, 0, 300, 300);
    Node& card = stage.Add(c.inView ? content : stage.Root(), "Card", c.at.x, c.at.y, 157.3f, 131.6f);
    card.image = Image{};
    card.image->sprite.name = c.sprite;
    card.image->slice = 24;
    card.image->color = c.color;
    card.scale = c.scale;

    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        SCOPED_TRACE(format == SDL_PIXELFORMAT_RGB888 ? "window format" : "with alpha");
        TwoFrames frames(AssetsDir(), 720, 1280, Plain::FittedBands, format);
        ASSERT_TRUE(frames.Ready()) << SDL_GetError();
        std::size_t before = 0;
        // A few twins a frame: all of them by the third.
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(f);
            EXPECT_TRUE(frames.Same(stage.Root()));
            EXPECT_EQ(frames.Bands(0), std::min(c.bands, Renderer::kBandTwinsPerFrame * (f + 1)));
            EXPECT_EQ(frames.Bands(1), 0);
            const std::size_t bytes = frames.Shortcuts().Sprites().Bytes();
            if (f == 3) {
                EXPECT_EQ(bytes, before) << "twins made again for the same band";
            }
            before = bytes;
        }
        // The twins' own pixels are in the sprites' bytes (a band of about 110 × 24 or 24 × 84).
        const LoadedSprite* sprite = frames.Shortcuts().Sprites().Find(c.sprite);
        ASSERT_NE(sprite, nullptr);
        if (c.bands > 0) {
            EXPECT_GE(sprite->BandBytes(), static_cast<std::size_t>(c.bands) * 20 * 20 * 4);
        } else {
            EXPECT_EQ(sprite->BandBytes(), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FittedBand,
    testing::Values(BandCase{"whole", "ui/button", {10.3f, -20.6f}, true, {1, 1, 1, 1}, 1, 4},
                    BandCase{"tinted", "ui/button", {10.3f, -20.6f}, true, {0.87f, 0.91f, 0.2f, 1}, 1, 4},
                    BandCase{"faded", "ui/button", {10.3f, -20.6f}, true, {1, 1, 1, 0.45f}, 1, 0},
                    BandCase{"cut_by_the_view", "ui/button", {10.3f, 120.5f}, true, {1, 1, 1, 1}, 1, 1},
                    BandCase{"across_the_output_edge", "ui/button", {-330.2f, 10.5f}, false, {1, 1, 1, 1}, 1, 1},
                    BandCase{"growing", "ui/button", {10.3f, -20.6f}, true, {1, 1, 1, 1}, 0.8f, 0},
                    BandCase{"translucent_bands", "ui/shadow", {10.3f, -20.6f}, true, {1, 1, 1, 1}, 1, 0}),
    [](const testing::TestParamInfo<BandCase>& i) { return std::string(i.param.name); });

}  // namespace
