// The renderer's sprites, kept within a budget of bytes.
#include "render/sprite_cache.h"

#include <SDL.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>
#include <system_error>
#include <cstdio>

#include "core/whole_file.h"
#include "render/png_file.h"
#include "render/sprite_prefetch.h"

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
    return (texture ? picture : 0) + (stretch ? picture : 0) + (pixels ? picture : 0) + (fitted ? static_cast<std::size_t>(fittedW) * fittedH * 4 : 0) +
           sameColumn.size() + sameRow.size() + diagonal.size() * sizeof(unsigned) + BandBytes();
}

std::size_t LoadedSprite::BandBytes() const {
    std::size_t total = 0;
    for (const BandTwin& b : bands) total += b.texture ? static_cast<std::size_t>(b.w) * b.h * 4 : 0;
    return total;
}

void LoadedSprite::Free() {
    if (texture) SDL_DestroyTexture(texture);
    if (stretch) SDL_DestroyTexture(stretch);
    if (fitted) SDL_DestroyTexture(fitted);
    if (pixels) SDL_FreeSurface(pixels);
    for (const BandTwin& b : bands)
        if (b.texture) SDL_DestroyTexture(b.texture);
    bands.clear();
    texture = stretch = fitted = nullptr;
    pixels = nullptr;
}

SpriteCache::~SpriteCache() {
    for (auto& [k, a] : prefetching_)
        if (SDL_Surface* s = a.picture.get()) SDL_FreeSurface(s);
    for (auto& [k, s] : sprites_) s.Free();
}

LoadedSprite& SpriteCache::Use(const std::string& name, unsigned long frame) {
    LoadedSprite& s = sprites_[name];
    s.lastFrame = frame;
    return s;
}

const LoadedSprite* SpriteCache::Find(const std::string& key) const {
    auto it = sprites_.find(key);
    return it == sprites_.end() ? nullptr : &it->second;
}

void SpriteCache::Drop(const std::string& key) {
    auto it = sprites_.find(key);
    if (it == sprites_.end()) return;
    it->second.Free();
    sprites_.erase(it);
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
    const std::size_t budget = Budget();
    if (total <= budget) return;
    std::vector<std::map<std::string, LoadedSprite>::iterator> byAge;
    for (auto it = sprites_.begin(); it != sprites_.end(); ++it)
        if (it->second.lastFrame != frame && it->second.texture) byAge.push_back(it);
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a->second.lastFrame < b->second.lastFrame; });
    for (auto it : byAge) {
        if (total <= budget) break;
        total -= it->second.Bytes();
        it->second.Free();
        sprites_.erase(it);
    }
}

namespace {

// A PNG's size from its header: the signature, then the IHDR chunk with width and height.
std::pair<int, int> PngSize(const std::string& file) {
    std::string bytes;
    if (ReadFileStart(file, 24, bytes) != WholeFile::Read || bytes.size() != 24) return {0, 0};
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    if (head[1] != 'P' || head[2] != 'N' || head[3] != 'G' || head[12] != 'I' || head[13] != 'H') return {0, 0};
    const auto be = [&](int at) { return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]); };
    return {be(16), be(20)};
}

}  // namespace

std::string VariantName(const std::string& name, float density) {
    if (density == 1) return name;
    char text[32];
    std::snprintf(text, sizeof text, "@%gx", static_cast<double>(density));
    return name + text;
}

const std::vector<float>& SpriteCache::Densities(const std::string& assetsRoot) {
    if (!densities_.empty()) return densities_;
    const std::string file = assetsRoot + "/sprites/densities.json";
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::vector<float> read;
    std::map<std::string, std::vector<float>> folders;
    std::string problem;
    // A list of densities from `least` to 4, or what is wrong with it.
    const auto list = [&problem](const nlohmann::json& j, std::vector<float>& into, double least) {
        if (!j.is_array()) problem = "not a list of densities: " + j.dump();
        for (const auto& d : j.is_array() ? j : nlohmann::json::array()) {
            if (!d.is_number() || !(d.get<double>() >= least && d.get<double>() <= 4)) {
                problem = "a density is not a number from " + std::string(least < 1 ? "0.25" : "1") + " to 4: " + d.dump();
                return;
            }
            into.push_back(d.get<float>());
        }
    };
    if (f) {
        std::string text;
        char chunk[512];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < 4096;) text.append(chunk, n);
        std::fclose(f);
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("densities") || !j["densities"].is_array()) {
            problem = "not an object with a list of \"densities\"";
        } else {
            list(j["densities"], read, 1);
            // Folders drawn at fewer densities (the level pictures, whose emoji are no sharper),
            // or at smaller ones besides (the pictures again, for the level grid's small cards).
            if (j.contains("folders") && j["folders"].is_object())
                for (const auto& [folder, own] : j["folders"].items()) list(own, folders[folder], kLeastDensity);
        }
    }
    // No list: the folder holds the design's size only (an older build, a test's own folder).
    if (!problem.empty()) {
        std::fprintf(stderr, "picquiz: %s: %s; drawing every sprite from its 1x file\n", file.c_str(), problem.c_str());
        read.clear();
        folders.clear();
    }
    const auto tidy = [](std::vector<float>& d) {
        d.push_back(1);
        std::sort(d.begin(), d.end());
        d.erase(std::unique(d.begin(), d.end()), d.end());
    };
    tidy(read);
    for (auto& [folder, own] : folders) tidy(own);
    densities_ = std::move(read);
    folderDensities_ = std::move(folders);
    return densities_;
}

const std::vector<float>& SpriteCache::DensitiesOf(const std::string& name, const std::string& assetsRoot) {
    const std::vector<float>& all = Densities(assetsRoot);
    const auto slash = name.find('/');
    if (slash == std::string::npos || folderDensities_.empty()) return all;
    auto it = folderDensities_.find(name.substr(0, slash));
    return it == folderDensities_.end() ? all : it->second;
}

float SpriteCache::DensityFor(const std::string& assetsRoot, float scale) {
    const std::vector<float>& all = Densities(assetsRoot);
    for (float d : all)
        if (d >= scale * (1 - kNearly)) return d;
    return all.back();
}

const SpriteVariant& SpriteCache::Choose(const std::string& name, const std::string& assetsRoot, float needW, float needH, float needDensity) {
    auto it = variants_.find(name);
    if (it == variants_.end()) {
        std::vector<SpriteVariant> all;
        for (float d : DensitiesOf(name, assetsRoot)) all.push_back({VariantName(name, d), d, -1, -1});
        it = variants_.emplace(name, std::move(all)).first;
    }
    std::vector<SpriteVariant>& all = it->second;
    const SpriteVariant* largest = nullptr;
    for (SpriteVariant& v : all) {
        // A 9-slice sprite at the design's density needs no size: its file is read as it is.
        if (needDensity > 0 && needDensity <= 1 + kNearly && v.density == 1 && v.w < 0) return v;
        // Nor does one sliced finer than needed: a copy below the density asked for is never enough.
        if (needDensity > 0 && v.density < needDensity * (1 - kNearly)) continue;
        if (v.w < 0) {
            // Each header is read when first needed: a screen of the design's density reads no other.
            std::tie(v.w, v.h) = PngSize(SpriteFile(assetsRoot, v.file));
            // The design's own file is said to be missing where it is loaded; a larger one here.
            if (v.w == 0 && v.density != 1 && reported_.insert(v.file).second)
                std::fprintf(stderr, "picquiz: %s: missing or not a picture; drawing %s from a %s file\n", SpriteFile(assetsRoot, v.file).c_str(),
                             name.c_str(), v.density < 1 ? "larger" : "smaller");
        }
        if (v.w <= 0) continue;
        largest = &v;
        // A hair's shortfall (a size rounded to whole pixels) is no enlargement anyone sees.
        const bool enough = needDensity > 0 ? v.density >= needDensity * (1 - kNearly)
                                            : v.w >= needW * (1 - kNearly) && v.h >= needH * (1 - kNearly);
        if (enough) return v;
    }
    // Nothing readable: the design's file, which the renderer then says it cannot load.
    return largest ? *largest : all.front();
}

void SpriteCache::Reject(const std::string& name, const SpriteVariant& variant, const std::string& assetsRoot, const std::string& why) {
    auto it = variants_.find(name);
    if (it == variants_.end()) return;
    for (SpriteVariant& v : it->second)
        if (v.file == variant.file && v.density != 1) {
            if (reported_.insert(v.file).second)
                std::fprintf(stderr, "picquiz: %s: cannot read it (%s); drawing %s from a %s file\n", SpriteFile(assetsRoot, v.file).c_str(),
                             why.c_str(), name.c_str(), v.density < 1 ? "larger" : "smaller");
            v.w = v.h = 0;
        }
}

int SpriteCache::Halvings(const SpriteVariant& variant, float drawW, float drawH) {
    const int w = variant.w, h = variant.h;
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
        // A thread of its own that hands the picture over and ends by itself: a frame taking the
        // picture waits for the picture only, never for the thread's exit (which joining, as
        // std::async's future does, can make a frame wait for on a busy machine).
        std::promise<SDL_Surface*> done;
        std::future<SDL_Surface*> picture = done.get_future();
        std::thread([read = std::move(read), done = std::move(done)]() mutable { done.set_value(read()); }).detach();
        prefetching_.emplace(key, Ahead{std::move(picture), frame});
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
