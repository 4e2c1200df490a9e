// Sprites at the screen's pixel density: the build draws each at several densities, and the
// renderer reads the smallest variant that is not enlarged where it is drawn; one that is missing
// or damaged falls back to a smaller one, said once with its file named. A 9-slice sprite's
// corners keep the design's size at every density, and the budget grows with the density.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/layout.h"
#include "render/png_file.h"
#include "render/renderer.h"
#include "support/test_support.h"

namespace {

// A folder of assets whose "t/face" is drawn at 1, 2 and 3 pixels a unit, 40 units square, each
// density in a colour of its own; and "t/frame", a 9-slice sprite 16 units square with a border of
// 4 units: red border, green middle.
class DensityAssets {
public:
    DensityAssets() {
        std::filesystem::create_directories(Root() + "/sprites/t");
        std::ofstream(Root() + "/sprites/densities.json") << R"({"densities": [1, 2, 3]})";
        const Uint32 colours[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};   // ARGB: blue, green, red
        for (int d = 1; d <= 3; ++d) {
            Write("t/face", d, 40 * d, 40 * d, [&](int, int) { return colours[d - 1]; });
            Write("t/frame", d, 16 * d, 16 * d, [d](int x, int y) {
                const int b = 4 * d, s = 16 * d;
                return x < b || y < b || x >= s - b || y >= s - b ? 0xFFFF0000u : 0xFF00FF00u;
            });
        }
    }
    // Adds "t/face@0.5x", 20 units square in yellow, and lists the folder "t" with it, as the
    // build lists the level pictures' smaller copies; "t/frame" has none.
    void WithSmallerCopy() {
        Write("t/face@0.5x", 1, 20, 20, [](int, int) { return 0xFFFFFF00u; });
        std::ofstream(Root() + "/sprites/densities.json", std::ios::trunc) << R"({"densities": [1, 2, 3], "folders": {"t": [0.5, 1, 2, 3]}})";
    }
    std::string Root() const { return dir_.File("assets"); }
    std::string File(const std::string& name) const { return Root() + "/sprites/" + name + ".png"; }
    static std::string Name(const std::string& name, int d) { return d == 1 ? name : name + "@" + std::to_string(d) + "x"; }

private:
    template <class Colour>
    void Write(const std::string& name, int d, int w, int h, Colour colour) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] = colour(x, y);
        std::string error;
        ASSERT_TRUE(SavePng(s, File(Name(name, d)), error)) << error;
        SDL_FreeSurface(s);
    }
    TempDir dir_;
};

// One image node drawn on a screen of `scale` pixels a unit; the pixels of the output.
class DensityStage {
public:
    DensityStage(const std::string& assets, float scale, const std::string& sprite, float units, int slice = 0) {
        viewport_.scale = scale;
        viewport_.outputWidth = static_cast<int>(100 * scale);
        viewport_.outputHeight = static_cast<int>(100 * scale);
        viewport_.canvasWidth = viewport_.canvasHeight = 100;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, viewport_.outputWidth, viewport_.outputHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        target_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (target_) renderer_ = std::make_unique<Renderer>(target_, assets, "/usr/share/fonts/truetype/dejavu");
        root_.width = root_.height = 100;
        root_.position = {50, 50};
        Node& n = root_.AddChild(std::make_unique<Node>("Picture"));
        n.width = n.height = units;
        n.image = Image{};
        n.image->sprite.name = sprite;
        n.image->slice = slice;
    }
    ~DensityStage() {
        renderer_.reset();
        if (target_) SDL_DestroyRenderer(target_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool Ready() const { return renderer_ != nullptr; }
    void Draw() { renderer_->Draw(root_, viewport_); }
    Renderer& Drawn() { return *renderer_; }
    Uint32 Pixel(int x, int y) const { return static_cast<const Uint32*>(surface_->pixels)[y * surface_->pitch / 4 + x] | 0xFF000000u; }
    int Width() const { return viewport_.outputWidth; }

private:
    Viewport viewport_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Node root_{"Root"};
};

// Each row: the screen's pixels a unit, the variant read, and its colour in the middle of the
// output. The variant is the smallest at least as large as drawn: never enlarged, never larger than needed.
TEST(SpriteDensity, TheVariantReadIsTheSmallestThatIsNotEnlarged) {
    DensityAssets assets;
    const struct {
        float scale;
        int density;
        Uint32 colour;
    } cases[] = {{3, 3, 0xFFFF0000}, {1, 1, 0xFF0000FF}, {0.6f, 1, 0xFF0000FF}, {1.5f, 2, 0xFF00FF00},
                 {2, 2, 0xFF00FF00}, {2.5f, 3, 0xFFFF0000}, {4, 3, 0xFFFF0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        DensityStage stage(assets.Root(), c.scale, "t/face", 40);
        ASSERT_TRUE(stage.Ready()) << SDL_GetError();
        stage.Draw();
        const LoadedSprite* read = stage.Drawn().Sprites().Find(DensityAssets::Name("t/face", c.density));
        ASSERT_NE(read, nullptr) << "the " << c.density << "x variant was not read";
        EXPECT_EQ(stage.Drawn().Sprites().Count(), 1u);
        EXPECT_EQ(read->w, 40 * c.density);
        EXPECT_EQ(read->density, static_cast<float>(c.density));
        // Not enlarged where the screen's density is one the build drew.
        if (c.scale == c.density) {
            EXPECT_EQ(read->w, static_cast<int>(40 * c.scale)) << "drawn at another size than its pixels";
        }
        EXPECT_EQ(stage.Pixel(stage.Width() / 2, stage.Width() / 2), c.colour);
    }
}

// Each row: the screen's pixels a unit, the units the picture is drawn at, the file read and its
// colour. A smaller copy is read wherever it is not enlarged (a small card), and never where it would be.
TEST(SpriteDensity, ASmallerCopyIsReadWhereItIsEnough) {
    DensityAssets assets;
    assets.WithSmallerCopy();
    const struct {
        float scale, units;
        const char* read;
        Uint32 colour;
    } cases[] = {{0.5f, 40, "t/face@0.5x", 0xFFFFFF00}, {0.4f, 40, "t/face@0.5x", 0xFFFFFF00}, {1, 20, "t/face@0.5x", 0xFFFFFF00},
                 {1, 19, "t/face@0.5x", 0xFFFFFF00},  {0.6f, 40, "t/face", 0xFF0000FF},     {1, 40, "t/face", 0xFF0000FF},
                 {1, 21, "t/face", 0xFF0000FF},       {2, 20, "t/face", 0xFF0000FF},        {2, 40, "t/face@2x", 0xFF00FF00}};
    for (const auto& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + ", " + std::to_string(c.units) + " units");
        DensityStage stage(assets.Root(), c.scale, "t/face", c.units);
        ASSERT_TRUE(stage.Ready()) << SDL_GetError();
        testing::internal::CaptureStderr();
        stage.Draw();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const LoadedSprite* read = stage.Drawn().Sprites().Find(c.read);
        ASSERT_NE(read, nullptr) << c.read << " was not read";
        EXPECT_EQ(stage.Drawn().Sprites().Count(), 1u);
        EXPECT_EQ(stage.Pixel(stage.Width() / 2, stage.Width() / 2), c.colour);
    }
    // A 9-slice sprite of the same folder, which has no smaller copy, is read without a word.
    for (int scale : {1, 2}) {
        DensityStage stage(assets.Root(), static_cast<float>(scale), "t/frame", 48, 4);
        ASSERT_TRUE(stage.Ready());
        testing::internal::CaptureStderr();
        stage.Draw();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "scale " << scale;
        EXPECT_TRUE(stage.Drawn().Sprites().Holds(DensityAssets::Name("t/frame", scale)));
    }
}

// Each row: a variant that is missing, or whose header reads but whose pixels do not, the
// screen it is wanted on, and the file drawn instead (the next smaller, or the design's for a
// smaller copy, halved once: "@1") in its colour; each is said once, naming its file. Without the list of
// densities, only the design's own files are read.
TEST(SpriteDensity, AMissingOrDamagedVariantFallsBackNamingTheFile) {
    const struct {
        const char* broken;
        float scale;
        const char* instead;
        Uint32 colour;
        const char* said;
    } rows[] = {{"t/face@3x", 3, "t/face@2x", 0xFF00FF00, "from a smaller file"}, {"t/face@0.5x", 0.5f, "t/face@1", 0xFF0000FF, "from a larger file"}};
    for (const auto& row : rows)
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(std::string(row.broken) + (missing ? " missing" : " damaged"));
        DensityAssets assets;
        assets.WithSmallerCopy();
        const std::string file = assets.File(row.broken);
        if (missing) {
            std::filesystem::remove(file);
        } else {
            // The header of a good file, the rest cut away: it is found, but does not decode.
            std::string bytes;
            {
                std::ifstream in(file, std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            ASSERT_GT(bytes.size(), 60u);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, 40);
        }
        DensityStage stage(assets.Root(), row.scale, "t/face", 40);
        ASSERT_TRUE(stage.Ready());
        testing::internal::CaptureStderr();
        stage.Draw();
        stage.Draw();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(stage.Drawn().Sprites().Holds(row.instead));
        EXPECT_FALSE(stage.Drawn().Sprites().Holds(row.broken));
        EXPECT_EQ(stage.Pixel(stage.Width() / 2, stage.Width() / 2), row.colour);
        EXPECT_NE(said.find(file), std::string::npos) << said;
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        EXPECT_EQ(said.find(file), said.rfind(file)) << "said more than once: " << said;
    }
    {
        DensityAssets assets;
        std::filesystem::remove(assets.Root() + "/sprites/densities.json");
        DensityStage stage(assets.Root(), 3, "t/face", 40);
        ASSERT_TRUE(stage.Ready());
        stage.Draw();
        EXPECT_TRUE(stage.Drawn().Sprites().Holds("t/face"));
        EXPECT_EQ(stage.Drawn().Sprites().Count(), 1u);
    }
    {
        DensityAssets assets;
        std::ofstream(assets.Root() + "/sprites/densities.json", std::ios::trunc) << R"({"densities": [1, "two"]})";
        DensityStage stage(assets.Root(), 2, "t/face", 40);
        ASSERT_TRUE(stage.Ready());
        testing::internal::CaptureStderr();
        stage.Draw();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(stage.Drawn().Sprites().Holds("t/face"));
        EXPECT_NE(said.find("densities.json"), std::string::npos) << said;
    }
}

// A folder that the list gives fewer densities (the level pictures) is read from those alone,
// with nothing said of the variants it does not have.
TEST(SpriteDensity, AFolderOfFewerDensitiesIsReadFromThoseAlone) {
    DensityAssets assets;
    std::ofstream(assets.Root() + "/sprites/densities.json", std::ios::trunc) << R"({"densities": [1, 2, 3], "folders": {"t": [1, 2]}})";
    std::filesystem::remove(assets.File("t/face@3x"));
    DensityStage stage(assets.Root(), 3, "t/face", 40);
    ASSERT_TRUE(stage.Ready());
    testing::internal::CaptureStderr();
    stage.Draw();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(stage.Drawn().Sprites().Holds("t/face@2x"));
    EXPECT_EQ(said, "");
    EXPECT_EQ(stage.Drawn().Sprites().Budget(), SpriteCache::kDefaultBudget * 9) << "the screen's density is the list's, not the folder's";
}

// A 9-slice sprite drawn 48 units square with its border of 4 units: at each screen density the
// red border is 4 units of output pixels wide, whichever variant it is cut from.
TEST(SpriteDensity, ASlicedSpritesBorderKeepsItsSizeAtEveryDensity) {
    DensityAssets assets;
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        DensityStage stage(assets.Root(), static_cast<float>(scale), "t/frame", 48, 4);
        ASSERT_TRUE(stage.Ready());
        stage.Draw();
        EXPECT_TRUE(stage.Drawn().Sprites().Holds(DensityAssets::Name("t/frame", scale)));
        // The node spans units 26 to 74 across the middle row.
        const int left = 26 * scale, row = 50 * scale;
        int red = 0;
        while (left + red < stage.Width() && stage.Pixel(left + red, row) == 0xFFFF0000u) ++red;
        EXPECT_EQ(red, 4 * scale);
        EXPECT_EQ(stage.Pixel(left + 4 * scale + 1, row), 0xFF00FF00u);
    }
}

// The budget is for the design's density; a screen of more pixels a unit gets room for the
// same sprites at its density.
TEST(SpriteDensity, TheBudgetGrowsWithTheSquareOfTheDensity) {
    DensityAssets assets;
    const struct {
        float scale;
        std::size_t times;
    } cases[] = {{0.6f, 1}, {1, 1}, {1.5f, 4}, {2, 4}, {3, 9}, {5, 9}};
    for (const auto& c : cases) {
        DensityStage stage(assets.Root(), c.scale, "t/face", 40);
        ASSERT_TRUE(stage.Ready());
        stage.Drawn().SetSpriteBudget(1000);
        stage.Draw();
        EXPECT_EQ(stage.Drawn().Sprites().Budget(), 1000 * c.times) << "scale " << c.scale;
    }
}

// The game's own sprites on a 1440 × 3200 phone (two pixels a unit): every letter, icon and shape
// is read from a file at least as large as it is drawn; the level's picture, drawn at the design's
// density only (its emoji are no sharper), from that file without a word. On 720 × 1280 every
// sprite is read from the design's own files.
TEST(SpriteDensity, TheGamesSpritesAreReadAtTheScreensDensity) {
    for (const DeviceScreen screen : {DeviceScreen{1440, 3200, 4, {}}, DeviceScreen{720, 1280, 2, {}}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        auto g = StartScene();
        ASSERT_TRUE(g->game) << g->error;
        for (int i = 0; i < 90; ++i) g->engine().Tick(1.0 / 60);
        const Viewport v = LayOut(g->engine().Root(), screen);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, screen.width, screen.height, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(surface);
        SDL_Renderer* target = SDL_CreateSoftwareRenderer(surface);
        ASSERT_TRUE(target);
        {
            Renderer renderer(target, AssetsDir(), "/usr/share/fonts/truetype/dejavu");
            testing::internal::CaptureStderr();
            renderer.Draw(g->engine().Root(), v);
            const std::string said = testing::internal::GetCapturedStderr();
            int pictures = 0, checked = 0;
            std::vector<const Node*> stack{&g->engine().Root()};
            while (!stack.empty()) {
                const Node* n = stack.back();
                stack.pop_back();
                if (!n->active || n->scale == 0) continue;
                for (const auto& c : n->Children()) stack.push_back(c.get());
                if (!n->image || n->image->sprite.empty() || n->image->slice > 0 || n->image->color.a <= 0) continue;
                const std::string& name = n->image->sprite.name;
                const float drawn = n->width * n->WorldScale() * v.scale;
                for (const std::string& key : {name + "@2x", name + "@1.5x", name}) {
                    const LoadedSprite* s = renderer.Sprites().Find(key);
                    if (!s || !s->texture) continue;
                    ++checked;
                    if (screen.width == 720) {
                        EXPECT_EQ(key, name);
                    }
                    if (name.rfind("pictures/", 0) == 0) {
                        ++pictures;
                        EXPECT_EQ(key, name);
                        EXPECT_EQ(s->w, 420);
                    } else {
                        EXPECT_GE(s->w * 1.01f, drawn) << key << " is enlarged";
                        if (screen.width == 1440 && drawn > 1.5f * s->w / s->density) {
                            EXPECT_NE(key, name) << "drawn at " << drawn;
                        }
                    }
                    break;
                }
            }
            EXPECT_GE(pictures, 1);
            EXPECT_GT(checked, 20);
            for (const char* variant : {"@1.5x", "@2x"})
                EXPECT_EQ(said.find(variant), std::string::npos) << "a variant that was never drawn was looked for: " << said;
        }
        SDL_DestroyRenderer(target);
        SDL_FreeSurface(surface);
    }
}

}  // namespace
