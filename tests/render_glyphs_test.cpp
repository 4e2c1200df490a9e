// What a renderer readies at rest for the labels of a panel's first showing: the characters of
// the scene's texts gathered by font, each once, and rasterised into the fonts open; the title of
// a closed panel that holds a scroll view made with its font. The grid's first frames then open no
// font, and are the same bytes as a renderer's that readied nothing.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/glyph_rehearsal.h"
#include "render/renderer.h"
#include "support/software_canvas.h"
#include "support/test_support.h"

namespace {

const char* kFonts = "/usr/share/fonts/truetype/dejavu";

TEST(GlyphRehearsal, GathersEachFontsCharactersOnceWithoutSpaces) {
    struct Case {
        const char* what;
        std::vector<std::string> texts;   // all for the 44-pixel bold font
        std::string line;                  // what that font draws
    } cases[] = {
        {"a word", {"Settings"}, "Setings"},
        {"two texts share their letters", {"LEVELS", "LEVEL 12"}, "LEVS12"},
        {"spaces and line breaks", {"More games\nReset\tall"}, "MoregamsRtl"},
        {"two-byte characters", {"Русский"}, "Руский"},
        {"three- and four-byte characters", {"★☆★ \xF0\x9F\x98\x80\xF0\x9F\x98\x80"}, "★☆\xF0\x9F\x98\x80"},
        {"a broken character at the end", {"ab\xD0"}, "ab\xD0"},
    };
    for (const Case& c : cases) {
        GlyphRehearsal glyphs;
        for (const std::string& t : c.texts) glyphs.Add(44, true, t);
        ASSERT_EQ(glyphs.Lines().size(), 1u) << c.what;
        EXPECT_EQ(glyphs.Lines().begin()->second, c.line) << c.what;
    }
}

TEST(GlyphRehearsal, KeepsTheFontsApartAndLeavesOutTextsOfOnlySpaces) {
    GlyphRehearsal glyphs;
    glyphs.Add(44, true, "Levels");
    glyphs.Add(44, false, "Levels");
    glyphs.Add(24, true, "Level");
    glyphs.Add(30, false, "  \n ");
    const std::map<GlyphRehearsal::FontKey, std::string> expected{{{44, true}, "Levls"}, {{44, false}, "Levls"}, {{24, true}, "Levl"}};
    EXPECT_EQ(glyphs.Lines(), expected);
}

TEST(GlyphRehearsal, RasterisesOnlyWithAFontAndSomethingToDraw) {
    ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0) << TTF_GetError();
    TTF_Font* font = TTF_OpenFont((std::string(kFonts) + "/DejaVuSans-Bold.ttf").c_str(), 24);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    EXPECT_TRUE(GlyphRehearsal::Rasterise(font, "LEVELS"));
    EXPECT_FALSE(GlyphRehearsal::Rasterise(font, ""));
    EXPECT_FALSE(GlyphRehearsal::Rasterise(nullptr, "LEVELS"));
    TTF_CloseFont(font);
}

// The game's scene drawn by two renderers on software outputs of 720 × 1280: the first readies
// at rest, as the window does at its first, the second readies nothing.
class Readied {
public:
    bool Ready() const { return rehearsed_.Ready() && fresh_.Ready(); }
    Renderer& Rehearsed() { return rehearsed_.Drawing(); }
    Renderer& Fresh() { return fresh_.Drawing(); }
    void Draw(const Node& root) {
        rehearsed_.Draw(root);
        fresh_.Draw(root);
    }
    bool Same() const { return rehearsed_.Pixels() == fresh_.Pixels(); }

private:
    SoftwareCanvas rehearsed_, fresh_;
};

TEST(GlyphRehearsal, TheGridsFirstShowingOpensNoFontAndLooksAsWithoutReadying) {
    auto g = StartScene();
    ASSERT_TRUE(g->game) << g->error;
    Readied frames;
    ASSERT_TRUE(frames.Ready()) << SDL_GetError();
    ASSERT_EQ(g->Run("wait 0.5"), "");
    frames.Draw(g->engine().Root());
    ASSERT_TRUE(frames.Same());
    // The grid's title is 44-pixel bold, a size the play screen does not draw.
    ASSERT_FALSE(frames.Rehearsed().FontOpen(44, true));
    ASSERT_TRUE(frames.Rehearsed().Rehearse(g->engine().Root(), Viewport{}));
    EXPECT_TRUE(frames.Rehearsed().FontOpen(44, true)) << "the closed grid's title was not made at rest";
    const std::size_t readied = frames.Rehearsed().OpenFonts();
    const std::size_t fresh = frames.Fresh().OpenFonts();

    // The grid sliding in over the play panel, and at rest.
    ASSERT_EQ(g->Run("call Decor_Controller.LevelsButton"), "");
    for (const char* step : {"wait 0.017", "wait 0.017", "wait 0.033", "wait 0.05", "wait 0.6"}) {
        SCOPED_TRACE(step);
        ASSERT_EQ(g->Run(step), "");
        frames.Draw(g->engine().Root());
        EXPECT_TRUE(frames.Same()) << "the frame after readying at rest looks different";
    }
    EXPECT_EQ(frames.Rehearsed().OpenFonts(), readied) << "the grid's first frames opened a font";
    EXPECT_GT(frames.Fresh().OpenFonts(), fresh) << "the grid opens no font of its own: the check above shows nothing";
}

// A closed panel of a title and a scroll view of a few cards, each with a number, on a software
// output of 720 × 1280.
class TitledPanel {
public:
    TitledPanel() {
        panel_ = &root_.AddChild(std::make_unique<Node>("Panel"));
        panel_->active = false;
        title_ = &AddLabel(*panel_, "Title", "LEVELS", 640, 70, 44, true);
        title_->position = {360, 1200};
        Node& view = panel_->AddChild(std::make_unique<Node>("View"));
        view.position = {360, 600};
        view.width = 720;
        view.height = 400;
        Node& content = view.AddChild(std::make_unique<Node>("Content"));
        view.scroll = ScrollView{&content};
        for (int i = 0; i < 4; ++i) {
            AddLabel(content, "Number" + std::to_string(i), std::to_string(i + 1), 140, 34, 24, true).position = {-255.0f + 170 * i, 0};
        }
    }
    bool Ready() const { return canvas_.Ready(); }
    Node& Root() { return root_; }
    Node& Panel() { return *panel_; }
    Node& Title() { return *title_; }
    Renderer& Drawing() { return canvas_.Drawing(); }

private:
    Node root_{"Root"};
    SoftwareCanvas canvas_;   // after the scene: the renderer goes first
    Node* panel_ = nullptr;
    Node* title_ = nullptr;
};

// The title of a closed panel that holds a scroll view is made at rest, with its font; a title
// that will not show is not, and a closed panel without a view gets nothing made.
TEST(GlyphRehearsal, AClosedViewsPanelGetsItsTitleMadeAtRestUnlessItWillNotShow) {
    struct Case {
        const char* what;
        void (*change)(TitledPanel& p);
        std::size_t texts;   // made at rest: the four numbers, and the title if it shows
        bool font;           // the title's font opened
    } cases[] = {
        {"as it stands", [](TitledPanel&) {}, 5, true},
        {"the title hidden", [](TitledPanel& p) { p.Title().active = false; }, 4, false},
        {"the title scaled to nothing", [](TitledPanel& p) { p.Title().scale = 0; }, 4, false},
        {"the title empty", [](TitledPanel& p) { p.Title().text->value.clear(); }, 4, false},
        {"the panel open", [](TitledPanel& p) { p.Panel().active = true; }, 0, false},
    };
    for (const Case& c : cases) {
        TitledPanel p;
        ASSERT_TRUE(p.Ready()) << SDL_GetError();
        c.change(p);
        ASSERT_TRUE(p.Drawing().Rehearse(p.Root(), Viewport{}));
        EXPECT_EQ(p.Drawing().CachedTexts(), c.texts) << c.what;
        EXPECT_EQ(p.Drawing().FontOpen(44, true), c.font) << c.what;
    }
}

}  // namespace
