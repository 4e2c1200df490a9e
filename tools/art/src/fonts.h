// The three faces the art is drawn with: DejaVu Sans (regular and bold) for
// letters and labels, Noto Color Emoji for pictures and most icons.
#pragma once

#include "image.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace art {

struct FontPaths {
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
};

// Thrown when the emoji font has no picture for a sequence.
struct MissingGlyph : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Fonts {
public:
    explicit Fonts(FontPaths paths);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    struct Line {
        Image img;     // premultiplied, already in the requested colour
        int baseline;  // rows from the top of img down to the baseline
    };
    Line text(const std::string& utf8, int px, bool bold, Colour colour);
    // Height of a capital above the baseline, in pixels, at this size.
    int capHeight(int px, bool bold);

    // The emoji's whole cell from the font's colour strike; its em square
    // (kEmojiEm pixels) is what a caller scales to the size it wants.
    const Image& emoji(const std::string& utf8);
    static constexpr int kEmojiEm = 128;

private:
    TTF_Font* face(bool bold, int px);

    FontPaths paths_;
    TTF_Font* emojiFont_ = nullptr;
    std::map<std::pair<bool, int>, TTF_Font*> faces_;
    std::map<std::string, Image> emojiCache_;
};

// Code points of a UTF-8 string; throws on malformed input.
std::u32string decodeUtf8(const std::string& s);

}  // namespace art
