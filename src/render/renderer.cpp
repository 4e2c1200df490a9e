// Scene drawing on SDL2, libpng and SDL2_ttf.
#include "render/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/whole_file.h"
#include "render/glyph_rehearsal.h"
#include "render/png_file.h"

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

#ifdef __EMSCRIPTEN__
constexpr bool kFontsInMemory = true;
#else
constexpr bool kFontsInMemory = false;
#endif

// Canvas units (bottom left, y up) to output pixels (top left, y down).
SDL_FPoint ToOutput(const Viewport& v, Vec2 p) { return {v.ToPixelX(p.x), v.ToPixelY(p.y)}; }

// Where a 9-slice sprite's nine pieces go, drawn w × h output pixels about `centre` at the node's
// scale s: corners keep their size, edges and middle stretch. Every edge between two pieces lies
// on a whole output pixel, shared by both: pieces placed at fractions of a pixel are rounded each
// their own way, and leave a line of the background between them. The border is in the design's
// units: so many of the file's pixels at its density.
struct Slices {
    float xs[4], ys[4];   // output pixels
    int sx[4], sy[4];     // the texture's pixels
    bool flatAcross, flatDown;
    bool flatMiddle;      // the middle is of one colour: a fill
    Uint32 middle;        // that colour, 0xAARRGGBB
};

Slices SliceOf(const LoadedSprite& sprite, int slice, SDL_FPoint centre, float w, float h, float s, const Viewport& v, int tw, int th) {
    Slices out;
    const int bo = std::min({static_cast<int>(std::lround(slice * sprite.density)), tw / 2, th / 2});
    const float bd = std::min({bo / sprite.density * s * v.scale, w / 2, h / 2});
    const float x0 = std::round(centre.x - w / 2), x1 = std::max(x0, std::round(centre.x + w / 2));
    const float y0 = std::round(centre.y - h / 2), y1 = std::max(y0, std::round(centre.y + h / 2));
    const float bx = std::min(std::round(bd), std::floor((x1 - x0) / 2)), by = std::min(std::round(bd), std::floor((y1 - y0) / 2));
    const float xs[4] = {x0, x0 + bx, x1 - bx, x1};
    const float ys[4] = {y0, y0 + by, y1 - by, y1};
    const int sx[4] = {0, bo, tw - bo, tw};
    const int sy[4] = {0, bo, th - bo, th};
    std::copy(xs, xs + 4, out.xs);
    std::copy(ys, ys + 4, out.ys);
    std::copy(sx, sx + 4, out.sx);
    std::copy(sy, sy + 4, out.sy);
    out.flatAcross = sprite.Flat(sprite.sameColumn, bo, tw - bo);
    out.flatDown = sprite.Flat(sprite.sameRow, bo, th - bo);
    out.flatMiddle = out.flatAcross && out.flatDown && bo < static_cast<int>(sprite.diagonal.size());
    out.middle = out.flatMiddle ? sprite.diagonal[bo] : 0;
    return out;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* target, std::string assetsRoot, std::string fontDir)
    : target_(target), assetsRoot_(std::move(assetsRoot)), fontDir_(std::move(fontDir)) {
    if (!TTF_WasInit() && TTF_Init() < 0) std::fprintf(stderr, "picquiz: cannot start the font library: %s\n", TTF_GetError());
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(target_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

Renderer::~Renderer() {
    for (auto& [k, t] : texts_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
    for (auto& [k, t] : solids_) SDL_DestroyTexture(t.texture);
    if (white_) SDL_DestroyTexture(white_);
}

SDL_Texture* Renderer::White() {
    if (white_) return white_;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, 0xFFFFFFFF);
    white_ = SDL_CreateTextureFromSurface(target_, s);
    SDL_FreeSurface(s);
    if (white_) SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    return white_;
}

void Renderer::Analyse(LoadedSprite& sprite, SDL_Surface* s) {
    sprite.analysed = true;
    if (!s || s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return;
    const Uint32* pixels = static_cast<const Uint32*>(s->pixels);
    const int stride = s->pitch / 4;
    const auto alike = [s](Uint32 p, Uint32 q) -> unsigned char {
        if (p == q) return 2;
        Uint8 a[4], b[4];
        SDL_GetRGBA(p, s->format, &a[0], &a[1], &a[2], &a[3]);
        SDL_GetRGBA(q, s->format, &b[0], &b[1], &b[2], &b[3]);
        for (int i = 0; i < 4; ++i)
            if (std::abs(a[i] - b[i]) > 2) return 0;
        return 1;
    };
    sprite.sameColumn.assign(std::max(0, s->w - 1), 2);
    sprite.sameRow.assign(std::max(0, s->h - 1), 2);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x + 1 < s->w; ++x)
            sprite.sameColumn[x] = std::min(sprite.sameColumn[x], alike(pixels[y * stride + x], pixels[y * stride + x + 1]));
    for (int y = 0; y + 1 < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            sprite.sameRow[y] = std::min(sprite.sameRow[y], alike(pixels[y * stride + x], pixels[(y + 1) * stride + x]));
    for (int i = 0; i < std::min(s->w, s->h); ++i) {
        Uint8 r, g, b, a;
        SDL_GetRGBA(pixels[i * stride + i], s->format, &r, &g, &b, &a);
        sprite.diagonal.push_back(Uint32(a) << 24 | Uint32(r) << 16 | Uint32(g) << 8 | b);
    }
    // OpenGL stretches in one pass already; only the software renderer needs the twin.
    if (software_) sprite.stretch = SDL_CreateTextureFromSurface(target_, s);
    if (sprite.stretch) {
        SDL_SetTextureBlendMode(sprite.stretch, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(sprite.stretch, SDL_ScaleModeNearest);
    }
}

const SpriteVariant& Renderer::Variant(const std::string& name, bool sliced, float needW, float needH, float needDensity, int& halvings) {
    const SpriteVariant& variant = sprites_.Choose(name, assetsRoot_, needW, needH, sliced ? needDensity : 0);
    // A 9-slice sprite's pieces are cut in its own pixels: it is always kept whole.
    halvings = sliced ? 0 : SpriteCache::Halvings(variant, needW, needH);
    spriteKey_.assign(variant.file);
    if (halvings > 0) spriteKey_.append(1, '@').append(1, static_cast<char>('0' + halvings));
    return variant;
}

LoadedSprite* Renderer::SpriteTexture(const std::string& name, bool sliced, float needW, float needH, float needDensity) {
    int halvings = 0;
    const SpriteVariant& variant = Variant(name, sliced, needW, needH, needDensity, halvings);
    const std::string& key = spriteKey_;
    LoadedSprite& sprite = sprites_.Use(key, frame_);
    if (sprite.texture && (!sliced || sprite.analysed)) return &sprite;
    if (!sprite.texture && sprite.analysed) return &sprite;   // could not be read: said once
    sprite.density = variant.density;
    const std::string file = SpriteFile(assetsRoot_, variant.file);
    const bool decodedAhead = variant.density == 1 && decoded_.Holds(name);
    if (!waitForPictures_ && !sliced && !decodedAhead && sprites_.Threads()) {
        // Read on a thread, and left out until it is: one frame reading a row of pictures
        // would miss the frame's time several times over. Left out for long (a machine too
        // busy to read it soon), the frame waits for it, so the screen is whole a moment later.
        sprites_.Prefetch(key, variant.file, assetsRoot_, halvings, frame_, true);
        if (!sprites_.Ready(key) && !sprites_.Overdue(key, frame_, kLeftOutFrames)) {
            waiting_ = true;
            return &sprite;
        }
    }
    std::string error;
    SDL_Surface* s = nullptr;
    if (!sliced && (s = sprites_.TakePrefetched(key))) {
        // Read ahead, and halved already.
        sprite.w = variant.w;
        sprite.h = variant.h;
        sprite.halved = halvings;
    } else {
        // The first frame's pictures are decoded ahead at the design's density.
        if (variant.density == 1) s = decoded_.Take(name);
        if (!s) s = LoadPng(file, error);
        if (!s && variant.density != 1 && !sprite.texture) {
            // A larger file that the header promised but that does not decode: the next smaller.
            sprites_.Drop(key);
            sprites_.Reject(name, variant, assetsRoot_, error);
            return SpriteTexture(name, sliced, needW, needH, needDensity);
        }
    }
    if (s && !sprite.texture && sprite.halved == 0) {
        sprite.w = s->w;
        sprite.h = s->h;
        if (halvings > 0)
            if (SDL_Surface* half = Halve(s, halvings)) {
                s = half;
                sprite.halved = halvings;
            }
    }
    if (s && !sprite.texture) {
        sprite.texture = SDL_CreateTextureFromSurface(target_, s);
        if (sprite.texture) {
            SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(sprite.texture, SDL_ScaleModeLinear);
        }
    }
    if (s && sliced) Analyse(sprite, s);
    // Kept for its twin at the size it is drawn at (Fitted), until its first drawing at rest.
    if (s && software_ && !sliced && sprite.texture && !sprite.pixels && !sprite.fitted && s->format->BytesPerPixel == 4)
        sprite.pixels = s;
    else if (s)
        SDL_FreeSurface(s);
    if (!sprite.texture) {
        std::fprintf(stderr, "picquiz: %s: cannot load the sprite: %s\n", file.c_str(), s ? SDL_GetError() : error.c_str());
        sprite.analysed = true;   // one message, not one a frame
    }
    return &sprite;
}

bool Renderer::Rehearse(const Node& root, const Viewport& v) {
    if (rehearsed_) return false;
    rehearsed_ = true;
    // The same sprites at the same sizes as their first drawing asks for, so that it finds them.
    std::vector<const Node*> sliced, pictures, texts;
    const auto collect = [&](const auto& self, const Node& n) -> void {
        if (n.image && !n.image->sprite.empty()) (n.image->slice > 0 ? sliced : pictures).push_back(&n);
        if (n.text && !n.text->value.empty()) texts.push_back(&n);
        for (const auto& c : n.Children()) self(self, *c);
    };
    collect(collect, root);
    const auto need = [&v](const Node& n) {
        const float at = std::max(n.WorldScale(), n.LayoutScale()) * v.scale;
        return at > 0 ? at : v.scale;   // a popup closed at scale 0 opens at its layout's
    };
    // The other pictures are only chosen among their files (a header read for each), not
    // read: they come in on threads as they come into view, within the sprites' budget.
    for (const Node* n : pictures) {
        int halvings = 0;
        Variant(n->image->sprite.name, false, n->width * need(*n), n->height * need(*n), 0, halvings);
    }
    // The labels of a closed panel's scroll view in and near its view (the level grid's numbers
    // where it will open), made now: they are small, and the frame that opens the panel finds
    // them. A view on the screen has had its own made ahead by the frames that drew it.
    // So are the other labels of the panel that closes such a view (the grid's title), a few.
    const auto views = [&](const auto& self, const Node& n) -> void {
        if (n.scroll && n.scroll->content && !n.ActiveInHierarchy()) {
            LabelsNearView(n, v);
            const Node* panel = &n;
            while (panel->Parent() && !panel->Parent()->ActiveInHierarchy()) panel = panel->Parent();
            const auto labels = [&](const auto& again, const Node& m, bool top) -> void {
                if (&m == n.scroll->content || (!top && (!m.active || m.scale == 0))) return;
                if (m.text) MakeLabel(m, v);
                for (const auto& c : m.Children()) again(again, *c, false);
            };
            if (panel->Parent()) labels(labels, *panel, true);   // a panel, not the whole scene closed
        }
        for (const auto& c : n.Children()) self(self, *c);
    };
    views(views, root);
    // Into each font opened so far, the glyphs of every text drawn with it, shown or not (a bar
    // button's label that shows when its panel opens), drawn once: a panel's first frame then
    // rasterises none for its labels. Fonts are not opened for it: each holds its glyphs.
    GlyphRehearsal glyphs;
    for (const Node* n : texts) {
        int px = 0, wrapPx = 0;
        LabelSize(*n, v, px, wrapPx);
        if (FontOpen(px, n->text->bold)) glyphs.Add(px, n->text->bold, n->text->value);
    }
    for (const auto& [font, line] : glyphs.Lines()) GlyphRehearsal::Rasterise(Font(font.first, font.second), line);
    SDL_Texture* scratch = SDL_RenderTargetSupported(target_)
                               ? SDL_CreateTexture(target_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kRehearsalPixels, kRehearsalPixels)
                               : nullptr;
    SDL_Texture* shown = SDL_GetRenderTarget(target_);
    if (scratch && SDL_SetRenderTarget(target_, scratch) < 0) {
        SDL_DestroyTexture(scratch);
        scratch = nullptr;
    }
    const SDL_Rect to{0, 0, kRehearsalPixels, kRehearsalPixels};
    for (const Node* n : sliced) {
        const float at = need(*n);
        const LoadedSprite* sprite = SpriteTexture(n->image->sprite.name, true, n->width * at, n->height * at, at);
        if (!scratch || !sprite) continue;
        // Drawn as its pieces are: the texture, and the nearest-pixel twin of the bands.
        for (SDL_Texture* t : {sprite->texture, sprite->stretch})
            if (t) SDL_RenderCopy(target_, t, nullptr, &to);
    }
    if (scratch) {
        SDL_RenderFlush(target_);
        SDL_SetRenderTarget(target_, shown);
        SDL_DestroyTexture(scratch);
    }
    return true;
}

TTF_Font* Renderer::Font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const std::string file = fontDir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    // In the browser every size opens the same bytes, read once: FreeType reads a font file in
    // small pieces, and there each piece would be a call to the page's thread. Natively FreeType
    // reads the file itself: both fonts' bytes held whole would stay resident, 1.4 MB for the few
    // glyphs that the texts use. Either way the file is looked at once, for one clear message.
    auto source = fontFiles_.find(file);
    if (source == fontFiles_.end()) {
        FontFile font;
        const WholeFile read = kFontsInMemory ? ReadWholeFile(file, font.bytes) : ReadFileStart(file, 4, font.bytes);
        font.usable = read == WholeFile::Read && !font.bytes.empty();
        if (!font.usable && reported_.insert(file).second)
            std::fprintf(stderr, "picquiz: %s: cannot open the font: %s\n", file.c_str(), read == WholeFile::Read ? "the file is empty" : WholeFileProblem(read));
        if (!kFontsInMemory) font.bytes.clear();
        source = fontFiles_.emplace(file, std::move(font)).first;
    }
    const FontFile& font = source->second;
    SDL_RWops* rw = !font.usable     ? nullptr
                    : kFontsInMemory ? SDL_RWFromConstMem(font.bytes.data(), static_cast<int>(font.bytes.size()))
                                     : SDL_RWFromFile(file.c_str(), "rb");
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
    if (!f && font.usable && reported_.insert(file).second)
        std::fprintf(stderr, "picquiz: %s: cannot open the font: %s\n", file.c_str(), rw ? TTF_GetError() : SDL_GetError());
    fonts_[key] = f;
    return f;
}

void Renderer::Walk(const Node& root, const Viewport& v) {
    order_ = 0;
    clip_ = nullptr;
    if (!v.column) {
        DrawNode(root, v, nullptr);
    } else if (root.active) {
        // A portrait column on a wide screen: beside it only what bleeds (the background) shows,
        // not the panels waiting off the column's sides or the pictures about to slide in.
        const SDL_Rect column{static_cast<int>(std::lround(v.left)), static_cast<int>(std::lround(v.top)),
                              static_cast<int>(std::lround(v.canvasWidth * v.scale)), static_cast<int>(std::lround(v.canvasHeight * v.scale))};
        for (const auto& c : root.Children()) {
            const bool bleeds = c->anchor.bleed;
            if (!collecting_) SDL_RenderSetClipRect(target_, bleeds ? nullptr : &column);
            DrawNode(*c, v, bleeds ? nullptr : &column);
        }
        if (!collecting_) SDL_RenderSetClipRect(target_, nullptr);
    }
}

void Renderer::Draw(const Node& root, const Viewport& v) {
    SDL_RenderSetClipRect(target_, nullptr);
    SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
    SDL_RenderClear(target_);
    ++frame_;
    readsAhead_ = textsAhead_ = 0;
    sprites_.SetDensity(sprites_.DensityFor(assetsRoot_, v.scale));
    waiting_ = false;
    // First the opaque rectangles, found by the same walk as the drawing's; then the drawing,
    // which leaves out what they hide.
    covers_.clear();
    if (culling_) {
        collecting_ = true;
        Walk(root, v);
        collecting_ = false;
    }
    laterCover_ = 0;
    drawnPixels_ = 0;
    fittedCopies_ = 0;
    Walk(root, v);
    decoded_.Clear();
    sprites_.Trim(frame_);
    // Texts that have not been drawn for a while changed or left the screen: let them go, and
    // the least recently drawn first while the cache holds more than its share of pixels.
    long pixels = 0;
    std::vector<std::pair<unsigned long, decltype(texts_)::iterator>> byAge;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastFrame > kTextFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            pixels += static_cast<long>(it->second.w) * it->second.h;
            ++it;
        }
    }
    if (pixels <= kTextPixels) return;
    for (auto it = texts_.begin(); it != texts_.end(); ++it) byAge.push_back({it->second.lastFrame, it});
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [frame, it] : byAge) {
        if (pixels <= kTextPixels || frame == frame_) break;
        pixels -= static_cast<long>(it->second.w) * it->second.h;
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        texts_.erase(it);
    }
}

namespace {

// Whether something centred at c, reaching half × half pixels from it, lies wholly off the
// output: then it is neither drawn nor read, so a panel sliding in from the side reads its
// pictures and makes its texts a few at a time, as they come into view, not all in its first frame.
bool OffOutput(const SDL_FPoint& c, float halfW, float halfH, const Viewport& v) {
    return c.x + halfW < 0 || c.x - halfW > v.outputWidth || c.y + halfH < 0 || c.y - halfH > v.outputHeight;
}

// Whether a rectangle of output pixels meets the clip, with a margin of half its size on every
// side for parts that reach a little beyond their item.
bool MeetsClip(const SDL_FRect& r, const SDL_Rect& clip) {
    const float mx = r.w / 2, my = r.h / 2;
    return r.x - mx < clip.x + clip.w && r.x + r.w + mx > clip.x && r.y - my < clip.y + clip.h && r.y + r.h + my > clip.y;
}

// A scroll view's rectangle in output pixels, which clips its items.
SDL_Rect ViewRect(const Node& n, const Viewport& v) {
    const Vec2 c = n.WorldPosition();
    const float s = n.WorldScale();
    const SDL_FPoint tl = ToOutput(v, {c.x - n.width * s / 2, c.y + n.height * s / 2});
    return {static_cast<int>(std::floor(tl.x)), static_cast<int>(std::floor(tl.y)), static_cast<int>(std::ceil(n.width * s * v.scale)),
            static_cast<int>(std::ceil(n.height * s * v.scale))};
}

// An item's rectangle in output pixels.
SDL_FRect ItemRect(const Node& item, const Viewport& v) {
    const Vec2 c = item.WorldPosition();
    const float s = item.WorldScale();
    const SDL_FPoint tl = ToOutput(v, {c.x - item.width * s / 2, c.y + item.height * s / 2});
    return {tl.x, tl.y, item.width * s * v.scale, item.height * s * v.scale};
}

// Whether an item lies near enough to the view to be readied ahead: within two of itself beyond it.
bool NearClip(const SDL_FRect& r, const SDL_Rect& clip) { return MeetsClip({r.x - r.w, r.y - r.h, 3 * r.w, 3 * r.h}, clip); }

}  // namespace

void Renderer::DrawNode(const Node& n, const Viewport& v, const SDL_Rect* clip) {
    if (!n.active) return;
    if (n.scale == 0) return;
    Visit(n, v, clip);
    SDL_Rect own;
    const SDL_Rect* childClip = clip;
    if (n.scroll) {
        own = ViewRect(n, v);
        if (clip) SDL_IntersectRect(&own, clip, &own);
        childClip = &own;
        if (!collecting_) SDL_RenderSetClipRect(target_, childClip);
    }
    for (const auto& c : n.Children()) {
        if (n.scroll && c.get() == n.scroll->content) {
            DrawContent(*c, v, childClip);
            continue;
        }
        DrawNode(*c, v, childClip);
    }
    if (n.scroll && !collecting_) SDL_RenderSetClipRect(target_, clip);
}

void Renderer::Visit(const Node& n, const Viewport& v, const SDL_Rect* clip) {
    if (!n.image && !n.text) return;
    ++order_;
    if (collecting_) {
        if (n.image) NoteCover(n, v, clip);
        return;
    }
    clip_ = clip;
    while (laterCover_ < covers_.size() && covers_[laterCover_].order <= order_) ++laterCover_;
    if (n.image) DrawImage(n, v);
    if (n.text) DrawText(n, v);
}

Renderer::PixelRect Renderer::Visible(int x0, int y0, int x1, int y1, const Viewport& v) const {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, v.outputWidth);
    y1 = std::min(y1, v.outputHeight);
    if (clip_) {
        x0 = std::max(x0, clip_->x);
        y0 = std::max(y0, clip_->y);
        x1 = std::min(x1, clip_->x + clip_->w);
        y1 = std::min(y1, clip_->y + clip_->h);
    }
    return {x0, y0, x1, y1};
}

bool Renderer::Hidden(const SDL_FRect& dst, const Viewport& v) {
    // Rounded outward, so that the piece's pixels lie inside however the renderer rounds its
    // edges (SDL's software renderer cuts the fractions off and draws at least one pixel).
    const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
    const PixelRect r = Visible(static_cast<int>(std::floor(dst.x)), static_cast<int>(std::floor(dst.y)),
                                std::max(static_cast<int>(std::ceil(dst.x + dst.w)), x + 1), std::max(static_cast<int>(std::ceil(dst.y + dst.h)), y + 1), v);
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return culling_;   // nothing of it would show
    if (culling_)
        for (std::size_t i = laterCover_; i < covers_.size(); ++i) {
            const PixelRect& c = covers_[i].rect;
            if (c.x0 <= r.x0 && c.y0 <= r.y0 && c.x1 >= r.x1 && c.y1 >= r.y1) return true;
        }
    drawnPixels_ += static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
    return false;
}

template <class DrawPart>
void Renderer::Uncovered(const PixelRect& r, int depth, const DrawPart& draw) {
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return;
    // Cut around the later cover that hides the most of it; one that hides little is not worth
    // the parts (each is a call, and with OpenGL a draw of its own).
    const PixelRect* best = nullptr;
    long most = 0;
    for (std::size_t i = laterCover_; i < covers_.size(); ++i) {
        const PixelRect& c = covers_[i].rect;
        const long w = std::min(r.x1, c.x1) - std::max(r.x0, c.x0), h = std::min(r.y1, c.y1) - std::max(r.y0, c.y0);
        if (w <= 0 || h <= 0) continue;
        if (c.x0 <= r.x0 && c.y0 <= r.y0 && c.x1 >= r.x1 && c.y1 >= r.y1) return;
        if (w * h > most) {
            most = w * h;
            best = &c;
        }
    }
    const long area = static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
    if (!best || depth == kCutDepth || (most * 4 < area && most < kWorthCutting)) {
        drawnPixels_ += area;
        draw(r);
        return;
    }
    // What shows around it: the rows above and below it, and beside it the columns left and right.
    const PixelRect c = *best;
    const int y0 = std::max(r.y0, c.y0), y1 = std::min(r.y1, c.y1);
    Uncovered({r.x0, r.y0, r.x1, y0}, depth + 1, draw);
    Uncovered({r.x0, y0, c.x0, y1}, depth + 1, draw);
    Uncovered({c.x1, y0, r.x1, y1}, depth + 1, draw);
    Uncovered({r.x0, y1, r.x1, r.y1}, depth + 1, draw);
}

SDL_Texture* Renderer::SolidPicture(Uint32 rgb, int w, int h) {
    auto it = solids_.find(rgb);
    if (it == solids_.end() || it->second.w < w || it->second.h < h) {
        Solid solid{nullptr, (w + 63) / 64 * 64, (h + 63) / 64 * 64};
        if (it != solids_.end()) {
            solid.w = std::max(solid.w, it->second.w);
            solid.h = std::max(solid.h, it->second.h);
            SDL_DestroyTexture(it->second.texture);
            solids_.erase(it);
        }
        if (solids_.size() >= kSolids) {
            for (auto& [k, t] : solids_) SDL_DestroyTexture(t.texture);
            solids_.clear();
        }
        if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, solid.w, solid.h, 32, SDL_PIXELFORMAT_RGB888)) {
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb)));
            solid.texture = SDL_CreateTextureFromSurface(target_, s);
            SDL_FreeSurface(s);
        }
        if (!solid.texture) return nullptr;
        SDL_SetTextureBlendMode(solid.texture, SDL_BLENDMODE_BLEND);
        it = solids_.emplace(rgb, solid).first;
    }
    return it->second.texture;
}

void Renderer::Fill(const SDL_FRect& dst, Uint8 r, Uint8 g, Uint8 b, Uint8 a, const Viewport& v) {
    if (a == 0) return;
    if (a == 255 || !software_) {
        SDL_SetRenderDrawBlendMode(target_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(target_, r, g, b, a);
        const bool whole = dst.x == std::floor(dst.x) && dst.y == std::floor(dst.y) && dst.w == std::floor(dst.w) && dst.h == std::floor(dst.h);
        if (culling_ && whole && dst.w >= 1 && dst.h >= 1) {
            // On whole pixels, the parts of a fill paint exactly the pixels of the whole.
            const int x0 = static_cast<int>(dst.x), y0 = static_cast<int>(dst.y);
            Uncovered(Visible(x0, y0, x0 + static_cast<int>(dst.w), y0 + static_cast<int>(dst.h), v), 0, [this](const PixelRect& p) {
                const SDL_FRect part{float(p.x0), float(p.y0), float(p.x1 - p.x0), float(p.y1 - p.y0)};
                SDL_RenderFillRectF(target_, &part);
            });
        } else if (!Hidden(dst, v)) {
            SDL_RenderFillRectF(target_, &dst);
        }
        SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
        return;
    }
    // The software renderer blends a fill pixel by pixel in plain C, but blends a picture
    // without an alpha channel under one alpha with its vector routine: a translucent fill
    // (a dimmer, a shadow's middle) is a copy from a picture of its colour, made once.
    const int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
    const SDL_Rect to{x0, y0, static_cast<int>(std::lround(dst.x + dst.w)) - x0, static_cast<int>(std::lround(dst.y + dst.h)) - y0};
    // Only the part on the output is copied; the picture grows to the largest part asked for.
    const SDL_Rect on{0, 0, v.outputWidth, v.outputHeight};
    SDL_Rect part;
    if (!SDL_IntersectRect(&to, &on, &part)) return;
    SDL_Texture* solid = SolidPicture(Uint32(r) << 16 | Uint32(g) << 8 | b, part.w, part.h);
    if (!solid) return;
    SDL_SetTextureAlphaMod(solid, a);
    Uncovered(Visible(part.x, part.y, part.x + part.w, part.y + part.h, v), 0,
              [this, solid](const PixelRect& p) {
                  const SDL_Rect from{0, 0, p.x1 - p.x0, p.y1 - p.y0}, piece{p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0};
                  SDL_RenderCopy(target_, solid, &from, &piece);
              });
}

void Renderer::DrawContent(const Node& content, const Viewport& v, const SDL_Rect* clip) {
    // A scroll view's items that lie wholly outside the view cost nothing: however long the
    // list, a frame draws only what can be seen.
    if (!content.active || content.scale == 0) return;
    Visit(content, v, clip);
    for (const auto& item : content.Children()) {
        if (!item->active) continue;
        const SDL_FRect r = ItemRect(*item, v);
        if (clip && !MeetsClip(r, *clip)) {
            if (!collecting_ && NearClip(r, *clip)) Prefetch(*item, v);
            continue;
        }
        // Inside the view but not yet on the output (a panel sliding in): read ahead too.
        if (OffOutput({r.x + r.w / 2, r.y + r.h / 2}, r.w, r.h, v)) {
            if (!collecting_) Prefetch(*item, v);
            continue;
        }
        DrawNode(*item, v, clip);
    }
}

void Renderer::Prefetch(const Node& n, const Viewport& v) {
    if (!n.active || n.scale == 0) return;
    if (n.image && !n.image->sprite.empty() && n.image->slice == 0 && n.image->color.a > 0 && readsAhead_ < kReadsAheadPerFrame) {
        const float need = std::max(n.WorldScale(), n.LayoutScale()) * v.scale;
        int halvings = 0;
        const SpriteVariant& variant = Variant(n.image->sprite.name, false, n.width * need, n.height * need, 0, halvings);
        // A few threads started a frame: the decoders read a few at a time anyway, and a panel
        // opening asks for a screen's worth at once.
        const bool asked = sprites_.Prefetching(spriteKey_);
        sprites_.Prefetch(spriteKey_, variant.file, assetsRoot_, halvings, frame_);
        if (!asked && sprites_.Prefetching(spriteKey_)) ++readsAhead_;
    }
    if (n.text && textsAhead_ < kTextsAheadPerFrame && MakeLabel(n, v)) ++textsAhead_;
    for (const auto& c : n.Children()) Prefetch(*c, v);
}

void Renderer::NoteCover(const Node& n, const Viewport& v, const SDL_Rect* clip) {
    // As DrawImage draws it: only what it paints at full alpha on every pixel counts.
    const Image& im = *n.image;
    if (Byte(im.color.a) != 255 || std::fabs(n.WorldRotation()) >= 0.01f) return;
    const float s = n.WorldScale();
    float w = n.width * s * v.scale, h = n.height * s * v.scale;
    if (w <= 0 || h <= 0) return;
    const SDL_FPoint centre = ToOutput(v, n.WorldPosition());
    if (OffOutput(centre, w / 2, h / 2, v)) return;
    PixelRect r;
    if (im.sprite.empty()) {
        // The whole pixels it paints however the renderer rounds: SDL's software renderer cuts
        // the fractions off, OpenGL paints the pixels whose centres lie inside.
        const float x = centre.x - w / 2, y = centre.y - h / 2;
        r = {static_cast<int>(std::ceil(x)), static_cast<int>(std::ceil(y)),
             std::min(static_cast<int>(std::floor(x + w)), static_cast<int>(x) + static_cast<int>(w)),
             std::min(static_cast<int>(std::floor(y + h)), static_cast<int>(y) + static_cast<int>(h))};
    } else {
        if (im.slice <= 0) return;
        // Only a sprite already read and analysed: this pass reads nothing.
        const float need = std::max(s, n.LayoutScale()) * v.scale;
        int halvings = 0;
        Variant(im.sprite.name, true, n.width * need, n.height * need, need, halvings);
        const LoadedSprite* sprite = sprites_.Find(spriteKey_);
        if (!sprite || !sprite->texture || !sprite->analysed) return;
        const int tw = sprite->w, th = sprite->h;
        if (im.preserveAspect && tw > 0 && th > 0) {
            const float fit = std::min(w / tw, h / th);
            w = tw * fit;
            h = th * fit;
        }
        const Slices sl = SliceOf(*sprite, im.slice, centre, w, h, s, v, tw, th);
        if (!sl.flatMiddle || (sl.middle >> 24) != 255 || sl.sx[2] <= sl.sx[1] || sl.sy[2] <= sl.sy[1]) return;
        r = {static_cast<int>(sl.xs[1]), static_cast<int>(sl.ys[1]), static_cast<int>(sl.xs[2]), static_cast<int>(sl.ys[2])};
    }
    clip_ = clip;
    r = Visible(r.x0, r.y0, r.x1, r.y1, v);
    if (r.x1 > r.x0 && r.y1 > r.y0) covers_.push_back({r, order_});
}

void Renderer::LabelsNearView(const Node& view, const Viewport& v) {
    const SDL_Rect clip = ViewRect(view, v);
    // The view itself may be closed (a panel at rest); its items show as they stand.
    const auto labels = [&](const auto& self, const Node& n) -> void {
        if (!n.active || n.scale == 0) return;
        if (n.text) MakeLabel(n, v);
        for (const auto& c : n.Children()) self(self, *c);
    };
    for (const auto& item : view.scroll->content->Children())
        if (NearClip(ItemRect(*item, v), clip)) labels(labels, *item);
}

void Renderer::DrawImage(const Node& n, const Viewport& v) {
    const Image& im = *n.image;
    if (im.color.a <= 0) return;
    const Vec2 c = n.WorldPosition();
    const float s = n.WorldScale();
    float w = n.width * s * v.scale, h = n.height * s * v.scale;
    if (w <= 0 || h <= 0) return;
    const SDL_FPoint centre = ToOutput(v, c);
    const float angle = -n.WorldRotation();   // SDL turns clockwise
    const bool upright = std::fabs(angle) < 0.01f;
    const float reach = upright ? 0 : std::hypot(w, h) / 2;
    if (OffOutput(centre, upright ? w / 2 : reach, upright ? h / 2 : reach, v)) return;
    if (im.sprite.empty() && upright) {
        // A plain rectangle is a fill: no texture to stretch over it.
        Fill({centre.x - w / 2, centre.y - h / 2, w, h}, Byte(im.color.r), Byte(im.color.g), Byte(im.color.b), Byte(im.color.a), v);
        return;
    }
    const bool sliced = im.slice > 0 && !im.sprite.empty() && upright;
    // Read for the size its layout gives it, or larger where it is drawn larger: a popup growing
    // from nothing reads its sprites once, not at each size it passes.
    const float need = std::max(s, n.LayoutScale()) * v.scale;
    LoadedSprite* sprite = im.sprite.empty() ? nullptr : SpriteTexture(im.sprite.name, sliced, n.width * need, n.height * need, need);
    SDL_Texture* tex = sprite ? sprite->texture : White();
    if (!tex) return;
    const int tw = sprite ? sprite->w : 4, th = sprite ? sprite->h : 4;
    if (im.preserveAspect && tw > 0 && th > 0) {
        const float fit = std::min(w / tw, h / th);
        w = tw * fit;
        h = th * fit;
    }
    const Uint8 r = Byte(im.color.r), g = Byte(im.color.g), b = Byte(im.color.b), a = Byte(im.color.a);
    SDL_SetTextureColorMod(tex, r, g, b);
    SDL_SetTextureAlphaMod(tex, a);
    if (sliced) {
        SDL_Texture* stretch = sprite->stretch;
        if (stretch) {
            SDL_SetTextureColorMod(stretch, r, g, b);
            SDL_SetTextureAlphaMod(stretch, a);
        }
        const Slices sl = SliceOf(*sprite, im.slice, centre, w, h, s, v, tw, th);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                SDL_Rect src{sl.sx[col], sl.sy[row], sl.sx[col + 1] - sl.sx[col], sl.sy[row + 1] - sl.sy[row]};
                SDL_FRect dst{sl.xs[col], sl.ys[row], sl.xs[col + 1] - sl.xs[col], sl.ys[row + 1] - sl.ys[row]};
                if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
                if (row == 1 && col == 1 && sl.flatMiddle) {
                    // One colour, tinted as the texture would be: a fill.
                    const Uint32 p = sl.middle;
                    Fill(dst, Uint8(((p >> 16) & 0xff) * r / 255), Uint8(((p >> 8) & 0xff) * g / 255), Uint8((p & 0xff) * b / 255),
                         Uint8((p >> 24) * a / 255), v);
                    continue;
                }
                if (Hidden(dst, v)) continue;
                const bool flat = stretch && (col != 1 || sl.flatAcross) && (row != 1 || sl.flatDown) && (col == 1 || row == 1);
                SDL_RenderCopyF(target_, flat ? stretch : tex, &src, &dst);
            }
        return;
    }
    SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
    // The software renderer turns (even by nothing) through a scratch picture of the output's
    // size: only a turned image takes that way.
    if (!upright) {
        drawnPixels_ += std::lround(w * h);
        SDL_RenderCopyExF(target_, tex, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
    } else if (!Hidden(dst, v)) {
        SDL_Texture* fitted = sprite && sprite->texture ? Fitted(*sprite, dst, std::fabs(s - n.LayoutScale()) < 1e-4f) : nullptr;
        if (fitted) {
            // The same whole pixels as the software renderer takes from `dst`, one for one.
            SDL_SetTextureColorMod(fitted, r, g, b);
            SDL_SetTextureAlphaMod(fitted, a);
            const SDL_FRect at{std::trunc(dst.x), std::trunc(dst.y), static_cast<float>(sprite->fittedW), static_cast<float>(sprite->fittedH)};
            SDL_RenderCopyF(target_, fitted, nullptr, &at);
        } else {
            SDL_RenderCopyF(target_, tex, nullptr, &dst);
        }
    }
}

SDL_Texture* Renderer::Fitted(LoadedSprite& sprite, const SDL_FRect& dst, bool atRest) {
    // SDL's software renderer cuts each of the rectangle's figures to a whole pixel.
    const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y), w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    if ((atRest || !fitting_) && sprite.pixels) {
        SDL_Surface* from = sprite.pixels;
        sprite.pixels = nullptr;
        if (fitting_ && !sprite.fitted && w > 0 && h > 0 && (w != from->w || h != from->h)) {
            // As SDL scales a blended copy: linearly, the whole picture into one of the copy's size.
            if (SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, from->format->format)) {
                if (SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0) sprite.fitted = SDL_CreateTextureFromSurface(target_, to);
                SDL_FreeSurface(to);
            }
            if (sprite.fitted) {
                SDL_SetTextureBlendMode(sprite.fitted, SDL_BLENDMODE_BLEND);
                sprite.fittedW = w;
                sprite.fittedH = h;
            }
        }
        SDL_FreeSurface(from);
    }
    if (!fitting_ || !sprite.fitted || w != sprite.fittedW || h != sprite.fittedH) return nullptr;
    // Cut by a clip rectangle, SDL scales only the part that shows, which lands on other pixels;
    // past the output's edge it scales the whole and cuts the copy, as the twin is cut.
    if (clip_ && (x < clip_->x || y < clip_->y || x + w > clip_->x + clip_->w || y + h > clip_->y + clip_->h)) return nullptr;
    ++fittedCopies_;
    return sprite.fitted;
}

Renderer::CachedText& Renderer::Label(const Text& t, int px, int wrapPx) {
    const TextLook look{t.value, px, t.bold, wrapPx, static_cast<int>(t.align)};
    auto found = texts_.find(look);
    if (found == texts_.end()) found = texts_.emplace(TextKey{t.value, px, t.bold, wrapPx, static_cast<int>(t.align)}, CachedText{}).first;
    CachedText& cached = found->second;
    cached.lastFrame = frame_;
    if (cached.texture) return cached;
    TTF_Font* font = Font(px, t.bold);
    if (!font) return cached;
    TTF_SetFontWrappedAlign(font, t.align == HAlign::Left ? TTF_WRAPPED_ALIGN_LEFT
                                  : t.align == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                             : TTF_WRAPPED_ALIGN_CENTER);
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = wrapPx ? TTF_RenderUTF8_Blended_Wrapped(font, t.value.c_str(), white, wrapPx) : TTF_RenderUTF8_Blended(font, t.value.c_str(), white);
    if (!s) return cached;
    cached.texture = SDL_CreateTextureFromSurface(target_, s);
    cached.w = s->w;
    cached.h = s->h;
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(cached.texture, SDL_ScaleModeLinear);
    return cached;
}

bool Renderer::MakeLabel(const Node& n, const Viewport& v) {
    const Text& t = *n.text;
    if (t.value.empty() || t.color.a <= 0) return false;
    int px = 0, wrapPx = 0;
    LabelSize(n, v, px, wrapPx);
    const TextLook look{t.value, px, t.bold, wrapPx, static_cast<int>(t.align)};
    if (auto found = texts_.find(look); found != texts_.end() && found->second.texture) return false;
    return Label(t, px, wrapPx).texture != nullptr;
}

void Renderer::LabelSize(const Node& n, const Viewport& v, int& px, int& wrapPx) {
    // Rasterised at the size it shows at rest: the output's scale and a fitted panel's, but not a
    // popup's opening tween, which would make a new picture of every label each frame.
    const Text& t = *n.text;
    const float rest = v.scale * n.LayoutScale();
    px = std::max(1, static_cast<int>(std::lround(t.fontSize * rest)));
    wrapPx = t.wrap ? std::max(1, static_cast<int>(n.width * rest)) : 0;
}

void Renderer::DrawText(const Node& n, const Viewport& v) {
    const Text& t = *n.text;
    if (t.value.empty() || t.color.a <= 0) return;
    int px = 0, wrapPx = 0;
    LabelSize(n, v, px, wrapPx);
    {
        // The box and as much again (a text may spill out of its box, a line that does not wrap
        // by up to half its length in font pixels on each side).
        const float s = n.WorldScale();
        const float spill = t.wrap ? 0 : static_cast<float>(px) * static_cast<float>(t.value.size()) / 2;
        if (OffOutput(ToOutput(v, n.WorldPosition()), n.width * s * v.scale + spill, n.height * s * v.scale + px, v)) return;
    }
    CachedText& cached = Label(t, px, wrapPx);
    SDL_Texture* tex = cached.texture;
    if (!tex) return;
    SDL_SetTextureColorMod(tex, Byte(t.color.r), Byte(t.color.g), Byte(t.color.b));
    SDL_SetTextureAlphaMod(tex, Byte(t.color.a));
    const float s = n.WorldScale();
    const float shown = s / n.LayoutScale();   // 1 at rest
    const float w = cached.w * shown, h = cached.h * shown;
    const float boxW = n.width * s * v.scale, boxH = n.height * s * v.scale;
    const SDL_FPoint centre = ToOutput(v, n.WorldPosition());
    float x = centre.x - w / 2, y = centre.y - h / 2;
    if (t.align == HAlign::Left) x = centre.x - boxW / 2;
    if (t.align == HAlign::Right) x = centre.x + boxW / 2 - w;
    if (t.valign == VAlign::Top) y = centre.y - boxH / 2;
    if (t.valign == VAlign::Bottom) y = centre.y + boxH / 2 - h;
    // At rest a text's pixels fall on the output's, one for one, so no filter blurs them.
    if (std::fabs(shown - 1) < 1e-4f) {
        x = std::round(x);
        y = std::round(y);
    }
    SDL_FRect dst{x, y, w, h};
    // Only a turned text needs the copy that turns: it goes through a scratch picture.
    const float angle = -n.WorldRotation();
    if (std::fabs(angle) >= 0.01f) {
        drawnPixels_ += std::lround(w * h);
        SDL_RenderCopyExF(target_, tex, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
    } else if (!Hidden(dst, v)) {
        SDL_RenderCopyF(target_, tex, nullptr, &dst);
    }
}
