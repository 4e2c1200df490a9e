// The renderer's sprites, kept within a budget of bytes.
#include "core/sprite_cache.h"

#include <SDL.h>

#include <algorithm>

bool LoadedSprite::Flat(const std::vector<unsigned char>& same, int from, int to) const {
    if (from < 0 || to - 1 > static_cast<int>(same.size()) || to - from < 2) return false;
    // The pairs at the band's two ends may differ by a step too small to see (a shadow's blur
    // reaching one pixel into the band); inside, the pixels must be equal, so no gradient passes.
    for (int i = from; i + 1 < to; ++i)
        if (same[i] < ((i == from || i + 2 == to) ? 1 : 2)) return false;
    return true;
}

std::size_t LoadedSprite::Bytes() const {
    const std::size_t picture = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    return (texture ? picture : 0) + (stretch ? picture : 0) + sameColumn.size() + sameRow.size() + diagonal.size() * sizeof(unsigned);
}

SpriteCache::~SpriteCache() {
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
