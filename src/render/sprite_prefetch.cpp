// Decoding the first frame's sprites on several threads.
#include "render/sprite_prefetch.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "core/node.h"
#include "render/png_file.h"

namespace {

// The names the renderer would load for this subtree, as it walks it: inactive or flattened
// nodes and invisible images draw nothing.
void ShownSprites(const Node& n, std::set<std::string>& names) {
    if (!n.active || n.scale == 0) return;
    if (n.image && !n.image->sprite.empty() && n.image->color.a > 0) names.insert(n.image->sprite.name);
    for (const auto& c : n.Children()) ShownSprites(*c, names);
}

}  // namespace

std::string SpriteFile(const std::string& assetsRoot, const std::string& name) { return assetsRoot + "/sprites/" + name + ".png"; }

DecodedSprites& DecodedSprites::operator=(DecodedSprites&& other) noexcept {
    if (this != &other) {
        Clear();
        surfaces_ = std::move(other.surfaces_);
    }
    return *this;
}

SDL_Surface* DecodedSprites::Take(const std::string& name) {
    auto it = surfaces_.find(name);
    if (it == surfaces_.end()) return nullptr;
    SDL_Surface* s = it->second;
    surfaces_.erase(it);
    return s;
}

void DecodedSprites::Clear() {
    for (auto& [name, s] : surfaces_) SDL_FreeSurface(s);
    surfaces_.clear();
}

DecodedSprites DecodeShownSprites(const Node& root, const std::string& assetsRoot, int threads) {
    std::set<std::string> unique;
    ShownSprites(root, unique);
    const std::vector<std::string> names(unique.begin(), unique.end());
    std::vector<SDL_Surface*> decoded(names.size(), nullptr);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        std::string error;
        for (std::size_t i = next++; i < names.size(); i = next++) decoded[i] = LoadPng(SpriteFile(assetsRoot, names[i]), error);
    };
    std::vector<std::thread> helpers;
    const int wanted = std::clamp(std::min(threads, static_cast<int>(names.size())), 1, 16) - 1;
    try {
        for (int i = 0; i < wanted; ++i) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No threads here (a browser without them): the caller decodes what is left.
    }
    work();
    for (auto& t : helpers) t.join();
    DecodedSprites out;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (decoded[i]) out.surfaces_.emplace(names[i], decoded[i]);
    return out;
}
