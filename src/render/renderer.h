// Draws the scene with an SDL renderer: images (tinted, faded, rotated, 9-sliced), texts in
// DejaVu Sans, and scroll views clipped to their rectangles. Sprites load once and are shared;
// a text is rendered once and kept until it changes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/layout.h"
#include "core/node.h"
#include "render/sprite_cache.h"
#include "render/sprite_prefetch.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;


class Renderer {
public:
    Renderer(SDL_Renderer* target, std::string assetsRoot, std::string fontDir);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void Draw(const Node& root, const Viewport& viewport);   // clears, then draws every shown node
    // Pictures decoded ahead for the next frame: it takes them instead of reading the files, and
    // lets go of those it did not draw.
    void Adopt(DecodedSprites sprites) { decoded_ = std::move(sprites); }
    SDL_Renderer* Target() const { return target_; }
    std::size_t CachedTexts() const { return texts_.size(); }
    bool FontOpen(int px, bool bold) const { return fonts_.count({px, bold}) > 0; }   // opened (or tried) at that size
    std::size_t OpenFonts() const { return fonts_.size(); }                            // sizes and weights opened (or tried)
    const SpriteCache& Sprites() const { return sprites_; }
    void SetSpriteBudget(std::size_t bytes) { sprites_.SetBudget(bytes); }   // for tests and benchmarks
    // With `wait` false (the window's way), a picture not yet read is read on a thread and left
    // out of the frames until it is ready, rather than read while the frame waits; by default
    // (screenshots, tests) every frame waits for all its pictures.
    void SetWaitForPictures(bool wait) { waitForPictures_ = wait; }
    bool Waiting() const { return waiting_; }   // the last frame left out a picture still being read
    // For a moment of rest: readies, off the screen, the 9-slice sprites of every panel of the
    // scene, shown or not (the level grid's cards and frame, the popups' panels), so that a
    // panel's first showing reads, analyses and uploads none of them in its frame. Each is drawn
    // once to a small target of its own, which leaves the output as it was. The other pictures'
    // files are chosen (their headers read), not read. Texts are not made ahead (a screen's
    // labels are most of what it holds), but for the items in and near a closed panel's scroll
    // view and that panel's few others (the level grid's numbers where it will open, its title);
    // into every font then open, the glyphs of all its texts, shown or not, are rasterised.
    // Once per renderer; true if it ran now.
    bool Rehearse(const Node& root, const Viewport& viewport);
    bool Rehearsed() const { return rehearsed_; }
    // Hidden pieces: before drawing, a pass finds the opaque rectangles (plain fills and the
    // one-colour middles of 9-slice sprites, upright, at full alpha); a piece wholly under a
    // later one is left out, and a fill is cut to what shows around it. The frame's pixels are
    // the same either way. On by default; off for tests and for the benchmarks' comparisons.
    void SetCulling(bool on) { culling_ = on; }
    // With SDL's software renderer, a picture drawn at rest at a size other than its texture's
    // is copied from a twin scaled to that size at its first drawing, not scaled every frame
    // (where SDL would scale it the same way: wholly inside its clip). The frame's pixels are
    // the same either way. On by default; off for tests.
    void SetFittedPictures(bool on) { fitting_ = on; }
    int FittedCopies() const { return fittedCopies_; }   // pictures the last frame copied from their twins
    long DrawnPixels() const { return drawnPixels_; }   // output pixels the last frame's pieces covered, within their clips
    // A scroll view's items two beyond its edge have their pictures read ahead and their labels
    // made, so that the frame that brings them in does neither; a few a frame, so that a panel
    // opening, which asks for a screen's worth at once, spreads them over its first frames.
    static constexpr int kReadsAheadPerFrame = 4;
    static constexpr int kTextsAheadPerFrame = 4;

private:
    // A text's look: the cache keys by it, so a label shown again (a panel sliding back in)
    // finds its texture, and a label that changes gets a new one. Lookups compare a view of
    // the node's string, so a frame allocates nothing for texts already made.
    struct TextLook {
        std::string_view value;
        int px;
        bool bold;
        int wrapPx;
        int align;
        auto Tie() const { return std::tie(value, px, bold, wrapPx, align); }
    };
    struct TextKey {
        std::string value;
        int px;
        bool bold;
        int wrapPx;
        int align;
        auto Tie() const { return std::tie(value, px, bold, wrapPx, align); }
    };
    struct TextOrder {
        using is_transparent = void;
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return std::tuple<std::string_view, int, bool, int, int>(a.Tie()) < std::tuple<std::string_view, int, bool, int, int>(b.Tie());
        }
    };
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        unsigned long lastFrame = 0;    // the last frame that drew it
    };
    // Texts not drawn for this many frames, or the oldest beyond this many pixels, are let go.
    static constexpr unsigned long kTextFrames = 600;
    static constexpr long kTextPixels = 2'000'000;

    // Output pixels from (x0, y0) to (x1, y1), the far edges excluded.
    struct PixelRect {
        int x0, y0, x1, y1;
    };
    struct Cover {
        PixelRect rect;
        unsigned long order;   // the node that draws it, counted in drawing order
    };
    static constexpr int kCutDepth = 4;   // a fill is cut around this many covers at most
    static constexpr long kWorthCutting = 16384;   // pixels of a cover over a fill that make cutting it worth its parts

    void Walk(const Node& root, const Viewport& v);   // every shown node in drawing order, as the pass in hand needs
    void DrawNode(const Node& n, const Viewport& v, const struct SDL_Rect* clip);
    void Visit(const Node& n, const Viewport& v, const struct SDL_Rect* clip);   // the node's own image and text
    void NoteCover(const Node& n, const Viewport& v, const struct SDL_Rect* clip);
    PixelRect Visible(int x0, int y0, int x1, int y1, const Viewport& v) const;   // within the output and the clip
    bool Hidden(const struct SDL_FRect& dst, const Viewport& v);   // counts what it does not hide
    // Calls `draw` for the parts of `r` around the later covers over it (the whole of it when
    // none hides enough to be worth cutting), none for a part that one hides whole.
    template <class DrawPart>
    void Uncovered(const PixelRect& r, int depth, const DrawPart& draw);
    void DrawContent(const Node& content, const Viewport& v, const struct SDL_Rect* clip);
    void Prefetch(const Node& n, const Viewport& v);   // the node's pictures read ahead, on threads, and its labels made
    // The labels of a scroll view's items in and near its view, shown or not.
    void LabelsNearView(const Node& view, const Viewport& v);
    void DrawImage(const Node& n, const Viewport& v);
    void DrawText(const Node& n, const Viewport& v);
    // The text's texture at the size it shows at rest, made if it is not kept (marked as drawn now).
    CachedText& Label(const Text& t, int px, int wrapPx);
    static void LabelSize(const Node& n, const Viewport& v, int& px, int& wrapPx);
    bool MakeLabel(const Node& n, const Viewport& v);   // the node's label made ahead; true if it was made now
    // The sprite's texture for drawing at needW × needH output pixels, read from the variant of
    // the density that size needs (a 9-slice one: of at least `needDensity`) and halved where that
    // is at most half the picture; a 9-slice one also analysed for its bands.
    LoadedSprite* SpriteTexture(const std::string& name, bool sliced, float needW, float needH, float needDensity);
    // The sprite's twin at the size that `dst` gives with SDL's software renderer, made at its
    // first drawing at rest, where copying it gives the bytes that scaling the texture would
    // (wholly inside the clip); null where the texture is to be scaled as before.
    SDL_Texture* Fitted(LoadedSprite& sprite, const struct SDL_FRect& dst, bool atRest);
    // The variant that SpriteTexture reads, its halvings, and its cache key left in spriteKey_.
    const SpriteVariant& Variant(const std::string& name, bool sliced, float needW, float needH, float needDensity, int& halvings);
    void Analyse(LoadedSprite& sprite, SDL_Surface* pixels);
    TTF_Font* Font(int px, bool bold);
    SDL_Texture* White();   // a plain rectangle that is turned, made when first needed
    void Fill(const struct SDL_FRect& dst, unsigned char r, unsigned char g, unsigned char b, unsigned char a, const Viewport& v);
    SDL_Texture* SolidPicture(unsigned rgb, int w, int h);   // the software renderer's picture of one colour, at least w × h

    SDL_Renderer* target_;
    SDL_Texture* white_ = nullptr;
    std::string assetsRoot_, fontDir_;
    bool software_ = false;
    SpriteCache sprites_;
    std::string spriteKey_;   // a variant's cache key (its file, "@N" when halved), made without allocating
    DecodedSprites decoded_;
    struct Solid {
        SDL_Texture* texture;
        int w, h;
    };
    static constexpr std::size_t kSolids = 4;
    std::map<unsigned, Solid> solids_;     // the software renderer's translucent fills, by colour
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    struct FontFile {
        bool usable = false;
        std::string bytes;   // in the browser only: read once for all its sizes
    };
    std::map<std::string, FontFile> fontFiles_;
    std::map<TextKey, CachedText, TextOrder> texts_;
    unsigned long frame_ = 0;
    bool waitForPictures_ = true;
    static constexpr unsigned long kLeftOutFrames = 15;   // a quarter of a second at 60 frames a second
    bool waiting_ = false;
    bool rehearsed_ = false;
    int readsAhead_ = 0, textsAhead_ = 0;   // started and made ahead in this frame
    static constexpr int kRehearsalPixels = 16;   // the side of the target that Rehearse draws on
    std::set<std::string> reported_;
    bool culling_ = true;
    bool fitting_ = true;
    int fittedCopies_ = 0;
    bool collecting_ = false;             // the pass that finds the covers, drawing nothing
    std::vector<Cover> covers_;           // this frame's, in drawing order; kept between frames for its memory
    std::size_t laterCover_ = 0;          // the first cover drawn after the node being drawn
    unsigned long order_ = 0;
    const struct SDL_Rect* clip_ = nullptr;   // the clip of the node being drawn
    long drawnPixels_ = 0;
};
