// PNG reading and writing with libpng's simplified interface.
#include "render/png_file.h"

#include <SDL.h>
#include <png.h>

#include <cstring>

#include "core/whole_file.h"

SDL_Surface* LoadPng(const std::string& file, std::string& error) {
    // The file whole, then decoded from memory: libpng would read it in small pieces, each one a
    // call to the page's thread in the browser.
    std::string bytes;
    const WholeFile read = ReadWholeFile(file, bytes);
    if (read != WholeFile::Read) {
        error = WholeFileProblem(read);
        return nullptr;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        return nullptr;
    }
    // The header is checked before anything is allocated: a hundred-byte file may claim to be
    // 60000 x 60000, and zeroing 14 GB for it only to refuse it later is not a refusal.
    if (image.width == 0 || image.height == 0 || image.width > kMaxPngSide || image.height > kMaxPngSide) {
        error = "the picture says it is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels; at most " + std::to_string(kMaxPngSide) + " a side is read";
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width), static_cast<int>(image.height), 32,
                                                    SDL_PIXELFORMAT_BGRA32);
    if (!s) {
        error = SDL_GetError();
        png_image_free(&image);
        return nullptr;
    }
    if (!png_image_finish_read(&image, nullptr, s->pixels, s->pitch, nullptr)) {
        error = image.message;
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool SavePng(SDL_Surface* surface, const std::string& file, std::string& error) {
    SDL_Surface* s = surface->format->format == SDL_PIXELFORMAT_BGRA32 ? surface : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_BGRA32, 0);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(s->w);
    image.height = static_cast<png_uint_32>(s->h);
    image.format = PNG_FORMAT_BGRA;
    const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    const bool ok = png_image_write_to_file(&image, file.c_str(), 0, s->pixels, s->pitch, nullptr) != 0;
    if (locked) SDL_UnlockSurface(s);
    if (!ok) error = image.message;
    if (s != surface) SDL_FreeSurface(s);
    return ok;
}
