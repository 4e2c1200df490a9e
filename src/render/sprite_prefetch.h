// The sprites of the first frame, decoded ahead of it. Decoding the PNGs was a third of what the
// first draw cost; done on several threads while the window opens, the player does not wait for it.
#pragma once

#include <map>
#include <string>

class Node;
struct SDL_Surface;

// The file that a sprite name stands for.
std::string SpriteFile(const std::string& assetsRoot, const std::string& name);

// Decoded pictures by sprite name; frees what nobody took.
class DecodedSprites {
public:
    DecodedSprites() = default;
    DecodedSprites(DecodedSprites&& other) noexcept : surfaces_(std::move(other.surfaces_)) {}
    DecodedSprites& operator=(DecodedSprites&& other) noexcept;
    ~DecodedSprites() { Clear(); }

    SDL_Surface* Take(const std::string& name);     // the caller owns it; null when not decoded
    std::size_t Size() const { return surfaces_.size(); }
    bool Holds(const std::string& name) const { return surfaces_.count(name) > 0; }
    void Clear();

private:
    friend DecodedSprites DecodeShownSprites(const Node&, const std::string&, int);
    std::map<std::string, SDL_Surface*> surfaces_;
};

// Decodes, on up to `threads` threads (the caller's among them), every sprite that a shown image
// under `root` names. A file that cannot be read is left out: the renderer reports it when it
// loads the sprite itself.
DecodedSprites DecodeShownSprites(const Node& root, const std::string& assetsRoot, int threads);
