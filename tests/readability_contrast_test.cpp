// Every screen and popup, in English and Russian, drawn by the game's renderer: each shown text,
// letter and control is measured against what is drawn behind it, by drawing the frame again
// without it. Texts need 4.5:1 (3:1 when large), the letters of the board 3:1 (they are large
// and bold), a control's rim 3:1, and no text is smaller than 12 CSS px on a phone 360 CSS px
// wide (24 canvas units: the 720-unit canvas is shown at half size).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/button.h"
#include "core/input.h"
#include "support/readability_screens.h"
#include "support/readability.h"
#include "support/test_support.h"

namespace {

constexpr float kCssPerUnit = 0.5f;       // 720 canvas units on a phone 360 CSS px wide
constexpr float kSmallestCss = 12;
constexpr int kChanged = 24;              // a channel step, of 255, that counts as drawn

struct Mask {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // the box searched, half-open
    std::vector<unsigned char> in;        // inside the box, row by row
    int count = 0;
    bool at(int x, int y) const { return x >= x0 && y >= y0 && x < x1 && y < y1 && in[(y - y0) * (x1 - x0) + (x - x0)]; }
};

// The rectangle of a node in frame pixels (top left, y down), grown by a margin and kept inside.
void FrameBox(const Node& n, int margin, int& x0, int& y0, int& x1, int& y1) {
    const Rect r = Input::ScreenRect(n);
    x0 = std::max(0, static_cast<int>(std::floor(r.left)) - margin);
    x1 = std::min(720, static_cast<int>(std::ceil(r.left + r.width)) + margin);
    y0 = std::max(0, static_cast<int>(std::floor(1280 - r.bottom - r.height)) - margin);
    y1 = std::min(1280, static_cast<int>(std::ceil(1280 - r.bottom)) + margin);
}

double Step(const Rgb& a, const Rgb& b) { return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)}); }

Mask Changed(const Pixels& with, const Pixels& without, const Node& n, int margin) {
    Mask m;
    FrameBox(n, margin, m.x0, m.y0, m.x1, m.y1);
    m.in.assign(static_cast<std::size_t>(std::max(0, m.x1 - m.x0) * std::max(0, m.y1 - m.y0)), 0);
    for (int y = m.y0; y < m.y1; ++y)
        for (int x = m.x0; x < m.x1; ++x)
            if (Step(with.at(x, y), without.at(x, y)) >= kChanged) {
                m.in[(y - m.y0) * (m.x1 - m.x0) + (x - m.x0)] = 1;
                ++m.count;
            }
    return m;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A text's or a letter's contrast: its ink, the third of its pixels that stands out most from
// what is behind (for an outlined letter, the rim), against the same pixels drawn without it.
double InkContrast(const Pixels& with, const Pixels& without, const Mask& m) {
    std::vector<std::pair<double, std::size_t>> steps;
    for (int y = m.y0; y < m.y1; ++y)
        for (int x = m.x0; x < m.x1; ++x)
            if (m.at(x, y)) steps.push_back({Step(with.at(x, y), without.at(x, y)), static_cast<std::size_t>(y) * 720 + x});
    if (steps.empty()) return 1;
    std::sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    steps.resize(std::max<std::size_t>(1, steps.size() / 3));
    std::vector<double> ratios;
    for (const auto& [step, i] : steps) ratios.push_back(Contrast(with.px[i], without.px[i]));
    return Median(ratios);
}

// The depth of each pixel of what a node draws, in whole steps in from its outer edge (0 outside).
// Holes inside, where a picture happens to match what is behind, count as inside: only the
// outer edge is the control's outline.
std::vector<int> Depths(const Mask& m, int deepest) {
    const int w = m.x1 - m.x0, h = m.y1 - m.y0;
    std::vector<int> depth(static_cast<std::size_t>(w * h), 0);
    std::vector<unsigned char> outside(static_cast<std::size_t>(w * h), 0);
    std::vector<int> stack;
    for (int x = 0; x < w; ++x) stack.insert(stack.end(), {x, (h - 1) * w + x});
    for (int y = 0; y < h; ++y) stack.insert(stack.end(), {y * w, y * w + w - 1});
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (i < 0 || i >= w * h || outside[i] || m.in[i]) continue;
        outside[i] = 1;
        const int x = i % w;
        if (x > 0) stack.push_back(i - 1);
        if (x < w - 1) stack.push_back(i + 1);
        stack.push_back(i - w);
        stack.push_back(i + w);
    }
    constexpr int kInside = 1 << 20;
    for (int i = 0; i < w * h; ++i) depth[i] = outside[i] ? 0 : kInside;
    for (int pass = 1; pass <= deepest; ++pass)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int& d = depth[y * w + x];
                if (d != kInside) continue;
                const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || depth[y * w + x - 1] < pass ||
                                  depth[y * w + x + 1] < pass || depth[(y - 1) * w + x] < pass || depth[(y + 1) * w + x] < pass;
                if (edge) d = pass;
            }
    return depth;
}

// A control's outline: the band 1 to 3 pixels in from the edge of what it draws (its rim), or
// the band 4 to 6 pixels in (its face beside the rim), whichever stands out more from what is
// behind that band; a selected button inside a coloured ring shows its edge by its face.
double RimContrast(const Pixels& with, const Pixels& without, const Mask& m) {
    const int w = m.x1 - m.x0, h = m.y1 - m.y0;
    const std::vector<int> depth = Depths(m, 6);
    std::vector<double> rim, face;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = depth[y * w + x];
            if (d < 1 || d > 6) continue;
            const std::size_t i = static_cast<std::size_t>(y + m.y0) * 720 + (x + m.x0);
            (d <= 3 ? rim : face).push_back(Contrast(with.px[i], without.px[i]));
        }
    return std::max(Median(rim), Median(face));
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.bottom < b.bottom + b.height && b.bottom < a.bottom + a.height;
}

bool Inside(const Rect& a, const Rect& b) {
    return a.left >= b.left - 0.5f && a.bottom >= b.bottom - 0.5f && a.left + a.width <= b.left + b.width + 0.5f &&
           a.bottom + a.height <= b.bottom + b.height + 0.5f;
}

// Whether the whole node stands in view: on the canvas, inside its scroll views, under nothing
// the screen lists as drawn over it.
bool WhollyInView(const Node& n, const Screen& s, Engine& e) {
    const Rect r = Input::ScreenRect(n);
    if (!Inside(r, Rect{0, 0, 720, 1280})) return false;
    for (const Node* p = n.Parent(); p; p = p->Parent())
        if (p->scroll && !Inside(r, Input::ScreenRect(*p))) return false;
    for (const char* over : s.over)
        if (const Node* o = e.Find(over); o && o->ActiveInHierarchy() && Overlaps(r, Input::ScreenRect(*o))) return false;
    return true;
}

bool LetterImage(const Node& n) {
    if (!n.image) return false;
    const std::string& s = n.image->sprite.name;
    return (s.rfind("slots/", 0) == 0 || s.rfind("keys/", 0) == 0);
}

struct Finding {
    std::string what;
    double measured, needed;
};

void Walk(Node& n, const std::function<void(Node&)>& f) {
    f(n);
    for (const auto& c : n.Children()) Walk(*c, f);
}

// Measures every text, letter and control under the screen's parts; returns what falls short
// and appends one line a measure to `log`.
std::vector<Finding> Measure(TestGame& g, const Screen& s, const std::string& language, FrameGrabber& grab, std::ostream& log) {
    std::vector<Finding> short_;
    Engine& e = g.engine();
    const Pixels base = grab.Grab(e.Root());
    const auto note = [&](const std::string& kind, const Node& n, double measured, double needed) {
        const std::string what = std::string(s.name) + " " + language + " " + kind + " " + n.Path();
        log << what << "\t" << measured << "\t" << needed << "\n";
        if (measured < needed) short_.push_back({what, measured, needed});
    };
    for (const char* part : s.parts) {
        Node* top = e.Find(part);
        if (!top) {
            short_.push_back({std::string(s.name) + ": no part " + part, 0, 1});
            continue;
        }
        Walk(*top, [&](Node& n) {
            if (!n.ActiveInHierarchy() || n.WorldScale() <= 0.01f || !WhollyInView(n, s, e)) return;
            if (n.text && !n.text->value.empty() && n.text->color.a > 0) {
                const float units = n.text->fontSize * n.WorldScale();
                note("size(css px)", n, units * kCssPerUnit, kSmallestCss);
                const Color keep = n.text->color;
                n.text->color.a = 0;
                const Pixels without = grab.Grab(e.Root());
                n.text->color = keep;
                const Mask m = Changed(base, without, n, 8);
                // WCAG's large text: 24 CSS px, or 18.66 CSS px bold.
                const float css = units * kCssPerUnit;
                const bool large = css >= 24 || (n.text->bold && css >= 18.66f);
                note("text", n, m.count ? InkContrast(base, without, m) : 1.0, large ? 3.0 : 4.5);
            }
            if (LetterImage(n) && n.image->color.a > 0) {
                const Color keep = n.image->color;
                n.image->color.a = 0;
                const Pixels without = grab.Grab(e.Root());
                n.image->color = keep;
                const Mask m = Changed(base, without, n, 8);
                note("letter", n, m.count ? InkContrast(base, without, m) : 1.0, 3.0);
            }
            if (n.button) {
                const Rect r = Input::ScreenRect(n);
                if (r.width * r.height > 0.8f * 720 * 1280) return;   // a dimmer that closes its popup
                n.active = false;
                const Pixels without = grab.Grab(e.Root());
                n.active = true;
                const Mask m = Changed(base, without, n, 8);
                if (m.count == 0) return;   // an invisible tap area (the developer panel's strip)
                note("control", n, RimContrast(base, without, m), 3.0);
            }
        });
    }
    return short_;
}

std::string ReportDir() {
    const std::string dir = AssetsDir() + "/../readability";
    std::filesystem::create_directories(dir);
    return dir;
}

class Readability : public ::testing::TestWithParam<const char*> {};

TEST_P(Readability, EveryTextLetterAndControlStandsOutFromWhatIsBehindIt) {
    const std::string language = GetParam();
    FrameGrabber grab(AssetsDir(), "/usr/share/fonts/truetype/dejavu");
    std::ofstream log(ReportDir() + "/contrast_" + language + ".tsv");
    log << "what\tmeasured\tneeded\n";
    int measured = 0;
    for (const Screen& s : Screens()) {
        SCOPED_TRACE(s.name);
        auto g = StartScreen(s, language);
        ASSERT_TRUE(g && g->game);
        const auto before = log.tellp();
        for (const Finding& f : Measure(*g, s, language, grab, log))
            ADD_FAILURE() << f.what << ": " << f.measured << " where " << f.needed << " is needed";
        EXPECT_GT(log.tellp(), before) << s.name << " measured nothing";
        ++measured;
    }
    EXPECT_EQ(measured, static_cast<int>(Screens().size()));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Readability, ::testing::Values("en", "ru"));

// Every text of the scene, shown now or later, at its own scale: the developer panel, which no
// player sees, is left out.
TEST(ReadabilitySizes, NoTextOfTheSceneIsSmallerThanTwelveCssPixels) {
    auto g = StartScene();
    ASSERT_TRUE(g && g->game);
    int texts = 0;
    for (const auto& top : g->engine().Root().Children()) {
        if (top->name == "DevPanel") continue;
        Walk(*top, [&](Node& n) {
            if (!n.text) return;
            ++texts;
            EXPECT_GE(n.text->fontSize * kCssPerUnit, kSmallestCss) << n.Path() << " \"" << n.text->value << "\"";
        });
    }
    EXPECT_GT(texts, 100) << "the scene's texts were not found";
}

// The measures themselves, on pixels made for them: a white control with a grey rim on the sky,
// the same control without its rim, and a frame drawn the same twice.
TEST(ReadabilityMeasure, InkAndRimAreMeasuredWhereTheyAre) {
    Node canvas("canvas");
    canvas.width = 720;
    canvas.height = 1280;
    Node& n = canvas.AddChild(std::make_unique<Node>("probe"));
    n.width = 40;
    n.height = 40;
    n.position = {120 - 360, 0};   // frame pixels 100..140 across, 620..660 down
    Pixels without, with;
    without.px.assign(720 * 1280, FromHex("#BFE8F0"));
    with = without;
    const Rgb face = FromHex("#FFFFFF"), rim = FromHex("#6E6E6E");
    for (int y = 622; y < 658; ++y)
        for (int x = 102; x < 138; ++x) {
            const bool edge = x < 106 || x >= 134 || y < 626 || y >= 654;
            with.px[y * 720 + x] = edge ? rim : face;
        }
    const Mask m = Changed(with, without, n, 4);
    EXPECT_EQ(m.count, 36 * 36);
    EXPECT_NEAR(RimContrast(with, without, m), Contrast(rim, FromHex("#BFE8F0")), 0.01);
    EXPECT_NEAR(InkContrast(with, without, m), Contrast(rim, FromHex("#BFE8F0")), 0.01) << "the rim stands out most";
    // Without its rim, the white face on the light sky reads as the weak control it is.
    for (int y = 622; y < 658; ++y)
        for (int x = 102; x < 138; ++x) with.px[y * 720 + x] = face;
    EXPECT_LT(RimContrast(with, without, Changed(with, without, n, 4)), 1.5);
    EXPECT_EQ(Changed(without, without, n, 4).count, 0);
}

}  // namespace
