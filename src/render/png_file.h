// PNG files to and from SDL surfaces, through libpng alone: the game's pictures are all PNG, and
// reading them this way touches no shared state, so sprites can be decoded on several threads.
#pragma once

#include <string>

struct SDL_Surface;

// The longest side a picture may have: the game's largest sprite is the 720-pixel screen, and
// anything past this is a damaged or hostile file.
inline constexpr unsigned kMaxPngSide = 4096;

// The picture as 32-bit BGRA (SDL_PIXELFORMAT_BGRA32), or null with `error` set.
SDL_Surface* LoadPng(const std::string& file, std::string& error);

// Writes any surface SDL can convert to 32 bits; false with `error` set.
bool SavePng(SDL_Surface* surface, const std::string& file, std::string& error);
