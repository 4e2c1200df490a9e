// The game's PNG reading and writing, and the first frame's sprites decoded ahead of it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "render/png_file.h"
#include "render/renderer.h"
#include "render/sprite_prefetch.h"
#include "support/test_support.h"

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr Load(const std::string& file, std::string& error) { return SurfacePtr(LoadPng(file, error), SDL_FreeSurface); }

Node& Add(Node& parent, const std::string& name, const std::string& sprite, float alpha = 1) {
    Node& n = parent.AddChild(std::make_unique<Node>(name));
    if (!sprite.empty()) n.image = Image{Sprite{sprite}, Color{1, 1, 1, alpha}};
    return n;
}

TEST(PngFile, WritesAndReadsBackEveryPixelWithItsAlpha) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    ASSERT_TRUE(s);
    const Uint32 pixels[6] = {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFF123456, 0x01FFFFFF, 0xC0808080};
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch, pixels + y * 3, 12);
    TempDir dir;
    std::string error;
    ASSERT_TRUE(SavePng(s.get(), dir.File("p.png"), error)) << error;
    SurfacePtr back = Load(dir.File("p.png"), error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->w, 3);
    ASSERT_EQ(back->h, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            Uint8 r, g, b, a, r0, g0, b0, a0;
            SDL_GetRGBA(static_cast<const Uint32*>(back->pixels)[y * back->pitch / 4 + x], back->format, &r, &g, &b, &a);
            SDL_GetRGBA(pixels[y * 3 + x], s->format, &r0, &g0, &b0, &a0);
            EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{r0, g0, b0, a0})) << "pixel " << x << "," << y;
        }
}

TEST(PngFile, AFileThatIsNotAPictureIsRefusedWithAReason) {
    TempDir dir;
    std::string good;
    {
        std::ifstream in(AssetsDir() + "/sprites/keys/A.png", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 100u);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""}, {"text", "not a picture at all"}, {"cut", good.substr(0, good.size() / 2)}, {"header only", good.substr(0, 33)}};
    for (const auto& c : cases) {
        std::ofstream(dir.File("bad.png"), std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_FALSE(Load(dir.File("bad.png"), error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    std::string error;
    EXPECT_FALSE(Load(dir.File("absent.png"), error));
    EXPECT_FALSE(error.empty());
}

TEST(SpritePrefetch, DecodesOnlyWhatAShownImageNames) {
    Node root("Root");
    Add(root, "Shown", "keys/A");
    Add(root, "Again", "keys/A");
    Node& off = Add(root, "Off", "");
    off.active = false;
    Add(off, "UnderOff", "keys/B");
    Add(root, "Clear", "keys/C", 0);
    Node& flat = Add(root, "Flat", "");
    flat.scale = 0;
    Add(flat, "UnderFlat", "keys/D");
    Add(root, "Missing", "keys/none");
    Add(root, "Plain", "");
    Add(root, "Other", "slots/A");

    for (int threads : {1, 4}) {
        DecodedSprites decoded = DecodeShownSprites(root, AssetsDir(), threads);
        EXPECT_EQ(decoded.Size(), 2u) << threads << " threads";
        for (const char* name : {"keys/A", "slots/A"}) {
            SurfacePtr s(decoded.Take(name), SDL_FreeSurface);
            ASSERT_TRUE(s) << name;
            std::string error;
            SurfacePtr file = Load(SpriteFile(AssetsDir(), name), error);
            ASSERT_TRUE(file) << error;
            EXPECT_EQ(s->w, file->w);
            EXPECT_EQ(s->h, file->h);
            EXPECT_EQ(std::memcmp(s->pixels, file->pixels, static_cast<std::size_t>(s->pitch) * s->h), 0) << name;
        }
        for (const char* name : {"keys/B", "keys/C", "keys/D", "keys/none"}) EXPECT_EQ(decoded.Take(name), nullptr) << name;
    }
}

// The first frame drawn from pictures decoded ahead is the frame drawn from the files.
TEST(SpritePrefetch, AdoptedPicturesDrawTheSameFrame) {
    auto g = StartScene();
    ASSERT_TRUE(g->game) << g->error;
    auto draw = [&](bool adopt) {
        SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
        SDL_Renderer* target = SDL_CreateSoftwareRenderer(s.get());
        {
            Renderer renderer(target, AssetsDir(), "/usr/share/fonts/truetype/dejavu");
            if (adopt) {
                DecodedSprites decoded = DecodeShownSprites(g->engine().Root(), AssetsDir(), 4);
                EXPECT_GT(decoded.Size(), 10u);
                renderer.Adopt(std::move(decoded));
            }
            renderer.Draw(g->engine().Root(), Viewport{});
            SDL_RenderPresent(target);
        }
        SDL_DestroyRenderer(target);
        return s;
    };
    SurfacePtr fromFiles = draw(false), adopted = draw(true);
    ASSERT_TRUE(fromFiles && adopted);
    EXPECT_EQ(std::memcmp(fromFiles->pixels, adopted->pixels, static_cast<std::size_t>(fromFiles->pitch) * fromFiles->h), 0);
}

}  // namespace
