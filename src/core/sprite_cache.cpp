// The renderer's sprites, kept within a budget of bytes.
#include "core/sprite_cache.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <cstdio>

#include "core/png_file.h"
#include "core/sprite_prefetch.h"

bool LoadedSprite::Flat(const std::vector<unsigned char>& same, int from, int to) const {
    if (from < 0 || to - 1 > static_cast<int>(same.size()) || to - from < 2) return false;
    // The pairs at the band's two ends may differ by a step too small to see (a shadow's blur
    // reaching one pixel into the band); inside, the pixels must be equal, so no gradient passes.
    for (int i = from; i + 1 < to; ++i)
        if (same[i] < ((i == from || i + 2 == to) ? 1 : 2)) return false;
    return true;
}

std::size_t LoadedSprite::Bytes() const {
    const std::size_t picture = static_cast<std::size_t>(w >> halved) * static_cast<std::size_t>(h >> halved) * 4;
    return (texture ? picture : 0) + (stretch ? picture : 0) + sameColumn.size() + sameRow.size() + diagonal.size() * sizeof(unsigned);
}

SpriteCache::~SpriteCache() {
    for (auto& [k, a] : prefetching_)
        if (SDL_Surface* s = a.picture.get()) SDL_FreeSurface(s);
    for (auto& [k, s] : sprites_) {
        if (s.texture) SDL_DestroyTexture(s.texture);
        if (s.stretch) SDL_DestroyTexture(s.stretch);
    }
}

LoadedSprite& SpriteCache::Use(const std::string& name, unsigned long frame) {
    LoadedSprite& s = sprites_[name];
    s.lastFrame = frame;
    return s;
}

std::size_t SpriteCache::Bytes() const {
    std::size_t total = 0;
    for (const auto& [k, s] : sprites_) total += s.Bytes();
    return total;
}

void SpriteCache::Trim(unsigned long frame) {
    for (auto it = prefetching_.begin(); it != prefetching_.end();) {
        // Read for a row that the player scrolled away from before it came into view.
        if (frame - it->second.frame > kPrefetchFrames && it->second.picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            if (SDL_Surface* s = it->second.picture.get()) SDL_FreeSurface(s);
            it = prefetching_.erase(it);
        } else {
            ++it;
        }
    }
    std::size_t total = Bytes();
    if (total <= budget_) return;
    std::vector<std::map<std::string, LoadedSprite>::iterator> byAge;
    for (auto it = sprites_.begin(); it != sprites_.end(); ++it)
        if (it->second.lastFrame != frame && it->second.texture) byAge.push_back(it);
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a->second.lastFrame < b->second.lastFrame; });
    for (auto it : byAge) {
        if (total <= budget_) break;
        total -= it->second.Bytes();
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        if (it->second.stretch) SDL_DestroyTexture(it->second.stretch);
        sprites_.erase(it);
    }
}

namespace {

// A PNG's size from its header: the signature, then the IHDR chunk with width and height.
std::pair<int, int> PngSize(const std::string& file) {
    unsigned char head[24];
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return {0, 0};
    const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!read || head[1] != 'P' || head[2] != 'N' || head[3] != 'G' || head[12] != 'I' || head[13] != 'H') return {0, 0};
    const auto be = [&](int at) { return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]); };
    return {be(16), be(20)};
}

}  // namespace

int SpriteCache::Halvings(const std::string& name, const std::string& assetsRoot, float drawW, float drawH) {
    auto it = sizes_.find(name);
    if (it == sizes_.end()) it = sizes_.emplace(name, PngSize(SpriteFile(assetsRoot, name))).first;
    const auto [w, h] = it->second;
    int times = 0;
    while (times < kMostHalvings && (w >> (times + 1)) >= drawW && (h >> (times + 1)) >= drawH && (w >> (times + 1)) > 0) ++times;
    return times;
}

SDL_Surface* Halve(SDL_Surface* picture, int times) {
    SDL_Surface* at = picture;
    for (int i = 0; i < times; ++i) {
        SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, at->w / 2), std::max(1, at->h / 2), 32, at->format->format);
        // At exactly half, each linear sample falls between four pixels: their average.
        if (!half || SDL_SoftStretchLinear(at, nullptr, half, nullptr) < 0) {
            if (half) SDL_FreeSurface(half);
            if (at != picture) SDL_FreeSurface(at);
            return nullptr;
        }
        if (at != picture) SDL_FreeSurface(at);
        at = half;
    }
    if (at != picture) SDL_FreeSurface(picture);
    return at;
}

std::pair<int, int> SpriteCache::Size(const std::string& name) const {
    auto it = sizes_.find(name);
    return it == sizes_.end() ? std::pair<int, int>{0, 0} : it->second;
}

void SpriteCache::Prefetch(const std::string& key, const std::string& name, const std::string& assetsRoot, int halvings, unsigned long frame,
                           bool inView) {
    // An entry without a texture is a picture asked for and not yet made (or one that cannot be read).
    const auto kept = sprites_.find(key);
    if (kept != sprites_.end() && (kept->second.texture || kept->second.analysed)) return;
    // The bound is on reads ahead: those of pictures in view are as many as the screen shows,
    // and must not wait for reads ahead that no frame may take for a while.
    if (noThreads_ || prefetching_.count(key) || (!inView && prefetching_.size() >= kMostPrefetches)) return;
    // libpng and SDL's surfaces touch no shared state: the thread needs nothing but the file.
    auto read = [file = SpriteFile(assetsRoot, name), halvings, &decoders = decoders_, inView]() -> SDL_Surface* {
        if (!inView) decoders.acquire();
        std::string error;
        SDL_Surface* s = LoadPng(file, error);
        if (s && halvings > 0) {
            SDL_Surface* half = Halve(s, halvings);
            if (!half) SDL_FreeSurface(s);
            s = half;
        }
        if (!inView) decoders.release();
        return s;
    };
    try {
        prefetching_.emplace(key, Ahead{std::async(std::launch::async, std::move(read)), frame});
    } catch (const std::system_error&) {
        // No threads here (a browser without them): every picture is read when first drawn.
        noThreads_ = true;
    }
}

bool SpriteCache::Ready(const std::string& key) const {
    const auto it = prefetching_.find(key);
    return it != prefetching_.end() && it->second.picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool SpriteCache::Overdue(const std::string& key, unsigned long frame, unsigned long frames) const {
    const auto it = prefetching_.find(key);
    return it != prefetching_.end() && frame - it->second.frame > frames;
}

SDL_Surface* SpriteCache::TakePrefetched(const std::string& key) {
    auto it = prefetching_.find(key);
    if (it == prefetching_.end()) return nullptr;
    SDL_Surface* s = it->second.picture.get();
    prefetching_.erase(it);
    return s;
}
