#include "sheets.h"

#include "image.h"
#include "sprites.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace art {

using nlohmann::json;

namespace {

struct Slice {
    int l = 0, t = 0, r = 0, b = 0;
};

Slice sliceOf(const json& style, const std::string& name) {
    const json& s = style.at("slices").at(name);
    return {s.at("left"), s.at("top"), s.at("right"), s.at("bottom")};
}

void blit(Image& dst, const Image& src, float x, float y, Colour tint = {}, float scale = 1) {
    Placement p;
    p.cx = x;
    p.cy = y;
    p.scale = scale;
    p.tint = tint;
    draw(dst, src, p);
}

// Nine-slice as the game's renderer does it: corners keep their size, edges
// stretch along one axis and the middle along both. A target smaller than the
// borders shrinks all of them by one factor so the corners stay round.
void drawSliced(Image& dst, const Image& src, Slice s, int x, int y, int w, int h, Colour tint) {
    const float k = std::min({1.0f, static_cast<float>(w) / std::max(1, s.l + s.r),
                              static_cast<float>(h) / std::max(1, s.t + s.b)});
    const int l = static_cast<int>(std::lround(s.l * k)), r = static_cast<int>(std::lround(s.r * k));
    const int t = static_cast<int>(std::lround(s.t * k)), b = static_cast<int>(std::lround(s.b * k));
    const int sx[4] = {0, s.l, src.w() - s.r, src.w()};
    const int sy[4] = {0, s.t, src.h() - s.b, src.h()};
    const int dx[4] = {x, x + l, x + w - r, x + w};
    const int dy[4] = {y, y + t, y + h - b, y + h};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Box from{sx[i], sy[j], sx[i + 1], sy[j + 1]};
            int tw = dx[i + 1] - dx[i], th = dy[j + 1] - dy[j];
            if (from.empty() || tw <= 0 || th <= 0) continue;
            Image part = src.crop(from);
            if (part.w() != tw || part.h() != th) part = resized(part, tw, th);
            blit(dst, part, static_cast<float>(dx[i]), static_cast<float>(dy[j]), tint);
        }
}

void gradient(Image& img, Colour top, Colour bottom) {
    for (int y = 0; y < img.h(); ++y) {
        float t = static_cast<float>(y) / std::max(1, img.h() - 1);
        Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t, 1};
        for (int x = 0; x < img.w(); ++x) img.at(x, y) = c.premul();
    }
}

// Text centred across on cx, its top at `top`; long text shrinks to maxWidth.
void label(Image& dst, Fonts& fonts, const std::string& text, float cx, float top, int px, bool bold, Colour c,
           float maxWidth = 1e9f) {
    if (text.empty()) return;
    // Labels are small: draw at twice the size and halve for cleaner edges.
    Fonts::Line line = fonts.text(text, px * 2, bold, c);
    Placement p;
    p.ax = line.img.w() / 2.0f;
    p.ay = 0;
    p.cx = cx;
    p.cy = top;
    p.scale = std::min(0.5f, maxWidth / line.img.w());
    draw(dst, line.img, p);
}

struct Sprites {
    std::string dir;
    std::map<std::string, Image> cache;
    const Image& operator()(const std::string& name) {
        auto it = cache.find(name);
        if (it == cache.end()) it = cache.emplace(name, loadPng(dir + "/" + name + ".png")).first;
        return it->second;
    }
};

Colour withAlpha(Colour c, float a) {
    c.a = a;
    return c;
}

}  // namespace

void contactSheet(Fonts& fonts, const json& style, const json& catalogue, const std::string& spritesDir,
                  const std::string& outPng, const ContactSheetOptions& options) {
    const Palette pal(style);
    Sprites sprites{spritesDir, {}};
    struct Entry {
        std::string picture, answer, tag;
    };
    std::vector<Entry> entries;
    const json& packs = packsOf(catalogue);
    int grid = 0;
    for (size_t p = 0; p < packs.size(); ++p) {
        const json& levels = packs[p].at("levels");
        for (size_t l = 0; l < levels.size(); ++l, ++grid) {
            if (grid < options.first || grid >= options.first + options.count) continue;
            if (options.answers)
                entries.push_back({pictureName(levels[l], p, l), levels[l].value("trueAnswer", std::string("?")),
                                   "pack " + std::to_string(p) + " · level " + std::to_string(l)});
            else
                entries.push_back({pictureName(levels[l], p, l), std::to_string(grid + 1), ""});
        }
    }
    // One pixel of the sheet is one point of the phone: the play screen's 720 units fill the
    // phone's width, so the card and its picture shrink by the same factor as in the game.
    const float k = static_cast<float>(options.phoneWidth) / kScreenUnits;
    const int cardSize = static_cast<int>(std::lround(kCardUnits * k));
    const int pictureSize = static_cast<int>(std::lround(kPictureUnits * k));
    const int spread = static_cast<int>(std::lround(24 * k));
    const int cols = std::max(1, options.columns), margin = 24;
    const int cellW = cardSize + 24, cellH = cardSize + (options.answers ? 72 : 48);
    const int rows = static_cast<int>((entries.size() + cols - 1) / cols);
    Image sheet(cols * cellW + 2 * margin, std::max(1, rows) * cellH + 2 * margin);
    gradient(sheet, pal("background_top"), pal("background_bottom"));
    const Image& card = sprites("ui/panel");
    const Image& shadow = sprites("ui/shadow");
    const Slice cardSlice = sliceOf(style, "ui/panel"), shadowSlice = sliceOf(style, "ui/shadow");
    for (size_t i = 0; i < entries.size(); ++i) {
        const int x = margin + static_cast<int>(i % cols) * cellW + (cellW - cardSize) / 2;
        const int y = margin + static_cast<int>(i / cols) * cellH + 8;
        // The shadow's solid part sits 24 units inside its sprite; spread it that far around the card.
        drawSliced(sheet, shadow, shadowSlice, x - spread, y - spread + 3, cardSize + 2 * spread,
                   cardSize + 2 * spread, Colour{});
        drawSliced(sheet, card, cardSlice, x, y, cardSize, cardSize, pal("panel"));
        const Image& pic = sprites(entries[i].picture);
        blit(sheet, pic, x + (cardSize - pictureSize) / 2.0f, y + (cardSize - pictureSize) / 2.0f, Colour{},
             static_cast<float>(pictureSize) / pic.w());
        label(sheet, fonts, entries[i].answer, x + cardSize / 2.0f, y + cardSize + 10.0f, 24, true, pal("text_dark"),
              cellW - 12.0f);
        label(sheet, fonts, entries[i].tag, x + cardSize / 2.0f, y + cardSize + 44.0f, 14, false, pal("text_muted"));
    }
    savePng(sheet, outPng);
}

void artSheet(Fonts& fonts, const json& style, const std::string& spritesDir, const std::string& outPng) {
    const Palette pal(style);
    Sprites sprites{spritesDir, {}};
    const std::string chars = style.at("letters").at("characters").get<std::string>();

    std::vector<std::string> icons;
    for (const auto& e : std::filesystem::directory_iterator(spritesDir + "/icons"))
        if (e.path().extension() == ".png") icons.push_back("icons/" + e.path().stem().string());
    std::sort(icons.begin(), icons.end());

    const int W = 1280, margin = 32;
    const int iconCell = 148, iconCols = (W - 2 * margin) / iconCell;
    const int iconRows = static_cast<int>((icons.size() + iconCols - 1) / iconCols);
    const int H = 1260 + iconRows * (iconCell + 30);
    Image sheet(W, H);
    gradient(sheet, pal("background_top"), pal("background_bottom"));

    auto heading = [&](const std::string& text, int y) {
        Fonts::Line l = fonts.text(text, 44, true, pal("text_dark"));
        blit(sheet, l.img, static_cast<float>(margin), static_cast<float>(y), Colour{}, 0.5f);
    };

    // Keys: the face on the key shape, sized as on a 720-wide phone keyboard.
    int y = margin;
    heading("Keys", y);
    y += 36;
    const Image& key = sprites("ui/key");
    const Slice keySlice = sliceOf(style, "ui/key");
    const int keyW = 64, keyH = 84, keyGap = 10;
    for (size_t i = 0; i < chars.size() + 1; ++i) {
        int col = static_cast<int>(i % 14), row = static_cast<int>(i / 14);
        int x = margin + col * (keyW + keyGap), ky = y + row * (keyH + keyGap);
        drawSliced(sheet, key, keySlice, x, ky, keyW, keyH, pal("key"));
        const std::string face = i < chars.size() ? "keys/" + std::string(1, chars[i]) : "icons/delete";
        const Image& img = sprites(face);
        float s = (keyW - 8.0f) / img.w();
        blit(sheet, img, x + (keyW - img.w() * s) / 2, ky + (keyH - 4 - img.h() * s) / 2, Colour{}, s);
    }
    y += 3 * (keyH + keyGap) + 16;

    // Slots: white shape, letter tinted the way the game does for each state.
    heading("Slots: letter, revealed, wrong, empty", y);
    y += 36;
    const Image& slot = sprites("ui/slot");
    const Slice slotSlice = sliceOf(style, "ui/slot");
    const int slotW = 60, slotH = 72, slotGap = 8;
    std::vector<std::pair<std::string, Colour>> shown;
    for (char c : chars) shown.emplace_back("slots/" + std::string(1, c), pal("letter"));
    for (const char* c : {"W", "O", "R", "D"}) shown.emplace_back(std::string("slots/") + c, withAlpha(pal("letter_revealed"), 150 / 255.0f));
    for (const char* c : {"W", "O", "R", "D"}) shown.emplace_back(std::string("slots/") + c, pal("letter_wrong"));
    for (int i = 0; i < 4; ++i) shown.emplace_back("slots/empty", pal("panel"));
    for (size_t i = 0; i < shown.size(); ++i) {
        int col = static_cast<int>(i % 16), row = static_cast<int>(i / 16);
        int x = margin + col * (slotW + slotGap), sy = y + row * (slotH + slotGap);
        bool empty = shown[i].first == "slots/empty";
        drawSliced(sheet, slot, slotSlice, x, sy, slotW, slotH, empty ? pal("slot_empty") : pal("slot"));
        const Image& img = sprites(shown[i].first);
        float s = static_cast<float>(slotW) / img.w();
        blit(sheet, img, static_cast<float>(x), sy + (slotH - img.h() * s) / 2, shown[i].second, s);
    }
    y += 3 * (slotH + slotGap) + 16;

    // Sliced shapes stretched to sizes the scene uses, to prove the borders.
    heading("Sliced shapes", y);
    y += 40;
    auto sliced = [&](const std::string& name, int x, int sy, int w, int h, Colour tint) {
        drawSliced(sheet, sprites(name), sliceOf(style, name), x, sy, w, h, tint);
    };
    sliced("ui/shadow", margin - 24, y - 24 + 8, 300 + 48, 180 + 48, Colour{});
    sliced("ui/panel", margin, y, 300, 180, pal("panel"));
    label(sheet, fonts, "ui/panel", margin + 150.0f, y + 80.0f, 18, false, pal("text_muted"));
    sliced("ui/button", margin + 340, y, 220, 84, pal("primary"));
    label(sheet, fonts, "Play", margin + 450.0f, y + 26.0f, 26, true, pal("text_light"));
    sliced("ui/button", margin + 340, y + 96, 220, 84, pal("accent"));
    label(sheet, fonts, "Get hints", margin + 450.0f, y + 122.0f, 26, true, pal("text_light"));
    sliced("ui/pill", margin + 600, y + 10, 260, 32, pal("card"));
    sliced("ui/pill", margin + 600, y + 10, 170, 32, pal("success"));
    sliced("ui/pill", margin + 600, y + 60, 120, 24, pal("gold"));
    sliced("ui/pill", margin + 740, y + 60, 64, 32, pal("switch_on"));
    blit(sheet, sprites("ui/circle"), margin + 772.0f, y + 62.0f, pal("panel"), 28.0f / 128);
    sliced("ui/pill", margin + 820, y + 60, 64, 32, pal("switch_off"));
    blit(sheet, sprites("ui/circle"), margin + 822.0f, y + 62.0f, pal("panel"), 28.0f / 128);
    sliced("ui/circle", margin + 600, y + 110, 180, 64, pal("violet"));
    sliced("ui/key", margin + 900, y, 120, 100, pal("key_pressed"));
    sliced("ui/slot", margin + 1040, y, 90, 100, pal("slot_empty"));
    sliced("ui/white", margin + 900, y + 120, 200, 140, withAlpha(pal("dimmer"), 0.5f));
    sliced("icons/bubble", margin + 900, y + 120, 300, 120, pal("panel"));
    label(sheet, fonts, "Speech bubble", margin + 1050.0f, y + 150.0f, 22, true, pal("text_dark"));
    y += 270;

    // Hint buttons with their badges, as on the hints panel.
    heading("Hint buttons", y);
    y += 40;
    const char* hintIcons[] = {"icons/hint_delete", "icons/hint_letters", "icons/hint_answer"};
    for (int i = 0; i < 3; ++i) {
        int x = margin + i * 180;
        sliced("ui/shadow", x - 24, y - 24 + 6, 140 + 48, 140 + 48, Colour{});
        sliced("ui/button", x, y, 140, 140, pal("panel"));
        blit(sheet, sprites(hintIcons[i]), x + 22.0f, y + 22.0f, Colour{}, 96.0f / 128);
        blit(sheet, sprites(i == 2 ? "icons/crown" : "icons/plus"), x + 100.0f, y - 14.0f, Colour{}, 52.0f / 128);
    }
    // The level card states.
    const char* states[] = {"icons/lock", "icons/unlock", "icons/complete"};
    for (int i = 0; i < 3; ++i) {
        int x = margin + 600 + i * 180;
        sliced("ui/panel", x, y, 140, 140, i == 0 ? pal("locked") : pal("panel"));
        blit(sheet, sprites(states[i]), x + 30.0f, y + 30.0f, Colour{}, 80.0f / 128);
    }
    y += 190;

    heading("Icons", y);
    y += 40;
    for (size_t i = 0; i < icons.size(); ++i) {
        int col = static_cast<int>(i % iconCols), row = static_cast<int>(i / iconCols);
        int x = margin + col * iconCell, iy = y + row * (iconCell + 30);
        sliced("ui/panel", x, iy, iconCell - 12, iconCell - 12, pal("card"));
        const Image& img = sprites(icons[i]);
        float s = std::min(112.0f / img.w(), 112.0f / img.h());
        blit(sheet, img, x + (iconCell - 12 - img.w() * s) / 2, iy + (iconCell - 12 - img.h() * s) / 2, Colour{}, s);
        label(sheet, fonts, icons[i].substr(6), x + (iconCell - 12) / 2.0f, iy + iconCell - 6.0f, 14, false,
              pal("text_dark"));
    }
    savePng(sheet, outPng);
}

}  // namespace art
