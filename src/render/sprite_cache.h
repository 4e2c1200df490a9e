// The renderer's sprites: each picture file made into a texture once and kept while it is
// drawn. Past a budget of bytes, the pictures that the last frames did not draw (a level grid's
// cards scrolled away, a closed panel) are let go, least recently drawn first, and are read
// again when they come back into view. A picture drawn at half its size or less is kept halved
// (once or more) instead: the level grid shows its 420-pixel pictures at 136, where the whole
// picture costs four times the memory and the copy four times the pixels, for nothing seen.
//
// The build draws each sprite at several pixel densities (`sprites/densities.json` lists them:
// "keys/A" is the design's size, "keys/A@2x" twice as many pixels each way; the level pictures,
// made from the emoji font's bitmaps, at the design's size and at half of it, "@0.5x", for the
// level grid's cards). A sprite is read from the smallest variant that is not enlarged where it
// is drawn, so a high-density screen shows pixels drawn at its size and a small card reads a
// small file; a variant that is missing or damaged falls back to another (a smaller one, or the
// design's for a smaller copy), with one message naming its file.
#pragma once

#include <cstddef>
#include <future>
#include <map>
#include <semaphore>
#include <set>
#include <string>
#include <vector>

#include <SDL_rect.h>

struct SDL_Surface;
struct SDL_Texture;

struct LoadedSprite {
    SDL_Texture* texture = nullptr;     // filtered linearly
    int w = 0, h = 0;                   // the picture's size in its file
    int halved = 0;                     // the texture is the picture halved this many times
    float density = 1;                  // the file's pixels to one of the design's (a 9-slice border's unit)
    // For the software renderer, a twin filtered by nearest pixel, for the bands of a 9-slice
    // sprite that stretch: where the stretched columns (rows) are alike, both filters give the
    // same pixels, and the nearest one blits in one pass instead of through a scaled copy. With
    // any renderer, a middle of one colour is a fill.
    SDL_Texture* stretch = nullptr;
    std::vector<unsigned char> sameColumn, sameRow;   // 2: column x is column x + 1; 1: nearly
    std::vector<unsigned> diagonal;                   // the pixel (i, i) as 0xAARRGGBB
    // A picture drawn at rest by the software renderer at a size other than its texture's: a
    // twin scaled to that size once, copied pixel for pixel where SDL would scale the same way
    // every frame; and until its first drawing at rest, the pixels it is made from.
    SDL_Texture* fitted = nullptr;
    int fittedW = 0, fittedH = 0;
    SDL_Surface* pixels = nullptr;
    // For the software renderer, a 9-slice band drawn at rest, stretched, tinted, each of its
    // pixels opaque or clear: a twin of that size and tint, copied unscaled (SDL blends a scaled
    // copy pixel by pixel in plain C, four to six times slower). Null: the band cannot have one.
    struct BandTwin {
        SDL_Rect from;           // the band in the sprite's pixels
        int w, h;                // drawn at this size
        unsigned tint;           // 0xRRGGBB
        SDL_Texture* texture;
    };
    std::vector<BandTwin> bands;
    bool analysed = false;
    unsigned long lastFrame = 0;                      // the last frame that drew it
    bool Flat(const std::vector<unsigned char>& same, int from, int to) const;   // [from, to) alike
    std::size_t Bytes() const;                        // what its textures hold
    std::size_t BandBytes() const;                    // what its bands' twins hold
    void Free();                                      // its textures and pixels let go
};

// One of a sprite's files: its name under "sprites" (without ".png"), the density it is drawn
// at, and its size from its header ({0, 0}: missing or not a picture; -1: not read yet).
struct SpriteVariant {
    std::string file;
    float density = 1;
    int w = -1, h = -1;
};

// A sprite's name at a density, as the build writes it: "keys/A" at 1, "keys/A@1.5x", "keys/A@2x".
std::string VariantName(const std::string& name, float density);

class SpriteCache {
public:
    explicit SpriteCache(std::size_t budgetBytes = kDefaultBudget) : budget_(budgetBytes) {}
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The sprite of that name, kept or made empty, marked as drawn in `frame`.
    LoadedSprite& Use(const std::string& name, unsigned long frame);
    // Lets go of the least recently drawn sprites, never one drawn in `frame`, until what is
    // kept fits the budget; and of pictures read ahead that no frame took for a while.
    void Trim(unsigned long frame);
    std::size_t Bytes() const;          // what the kept textures hold
    std::size_t Count() const { return sprites_.size(); }
    bool Holds(const std::string& name) const { return sprites_.count(name) > 0; }
    const LoadedSprite* Find(const std::string& key) const;   // the sprite kept under that key, or null
    void Drop(const std::string& key);   // lets go of that sprite now (one whose file did not read)
    void SetBudget(std::size_t bytes) { budget_ = bytes; }
    // The budget counts for a screen of the design's density: one of `density` pixels a unit
    // holds density² times the bytes for the same sprites, and gets as much room.
    void SetDensity(float density) { density_ = density < 1 ? 1 : density; }
    std::size_t Budget() const { return static_cast<std::size_t>(static_cast<double>(budget_) * density_ * density_); }

    // The densities the assets' sprites are drawn at, from `sprites/densities.json` under the
    // root (read once; 1 alone when there is none, or with a message when it is damaged).
    const std::vector<float>& Densities(const std::string& assetsRoot);
    // Those of the sprite `name`: its folder's own list where the file gives one ("folders").
    const std::vector<float>& DensitiesOf(const std::string& name, const std::string& assetsRoot);
    // The smallest of those densities that is at least `scale` (the largest when none is).
    float DensityFor(const std::string& assetsRoot, float scale);
    // The variant of `name` to read for drawing it at needW × needH output pixels: the smallest
    // that is at least that large; for a 9-slice sprite (needDensity > 0), whose corners keep
    // their size, the smallest drawn at least at `needDensity`. Past all, the largest. A variant
    // that the list names but that cannot be read is passed over, said once. Never null.
    const SpriteVariant& Choose(const std::string& name, const std::string& assetsRoot, float needW, float needH, float needDensity = 0);
    // A variant's file could not be decoded: it is passed over from now on, and said once.
    void Reject(const std::string& name, const SpriteVariant& variant, const std::string& assetsRoot, const std::string& why);
    // How many times to halve that variant when drawn at drawW × drawH output pixels: as
    // often as it stays at least as large as drawn.
    static int Halvings(const SpriteVariant& variant, float drawW, float drawH);
    static constexpr int kMostHalvings = 3;

    // Reads the picture `name` (halved so many times) on a thread of its own, for a frame soon:
    // a scroll view's items up to two beyond its edge, so that a row coming into view does not
    // read all its pictures in one frame. Nothing happens if it is kept or on its way already.
    // A picture already in view (`inView`) is read at once, not after the reads ahead queued for a decoder.
    void Prefetch(const std::string& key, const std::string& name, const std::string& assetsRoot, int halvings, unsigned long frame,
                  bool inView = false);
    // The picture read ahead for that key (waiting for it if it is on its way), or null.
    SDL_Surface* TakePrefetched(const std::string& key);
    bool Prefetching(const std::string& key) const { return prefetching_.count(key) > 0; }   // asked for, not yet taken
    bool Ready(const std::string& key) const;   // read ahead and waiting to be taken
    // Asked for more than `frames` frames before `frame` and not yet taken: a frame should wait for it.
    bool Overdue(const std::string& key, unsigned long frame, unsigned long frames) const;
    bool Threads() const { return !noThreads_; }   // whether pictures can be read ahead at all
    static constexpr std::size_t kMostPrefetches = 16;
    // Pictures decoded at once: each is its whole size (0.7 MB for a level's) until halved, and
    // sixteen at once made the window's peak memory; a few keep up with a fast scroll.
    static constexpr int kDecoders = 3;

    // A screen's sprites and a few panels' more: the play screen's are 1.6 MB, the level grid's
    // in view and read ahead (nine rows of four pictures, each halved to 0.17 MB) 6.3 MB; the
    // rest of the 64 level pictures come and go within it. At 24 MB all of them stayed, and the
    // window's peak memory scrolling the finished grid was past 40 MB.
    static constexpr std::size_t kDefaultBudget = 10u << 20;

private:
    std::size_t budget_;
    float density_ = 1;
    std::map<std::string, LoadedSprite> sprites_;
    std::map<std::string, std::vector<SpriteVariant>> variants_;   // by sprite name, densities rising
    std::vector<float> densities_;                                 // empty until read
    std::map<std::string, std::vector<float>> folderDensities_;    // folders drawn at fewer
    std::set<std::string> reported_;                               // files said to be missing, once each
    struct Ahead {
        std::future<SDL_Surface*> picture;
        unsigned long frame;   // when asked for
    };
    std::map<std::string, Ahead> prefetching_;   // by key
    std::counting_semaphore<kDecoders> decoders_{kDecoders};
    // A thread could not be started, or a page without threads: pictures are read when drawn.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    bool noThreads_ = true;
#else
    bool noThreads_ = false;
#endif
    static constexpr unsigned long kPrefetchFrames = 120;
    static constexpr double kLeastDensity = 0.25;   // a folder's smallest copies: a sixteenth of the pixels
    static constexpr float kNearly = 0.01f;   // a shortfall too small to count as enlarging
};

// The picture halved `times` times, each halving an average of 2 × 2 pixels; the surface given
// is freed. Null (and the given surface kept) if SDL cannot make one.
struct SDL_Surface* Halve(struct SDL_Surface* picture, int times);
