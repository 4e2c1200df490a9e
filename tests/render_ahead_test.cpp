// What the renderer readies ahead of the frame that shows it: a scroll view's items two beyond
// its edge get their labels made and their pictures read, a few a frame, and a closed panel's
// view gets the labels in and near it made at rest; the frame that brings them in finds them
// and draws what a renderer that readied nothing draws.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "support/software_canvas.h"
#include "support/test_support.h"

namespace {

// A panel holding a scroll view 400 units tall, a grid of four columns of cards 170 units
// apart, each a level picture with its number under it; rows 0 to 2 meet the view, 3 and 4
// lie within two cards beyond its edge, 5 and on farther.
class Grid {
public:
    static constexpr int kColumns = 4, kRows = 10;
    Grid() {
        panel_ = &root_.AddChild(std::make_unique<Node>("Panel"));
        Node& view = panel_->AddChild(std::make_unique<Node>("View"));
        view.position = {310, 590};
        view.width = 720;
        view.height = 400;
        Node& content = view.AddChild(std::make_unique<Node>("Content"));
        view.scroll = ScrollView{&content};
        content_ = &content;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                Node& card = content.AddChild(std::make_unique<Node>("Card" + std::to_string(r * kColumns + c)));
                card.position = {-255.0f + 170 * c, 115 - 170.0f * r};
                card.width = card.height = 150;
                card.image = Image{};
                card.image->sprite.name = Picture(r, c);
                AddLabel(card, "Number", std::to_string(r * kColumns + c + 1), 140, 34, 24, true).position = {0, -60};
            }
    }
    bool Ready() const { return canvas_.Ready(); }
    Node& Root() { return root_; }
    Node& Panel() { return *panel_; }
    Node& Content() { return *content_; }
    Renderer& Drawing() { return canvas_.Drawing(); }
    // The level picture of a card: each row a pack of its own, so that no two rows share one.
    static std::string Picture(int row, int column) { return "pictures/p" + std::to_string(row % 16) + "_" + std::to_string(column); }
    // The picture's key in the cache: drawn at 150, it is read from its 210-pixel copy, whole.
    static std::string Key(int row, int column) { return Picture(row, column) + "@0.5x"; }
    void Draw() { canvas_.Draw(root_); }
    std::vector<unsigned char> Pixels() const { return canvas_.Pixels(); }
    // How many of the row's pictures are being read ahead.
    int PicturesAsked(int row) const {
        int n = 0;
        for (int c = 0; c < kColumns; ++c) n += canvas_.Drawing().Sprites().Prefetching(Key(row, c));
        return n;
    }

private:
    Node root_{"Root"};
    SoftwareCanvas canvas_;   // after the scene: the renderer goes first
    Node* panel_ = nullptr;
    Node* content_ = nullptr;
};

// The same scene drawn by a renderer that readied nothing: what the frame must look like.
std::vector<unsigned char> DrawnFresh(Grid& like) {
    Grid fresh;
    fresh.Content().position = like.Content().position;
    fresh.Panel().active = like.Panel().active;
    fresh.Draw();
    return fresh.Pixels();
}

TEST(ReadiedAhead, TheNextRowsLabelsAndPicturesComeAFewAFrameAndTheFrameThatShowsThemFindsThem) {
    Grid grid;
    ASSERT_TRUE(grid.Ready()) << SDL_GetError();
    const std::size_t drawn = 3 * Grid::kColumns;   // rows 0 to 2, their numbers made as drawn
    const std::size_t ahead = 2 * Grid::kColumns;   // rows 3 and 4
    static_assert(Renderer::kTextsAheadPerFrame < 2 * Grid::kColumns && Renderer::kReadsAheadPerFrame < 2 * Grid::kColumns);

    grid.Draw();
    EXPECT_EQ(grid.Drawing().CachedTexts(), drawn + Renderer::kTextsAheadPerFrame) << "the first frame made too many or too few labels ahead";
    EXPECT_EQ(grid.PicturesAsked(3) + grid.PicturesAsked(4), Renderer::kReadsAheadPerFrame);
    for (int r = 5; r < Grid::kRows; ++r) EXPECT_EQ(grid.PicturesAsked(r), 0) << "row " << r << " is farther than two cards";

    // The rest come in the next frames, and nothing farther does.
    for (int f = 0; f < 4; ++f) grid.Draw();
    EXPECT_EQ(grid.Drawing().CachedTexts(), drawn + ahead);
    EXPECT_EQ(grid.PicturesAsked(3) + grid.PicturesAsked(4), static_cast<int>(ahead));
    for (int r = 5; r < Grid::kRows; ++r) EXPECT_EQ(grid.PicturesAsked(r), 0) << "row " << r;

    // Scrolled by two rows: rows 3 and 4 come into view with their labels as made ahead (a label
    // made again at another size or look would be one more), and rows 5 and 6 are readied.
    grid.Content().position.y += 340;
    grid.Draw();
    EXPECT_EQ(grid.Drawing().CachedTexts(), drawn + ahead + Renderer::kTextsAheadPerFrame);
    for (int c = 0; c < Grid::kColumns; ++c)
        for (int r : {3, 4}) EXPECT_TRUE(grid.Drawing().Sprites().Holds(Grid::Key(r, c))) << Grid::Key(r, c) << " was read ahead but not taken";
    EXPECT_TRUE(grid.Pixels() == DrawnFresh(grid)) << "the rows readied ahead look different from rows made in their frame";
}

TEST(ReadiedAhead, AtRestAClosedPanelsViewGetsTheLabelsInAndNearItAndItsFirstFrameMakesNone) {
    Grid grid;
    ASSERT_TRUE(grid.Ready()) << SDL_GetError();
    grid.Panel().active = false;
    grid.Draw();
    ASSERT_EQ(grid.Drawing().CachedTexts(), 0u);
    const std::vector<unsigned char> closed = grid.Pixels();

    ASSERT_TRUE(grid.Drawing().Rehearse(grid.Root(), Viewport{}));
    // Rows 0 to 4, no farther: the labels of the whole list would grow with it.
    EXPECT_EQ(grid.Drawing().CachedTexts(), 5u * Grid::kColumns);
    EXPECT_TRUE(grid.Pixels() == closed) << "making labels ahead drew on the screen";
    for (int r = 0; r < Grid::kRows; ++r) EXPECT_EQ(grid.PicturesAsked(r), 0) << "row " << r << ": no picture is read at rest";

    grid.Panel().active = true;
    grid.Draw();
    EXPECT_EQ(grid.Drawing().CachedTexts(), 5u * Grid::kColumns) << "the panel's first frame made labels that were made at rest";
    EXPECT_TRUE(grid.Pixels() == DrawnFresh(grid)) << "the labels made at rest look different from labels made in the frame";
}

// A label hidden in its card, or with nothing to show, is not made ahead: what is made is what
// the frame will draw.
TEST(ReadiedAhead, LabelsThatWillNotShowAreNotMadeAhead) {
    struct Case {
        const char* what;
        void (*hide)(Node& number);
    } cases[] = {
        {"hidden", [](Node& n) { n.active = false; }},
        {"empty", [](Node& n) { n.text->value.clear(); }},
        {"clear", [](Node& n) { n.text->color.a = 0; }},
        {"scaled to nothing", [](Node& n) { n.scale = 0; }},
    };
    for (const auto& c : cases) {
        Grid grid;
        ASSERT_TRUE(grid.Ready()) << SDL_GetError();
        grid.Panel().active = false;
        for (const auto& card : grid.Content().Children()) c.hide(*card->Children()[0]);
        grid.Drawing().Rehearse(grid.Root(), Viewport{});
        EXPECT_EQ(grid.Drawing().CachedTexts(), 0u) << c.what;
        grid.Panel().active = true;
        for (int f = 0; f < 3; ++f) grid.Draw();
        EXPECT_EQ(grid.Drawing().CachedTexts(), 0u) << c.what;
    }
}

}  // namespace
