// The level catalogue as shipped, held to the rules of a fair puzzle, and the checker itself
// shown to catch each kind of broken level.

#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gameplay/catalogue.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The path is built from PICQUIZ_SOURCE_DIR instead of relying on the working directory alone, so
// with an absolute value there the tests read the same levels.json wherever the test program is
// started.
const std::string kCataloguePath = std::string(PICQUIZ_SOURCE_DIR) + "/assets/catalogue/levels.json";
const char* kTextFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// The box the game shows the fact in once a level is solved, in canvas units.
constexpr int kFactWidth = 620;
constexpr int kFactHeight = 170;
constexpr int kFactFontSize = 30;

// Gives the raw document, for tests that need what the Levels record is not asked for here, such
// as the "composition" recipes. json::parse throws on a file that cannot be opened or is
// malformed, and the exception fails the calling test.
json ReadDocument() {
    std::ifstream in(kCataloguePath);
    return json::parse(in);
}

// The file is read once, by the lambda that initialises the static, and a failed load is recorded
// in the test that made that first call. The return is by value on purpose: callers such as
// ExpectBreakages edit their packs, and a shared reference would let one broken level leak into
// later tests.
std::vector<Pack> Shipped() {
    static const std::vector<Pack> packs = [] {
        auto load = LoadCatalogue(kCataloguePath);
        if (!load.ok()) ADD_FAILURE() << load.error;
        return load.packs;
    }();
    return packs;
}

std::string Describe(const std::vector<CatalogueProblem>& problems) {
    std::string s;
    for (const auto& p : problems) s += "  " + p.Describe() + "\n";
    return s;
}

// Both numbers count from 0, like the indices ForEachLevel hands out and the pack and level of a
// CatalogueProblem, so a failure message can be matched to the JSON arrays directly.
std::string Name(int p, int l, const Levels& lv) {
    return "pack " + std::to_string(p) + " level " + std::to_string(l) + " (" + lv.trueAnswer + ")";
}

// Visits levels in catalogue order. Many callbacks use ASSERT macros, which return from the
// enclosing function: inside a lambda that ends the look at one level, and the walk goes on to the
// next, so one run can report several bad levels.
template <class F> void ForEachLevel(const std::vector<Pack>& packs, F f) {
    for (size_t p = 0; p < packs.size(); ++p)
        for (size_t l = 0; l < packs[p].levels.size(); ++l)
            f(static_cast<int>(p), static_cast<int>(l), packs[p].levels[l]);
}

// ---------------------------------------------------------------------------------------------
// The shipped catalogue

TEST(ShippedCatalogue, LoadsSixteenPacksOfFour) {
    // Loads directly instead of through Shipped(), so that this test itself shows the loader's
    // error text. The ASSERTs come first because the sizes mean nothing after a failed load.
    auto load = LoadCatalogue(kCataloguePath);
    ASSERT_TRUE(load.ok()) << load.error;
    ASSERT_EQ(load.packs.size(), 16u);
    for (const auto& pack : load.packs) EXPECT_EQ(pack.levels.size(), 4u);
}

TEST(ShippedCatalogue, PassesTheRulesTheGameStartsOn) {
    auto problems = CheckCatalogue(Shipped());
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

TEST(ShippedCatalogue, PassesEveryContentRule) {
    auto problems = CheckCatalogueContent(Shipped());
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

// Where a node of the play screen's scene file stands, as the sum of its and its parents'
// offsets from their parents' centres (the play screen's nodes are not scaled), and its size.
struct SceneBox { double x = 0, y = 0, width = 0, height = 0; };

// Walks down one name per depth, adding the offset of each node it passes, so box ends up relative
// to the centre of the scene's root. For a path of three parts the match at depth 2 is the node
// itself, and its size is taken there. The path must have at least one part, and box must start at
// zero.
bool FindInScene(const json& nodes, const std::vector<std::string>& path, size_t depth, SceneBox& box) {
    for (const json& n : nodes) {
        // The is_object test has to come first, because value() throws on a JSON element that is
        // not an object.
        if (!n.is_object() || n.value("name", std::string()) != path[depth]) continue;
        box.x += n.value("x", 0.0);
        box.y += n.value("y", 0.0);
        if (depth + 1 == path.size()) {
            box.width = n.value("width", 0.0);
            box.height = n.value("height", 0.0);
            return true;
        }
        // The first sibling with the right name decides the result. Going on to another sibling
        // after a failed descent would leave the failed branch's offsets summed into box.
        return n.contains("children") && FindInScene(n["children"], path, depth + 1, box);
    }
    return false;
}

// Splits the path at its slashes, so "Gameplay/PlayArea/Bubble" becomes three names for
// FindInScene, matched from the top-level nodes down.
SceneBox PlayScreenBox(const std::string& path) {
    std::ifstream in(std::string(PICQUIZ_SOURCE_DIR) + "/assets/scene/gameplay.json");
    const json scene = json::parse(in);
    std::vector<std::string> parts;
    std::stringstream s(path);
    for (std::string part; std::getline(s, part, '/');) parts.push_back(part);
    SceneBox box;
    // An EXPECT, since ASSERT cannot be used in a function that returns a value. A bubble that is
    // not found keeps width and height 0, so its edges coincide and the ASSERT_GT checks on the
    // cover stop the recipes test.
    EXPECT_TRUE(FindInScene(scene.at("nodes"), parts, 0, box)) << path << " is not in gameplay.json";
    return box;
}

// The fourth pack's bubble at rest, in fractions of the picture frame (y downwards, as the
// recipes place emoji). It may stay up over the levels after that pack, so it holds for all.
FrameCover BubbleOverThePicture() {
    const SceneBox bubble = PlayScreenBox("Gameplay/PlayArea/Bubble");
    const SceneBox picture = PlayScreenBox("Gameplay/PlayArea/Pictures/Picture");
    // Offsets are from centres, so the picture's own centre has to land on 0.5. With a picture 400
    // wide at x 0, a point at x 100 becomes 100 / 400 + 0.5 = 0.75. For y the quotient is
    // subtracted, because the scene's y grows upwards and the frame's downwards: 100 up in a
    // height of 400 gives 0.25, in the upper half.
    auto fx = [&](double x) { return (x - picture.x) / picture.width + 0.5; };
    auto fy = [&](double y) { return 0.5 - (y - picture.y) / picture.height; };
    // The order is left, top, right, bottom. The top edge comes from y plus half the height, as y
    // still points up in the scene; swapping the signs would turn the cover upside down and leave
    // bottom smaller than top.
    return {"the fourth pack's bubble", fx(bubble.x - bubble.width / 2), fy(bubble.y + bubble.height / 2),
            fx(bubble.x + bubble.width / 2), fy(bubble.y - bubble.height / 2)};
}

TEST(ShippedCatalogue, PictureRecipesAndEyesAreSound) {
    const FrameCover bubble = BubbleOverThePicture();
    // An empty or inverted cover could overlap no emoji, and the recipe check below would then
    // pass without having tested the bubble. These two lines make sure there is a real rectangle
    // to check against.
    ASSERT_GT(bubble.right, bubble.left);
    ASSERT_GT(bubble.bottom, bubble.top);
    auto problems = CheckPictureRecipes(ReadDocument(), {bubble});
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

// Plays each level the way the scene does, without the checker's code: the delete-keys hint
// takes away every key marked "0", then the answer is tapped out one key per letter, each key
// used once. Every letter must find a key of its own.
TEST(ShippedCatalogue, EveryAnswerCanBeTappedOutAfterTheDeleteHint) {
    ForEachLevel(Shipped(), [](int p, int l, const Levels& lv) {
        // Upper row first, then lower, in both strings, so index i means the same button in keys
        // and marks. The two size checks below must pass before marks[i] is read with an index
        // taken from keys.
        const std::string keys = lv.KeyboardUP + lv.KeyboardDOWN;
        const std::string marks = lv.hintDeleteButtonsUP + lv.hintDeleteButtonsDOWN;
        ASSERT_EQ(keys.size(), 20u) << Name(p, l, lv);
        ASSERT_EQ(marks.size(), 20u) << Name(p, l, lv);
        // The answer is typed twice, once with the full keyboard and once with the "0" keys gone.
        // The list of gone keys is rebuilt for each pass, so letters typed in the first do not
        // count against the second.
        for (bool hintUsed : {false, true}) {
            std::vector<bool> gone(keys.size(), false);
            if (hintUsed)
                for (size_t i = 0; i < keys.size(); ++i) gone[i] = marks[i] == '0';
            for (char c : lv.trueAnswer) {
                if (c == ' ') continue;
                // Looks for the first key that is still there and carries the letter. HOT DOG
                // needs two O keys: the first O marks its key as gone, so the second has to find
                // another one. Spaces were skipped above, as they take no key.
                size_t i = 0;
                while (i < keys.size() && (gone[i] || keys[i] != c)) ++i;
                // An index equal to keys.size() means the search ran off the end without a match.
                // Being an ASSERT, it also keeps the write to gone[i] below within bounds.
                ASSERT_LT(i, keys.size()) << Name(p, l, lv) << ": no key left for '" << c
                                          << "'" << (hintUsed ? " after the delete hint" : "");
                gone[i] = true;
            }
        }
    });
}

TEST(ShippedCatalogue, DeleteHintClearsMostDecoysExceptOnLongAnswers) {
    ForEachLevel(Shipped(), [](int p, int l, const Levels& lv) {
        const std::string marks = lv.hintDeleteButtonsUP + lv.hintDeleteButtonsDOWN;
        const int removed = static_cast<int>(std::count(marks.begin(), marks.end(), '0'));
        const int letters = static_cast<int>(AnswerLetters(lv.trueAnswer).size());
        // Of the 20 keys, those beyond the answer's letters are decoys. TELESCOPE has 9 letters
        // and 11 decoys, so 6 removals pass (12 > 11) and 5 do not (10). ELEPHANT IN THE ROOM has
        // 17 letters and falls under the other branch, where the hint may remove nothing.
        // Comparing removed * 2 avoids rounding half of an odd number.
        const int decoys = 20 - letters;
        if (letters > 15)
            EXPECT_EQ(removed, 0) << Name(p, l, lv);
        else
            EXPECT_GT(removed * 2, decoys) << Name(p, l, lv);
    });
}

TEST(ShippedCatalogue, LetterHintsRevealAFewTrueLettersAndNoSpace) {
    ForEachLevel(Shipped(), [](int p, int l, const Levels& lv) {
        const std::string& a = lv.trueAnswer;
        const std::string& h = lv.hintShowWords;
        // The hint has one character per answer character, spaces included, with '.' for a letter
        // that stays hidden. The equal lengths are asserted first because the loop indexes both
        // strings with the same i.
        ASSERT_EQ(h.size(), a.size()) << Name(p, l, lv);
        int shown = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (h[i] == '.') continue;
            ++shown;
            EXPECT_NE(a[i], ' ') << Name(p, l, lv) << " reveals a space at " << i;
            EXPECT_EQ(h[i], a[i]) << Name(p, l, lv) << " at " << i;
        }
        // A phrase needs both 12 letters and a space to be allowed five revealed letters; a long
        // single word such as TELESCOPE stays at three.
        const bool longPhrase = AnswerLetters(a).size() >= 12 && a.find(' ') != std::string::npos;
        EXPECT_GE(shown, 2) << Name(p, l, lv);
        EXPECT_LE(shown, longPhrase ? 5 : 3) << Name(p, l, lv);
        // Strictly fewer than the answer's letters, so the hint cannot give the whole answer away.
        // For SUN this and the minimum of 2 leave exactly two letters as the one valid count.
        EXPECT_LT(shown, static_cast<int>(AnswerLetters(a).size())) << Name(p, l, lv);
    });
}

TEST(ShippedCatalogue, KeysAreShuffledAwayFromTheAnswer) {
    ForEachLevel(Shipped(), [](int p, int l, const Levels& lv) {
        const std::string keys = lv.KeyboardUP + lv.KeyboardDOWN;
        const std::string letters = AnswerLetters(lv.trueAnswer);
        // The rows are joined, so a run that starts at the end of the upper row and continues on
        // the lower one is caught as well. This first comparison is the one that covers answers of
        // fewer than three letters, which have no run for the loop below.
        EXPECT_NE(keys.substr(0, letters.size()), letters) << Name(p, l, lv);
        // Tries each run of three consecutive letters: SUN has the one run "SUN", and TELESCOPE
        // has seven, from TEL to OPE. Writing the bound as i + 3 <= size keeps the unsigned
        // arithmetic from wrapping round on a short answer, as size - 3 would.
        for (size_t i = 0; i + 3 <= letters.size(); ++i)
            EXPECT_EQ(keys.find(letters.substr(i, 3)), std::string::npos)
                << Name(p, l, lv) << ": \"" << letters.substr(i, 3) << "\" lies on the keys";
    });
}

TEST(ShippedCatalogue, AnswersAreUniqueAndSpellable) {
    std::set<std::string> answers;
    ForEachLevel(Shipped(), [&](int p, int l, const Levels& lv) {
        // insert() reports false in .second when the answer is already in the set, so the later of
        // two equal answers is the one named.
        EXPECT_TRUE(answers.insert(lv.trueAnswer).second) << Name(p, l, lv) << " is repeated";
        // The 20 slots count spaces and the 18 letters do not. With 20 keys on the board, the
        // second limit leaves at least two keys that are decoys.
        EXPECT_LE(lv.trueAnswer.size(), 20u) << Name(p, l, lv);
        EXPECT_LE(AnswerLetters(lv.trueAnswer).size(), 18u) << Name(p, l, lv);
        for (char c : lv.trueAnswer)
            EXPECT_TRUE(c == ' ' || (c >= 'A' && c <= 'Z') || c == '2' || c == '7')
                << Name(p, l, lv);
    });
    EXPECT_EQ(answers.size(), 64u);
}

// Pack 0 teaches the game with short everyday words; phrases come later, and the longest
// phrases only at the end.
TEST(ShippedCatalogue, DifficultyRisesFromShortWordsToLongPhrases) {
    const auto packs = Shipped();
    // Must be an ASSERT: the loops below index packs 0 to 15 without any check of their own.
    ASSERT_EQ(packs.size(), 16u);
    for (const auto& lv : packs[0].levels) {
        EXPECT_EQ(lv.trueAnswer.find(' '), std::string::npos) << lv.trueAnswer;
        EXPECT_GE(lv.trueAnswer.size(), 3u) << lv.trueAnswer;
        EXPECT_LE(lv.trueAnswer.size(), 5u) << lv.trueAnswer;
    }
    for (int p = 0; p < 3; ++p)
        for (const auto& lv : packs[p].levels)
            EXPECT_EQ(lv.trueAnswer.find(' '), std::string::npos) << lv.trueAnswer;

    std::vector<double> mean;
    // Quarter q covers packs 4q to 4q + 3, so quarter 2 is packs 8 to 11. The division by 16
    // relies on four packs of four levels and has to change with the catalogue's shape. Letters
    // are counted without spaces.
    for (int quarter = 0; quarter < 4; ++quarter) {
        double sum = 0;
        for (int p = quarter * 4; p < quarter * 4 + 4; ++p)
            for (const auto& lv : packs[p].levels) sum += AnswerLetters(lv.trueAnswer).size();
        mean.push_back(sum / 16);
    }
    for (int q = 1; q < 4; ++q)
        EXPECT_GT(mean[q], mean[q - 1]) << "packs " << q * 4 << "-" << q * 4 + 3;

    int longOnes = 0;
    ForEachLevel(packs, [&](int p, int l, const Levels& lv) {
        // More than 15 letters is the same limit at which the delete-keys hint stops removing
        // keys. Such answers belong in the last four packs, 12 to 15, and the count after the loop
        // makes sure there are some.
        if (AnswerLetters(lv.trueAnswer).size() > 15) {
            ++longOnes;
            EXPECT_GE(p, 12) << Name(p, l, lv) << " is too long for an early pack";
        }
    });
    EXPECT_GE(longOnes, 3);
}

// Players spell a number out (TWO, SEVEN), so a digit stays only in an answer whose words would
// not fit the board's 20 slots; a few such answers keep the digit keys in play.
TEST(ShippedCatalogue, DigitsStayOnlyWhereTheWordsWouldNotFit) {
    int withDigits = 0;
    ForEachLevel(Shipped(), [&](int p, int l, const Levels& lv) {
        // Looking for 2 and 7 is enough, as these are the digits the answer alphabet allows.
        if (lv.trueAnswer.find_first_of("27") == std::string::npos) return;
        ++withDigits;
        std::string words;
        // Spells the digits out to see how many slots the words would take. IT TAKES 2 TO TANGO
        // has 19 characters; TWO in place of 2 makes 21, which is over 20, so the digit may stay.
        for (char c : lv.trueAnswer) words += c == '2' ? "TWO" : c == '7' ? "SEVEN" : std::string(1, c);
        EXPECT_GT(words.size(), 20u) << Name(p, l, lv) << " fits the board as \"" << words << "\"";
    });
    EXPECT_GE(withDigits, 1);
    EXPECT_LE(withDigits, 5);
}

TEST(ShippedCatalogue, AboutAQuarterOfTheLevelsHaveEyes) {
    int eyes = 0;
    ForEachLevel(Shipped(), [&](int, int, const Levels& lv) { eyes += lv.eyes; });
    // Of 64 levels, 16 would be exactly a quarter; 14 to 18 is about 22 to 28 percent.
    // CountsTheLevelsWithEyes tests the checker at these same limits, so the numbers have to be
    // changed together.
    EXPECT_GE(eyes, 14);
    EXPECT_LE(eyes, 18);
}

// ---------------------------------------------------------------------------------------------
// The fact after the answer, measured with the game's font

// Breaks text into lines the way a word-wrapping label does: as many whole words as fit.
int WrappedLines(TTF_Font* font, const std::string& text, int width, int* widest) {
    // Reading with >> splits at whitespace of any kind and drops it, so repeated spaces or line
    // breaks in the text do not affect the count. The result is the number of lines, and *widest
    // receives the width of the widest of them.
    std::istringstream words(text);
    std::string word, line;
    int lines = 0;
    *widest = 0;
    while (words >> word) {
        std::string tried = line.empty() ? word : line + " " + word;
        int w = 0, h = 0;
        TTF_SizeUTF8(font, tried.c_str(), &w, &h);
        // A word on an empty line is accepted even when it is wider than the box, since there is
        // no space at which to break it. Its full width still goes into *widest, which is how Fits
        // comes to reject it.
        if (w <= width || line.empty()) {
            line = tried;
            *widest = std::max(*widest, w);
        } else {
            ++lines;
            line = word;
            // Measured again because w still holds the width of the rejected line, which was over
            // the limit. Recording that value would make every wrapped text look too wide.
            TTF_SizeUTF8(font, line.c_str(), &w, &h);
            *widest = std::max(*widest, w);
        }
    }
    // The loop counts a line when the next one begins, so the last line is added here. A text
    // without words gives 0.
    return lines + (line.empty() ? 0 : 1);
}

// Opening the font is done once for the whole suite, and the handle is shared through a static
// member. Fits can then be called for all the levels without opening the font again.
class FactBox : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fs::exists(kTextFont)) << kTextFont << " (fonts-dejavu-core) is missing";
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        font_ = TTF_OpenFont(kTextFont, kFactFontSize);
        ASSERT_NE(font_, nullptr) << TTF_GetError();
    }
    static void TearDownTestSuite() {
        // font_ is still null if the setup stopped before opening it. The font has to be closed
        // before TTF_Quit, which shuts down the library that owns its resources.
        if (font_) TTF_CloseFont(font_);
        font_ = nullptr;
        TTF_Quit();
    }

    // Whether the text fits the box, by two measures that must agree: lines of whole words
    // measured with TTF_SizeUTF8, and the height SDL_ttf's own wrapping renderer produces.
    static bool Fits(const std::string& text, std::string* why) {
        int widest = 0;
        const int lines = WrappedLines(font_, text, kFactWidth, &widest);
        const int height = lines * TTF_FontLineSkip(font_);
        // The renderer wraps by itself at the same width, so its surface gives a second opinion on
        // the line count above. A null surface counts as not fitting, with the library's reason
        // passed back in *why.
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font_, text.c_str(), {0, 0, 0, 255},
                                                        kFactWidth);
        if (!s) {
            *why = std::string("render failed: ") + TTF_GetError();
            return false;
        }
        // The sizes are copied out because the surface is freed on the next line, before the
        // message and the verdict are made.
        const int renderedH = s->h, renderedW = s->w;
        SDL_FreeSurface(s);
        std::ostringstream o;
        o << lines << " lines, " << height << " high (rendered " << renderedW << " x " << renderedH
          << "), widest line " << widest;
        *why = o.str();
        // All four comparisons must hold. *why has been filled in by now whatever the verdict, so
        // a test that expected a refusal can also show the measurements.
        return widest <= kFactWidth && height <= kFactHeight && renderedH <= kFactHeight &&
               renderedW <= kFactWidth;
    }

    // Static because gtest makes a new fixture object for each test, while the font has to last
    // from SetUpTestSuite to TearDownTestSuite.
    static TTF_Font* font_;
};
TTF_Font* FactBox::font_ = nullptr;

TEST_F(FactBox, EveryFactFitsItsBox) {
    ForEachLevel(Shipped(), [](int p, int l, const Levels& lv) {
        std::string why;
        EXPECT_TRUE(Fits(lv.afterAnswer, &why)) << Name(p, l, lv) << ": " << why;
    });
}

// The measure must be able to say no, or the test above proves nothing: four of the longest
// facts together run well past the box.
TEST_F(FactBox, TheMeasureRejectsTextTooTallOrTooWide) {
    std::string longest;
    ForEachLevel(Shipped(), [&](int, int, const Levels& lv) {
        // Longest here means the most bytes, not the widest when drawn. That is enough for this
        // test, which repeats the text four times to go past the height.
        if (lv.afterAnswer.size() > longest.size()) longest = lv.afterAnswer;
    });
    std::string why;
    EXPECT_FALSE(Fits(longest + " " + longest + " " + longest + " " + longest, &why)) << why;
    // Having no space in it, the word stays on one line in WrappedLines, so it is the width that
    // must refuse it, where the case above is refused for its height. The short sentence after it
    // guards against a measure that refuses everything.
    EXPECT_FALSE(Fits(std::string(60, 'W'), &why)) << why;   // one word wider than the box
    EXPECT_TRUE(Fits("Short and sweet.", &why)) << why;
}

// ---------------------------------------------------------------------------------------------
// The emoji of the picture recipes exist in the colour emoji font the art is drawn with

std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        // The byte must be unsigned: where char is signed, lead bytes of 0x80 and above would be
        // negative and pass for ASCII in the next line.
        const unsigned char c = s[i];
        // The top bits of a UTF-8 lead byte give the length: 110 means two bytes, 1110 three, and
        // the rest from 0x80 up are taken as four. The line below keeps the payload bits of that
        // byte, five, four or three of them.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        // Each further byte adds six bits. U+1F3A9 is F0 9F 8E A9: the lead gives 0, then 0x1F,
        // 0x7CE and 0x1F3A9. The test on s.size() stops a sequence cut off at the end of the
        // string from being read past it.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3f);
        out.push_back(cp);
        i += n;
    }
    return out;
}

TEST(PictureRecipes, EveryEmojiIsInTheEmojiFont) {
    ASSERT_TRUE(fs::exists(kEmojiFont)) << kEmojiFont << " (fonts-noto-color-emoji) is missing";
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    TTF_Font* font = TTF_OpenFont(kEmojiFont, 109);   // the font's one bitmap size
    ASSERT_NE(font, nullptr) << TTF_GetError();
    // Joiners and presentation selectors shape a sequence but have no glyph of their own.
    const std::set<char32_t> shaping = {0xFE0F, 0xFE0E, 0x200D, 0x20E3};
    const json doc = ReadDocument();
    // Counts the lookups really made. Should the loops find no recipes, no EXPECT inside them
    // would run, and the test on this number after them is what fails then.
    int checked = 0;
    for (size_t p = 0; p < doc.size(); ++p)
        for (size_t l = 0; l < doc[p]["levels"].size(); ++l)
            for (const auto& e : doc[p]["levels"][l]["composition"]) {
                const std::string emoji = e["emoji"].get<std::string>();
                // One emoji can be several code points, and they are looked up one at a time. The
                // keycap 7 is the digit followed by U+FE0F and U+20E3; the last two are skipped as
                // shaping, so the digit is what the font must have.
                for (char32_t cp : CodePoints(emoji)) {
                    if (shaping.count(cp)) continue;
                    ++checked;
                    EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp))
                        << "pack " << p << " level " << l << ": U+" << std::hex
                        << static_cast<unsigned>(cp) << " (" << emoji << ") is not in the font";
                }
            }
    EXPECT_GT(checked, 64);
    // And the lookup can fail: Latin letters are not emoji.
    EXPECT_FALSE(TTF_GlyphIsProvided32(font, U'Q'));
    TTF_CloseFont(font);
    TTF_Quit();
}

// ---------------------------------------------------------------------------------------------
// Reading records

TEST(LevelsJson, RoundTripsEveryField) {
    // The values are chosen to differ from what an omitted field gets: flags true, X not 0, text
    // not empty. A field lost on the way to JSON or back would otherwise return as its default and
    // look right.
    Levels lv;
    lv.picture.name = "pictures/p3_2";
    lv.eyes = false;
    lv.X = -12.5f;
    lv.KeyboardUP = "ABCDEFGHIJ";
    lv.KeyboardDOWN = "KLMNOPQRS7";
    lv.trueAnswer = "CAB 7";
    lv.hintDeleteButtonsUP = "1101111101";
    lv.hintDeleteButtonsDOWN = "0111111111";
    lv.hintShowWords = "C...7";
    lv.hintShowWordsLevel = true;
    lv.hintDeleteButtonsLevel = true;
    lv.hintShowAnswerLevel = true;
    lv.afterAnswer = "A fact.";
    lv.levelComplete = true;
    Pack pack{{lv, lv}, 2};
    // The first level has eyes off and the second on, so both values make the trip, including the
    // one that an omitted field would get.
    pack.levels[1].eyes = true;
    EXPECT_EQ(json(pack).get<Pack>(), pack);
}

TEST(LevelsJson, OmittedFlagsStartFalseAndEyesOn) {
    // Left out are eyes, X and the four flags, which are the fields a level may omit besides the
    // text about the answer. The last line of the test wraps the record in a pack without
    // completeCount, which must then start at 0.
    const json j = {{"picture", "pictures/p0_0"}, {"KeyboardUP", "A"},  {"KeyboardDOWN", "B"},
                    {"trueAnswer", "AB"},         {"hintDeleteButtonsUP", "1"},
                    {"hintDeleteButtonsDOWN", "1"}, {"hintShowWords", "A."},
                    {"afterAnswer", "Fact."}};
    const Levels lv = j.get<Levels>();
    EXPECT_TRUE(lv.eyes);
    EXPECT_FALSE(lv.hintShowWordsLevel || lv.hintDeleteButtonsLevel || lv.hintShowAnswerLevel ||
                 lv.levelComplete);
    EXPECT_EQ(lv.X, 0);
    EXPECT_EQ(lv.picture.name, "pictures/p0_0");
    EXPECT_EQ(json::object({{"levels", json::array({j})}}).get<Pack>().completeCount, 0);
}

// ---------------------------------------------------------------------------------------------
// Load errors name the file and the fault

class LoadErrors : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the directory, so tests of this fixture that run at the same
        // time in separate processes do not write to the same levels.json.
        dir_ = fs::temp_directory_path() /
               ("catalogue_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& text) {
        const std::string path = (dir_ / "levels.json").string();
        // The stream is a temporary that is destroyed at the end of this statement, so the text is
        // flushed and the file closed before the caller hands the path to the loader. Opening it
        // again truncates it, which lets a loop write one broken file after another.
        std::ofstream(path) << text;
        return path;
    }

    // Two packs of three levels taken from the shipped file, so that a fault can be placed at
    // a pack and level other than the first.
    static json Small() {
        // Works on its own parse of the document, so callers can damage the result freely.
        // erase(3) takes off the fourth level of each pack, which relies on the shipped packs
        // having four.
        json doc = ReadDocument();
        json small = json::array();
        for (int p = 0; p < 2; ++p) {
            json pack = doc[p];
            pack["levels"].erase(3);
            small.push_back(pack);
        }
        return small;
    }

    fs::path dir_;
};

TEST_F(LoadErrors, ASmallValidFileLoads) {
    // Shows that the base document is valid, so that in the tests below a failed load comes from
    // the edit alone. The last level of the last pack is compared with the shipped one to check
    // that order and contents survive.
    auto load = LoadCatalogue(Write(Small().dump()));
    ASSERT_TRUE(load.ok()) << load.error;
    ASSERT_EQ(load.packs.size(), 2u);
    EXPECT_EQ(load.packs[1].levels.size(), 3u);
    EXPECT_EQ(load.packs[1].levels[2].trueAnswer, Shipped()[1].levels[2].trueAnswer);
}

TEST_F(LoadErrors, AMissingFileIsNamed) {
    const std::string path = (dir_ / "nowhere.json").string();
    auto load = LoadCatalogue(path);
    EXPECT_FALSE(load.ok());
    EXPECT_TRUE(load.packs.empty());
    EXPECT_NE(load.error.find(path), std::string::npos) << load.error;
    EXPECT_NE(load.error.find("cannot open"), std::string::npos) << load.error;
}

TEST_F(LoadErrors, BrokenJsonGivesItsLineAndColumn) {
    const std::string path = Write("[\n  {\n    \"levels\": [\n      ,\n    ]\n  }\n]\n");
    auto load = LoadCatalogue(path);
    EXPECT_FALSE(load.ok());
    EXPECT_NE(load.error.find(path), std::string::npos) << load.error;
    EXPECT_NE(load.error.find("invalid JSON"), std::string::npos) << load.error;
    EXPECT_NE(load.error.find("line 4"), std::string::npos) << load.error;
    EXPECT_NE(load.error.find("column 7"), std::string::npos) << load.error;
}

// One way to damage a document. The edit receives the level's JSON object, or the pack's when
// level is -1, and mentions are looked for as plain substrings of the error.
struct FieldFault {
    const char* what;
    int pack, level;                      // where the fault goes; level -1 edits the pack
    std::function<void(json&)> edit;
    std::vector<std::string> mentions;    // all must appear in the error
};

TEST_F(LoadErrors, AFieldFaultNamesPackLevelAndField) {
    // The positions vary so that a loader that always named the same place would fail. In
    // "misspelt field" the correct key stays beside the wrong one, so that the error has to be
    // about the unknown name and not about a missing field. Where the type is wrong, the error
    // must name the type expected, and in two cases also the type found.
    const std::vector<FieldFault> faults = {
        {"missing keys", 1, 2, [](json& j) { j.erase("KeyboardUP"); },
         {"pack 1 level 2", "'KeyboardUP'", "missing"}},
        {"missing answer", 0, 1, [](json& j) { j.erase("trueAnswer"); },
         {"pack 0 level 1", "'trueAnswer'", "missing"}},
        {"missing picture", 0, 2, [](json& j) { j.erase("picture"); },
         {"pack 0 level 2", "'picture'", "missing"}},
        {"eyes as text", 1, 1, [](json& j) { j["eyes"] = "yes"; },
         {"pack 1 level 1", "'eyes'", "true or false", "string"}},
        {"flag as number", 0, 0, [](json& j) { j["levelComplete"] = 0; },
         {"pack 0 level 0", "'levelComplete'", "true or false"}},
        {"X as text", 1, 2, [](json& j) { j["X"] = "0"; },
         {"pack 1 level 2", "'X'", "a number"}},
        {"answer as number", 0, 2, [](json& j) { j["trueAnswer"] = 7; },
         {"pack 0 level 2", "'trueAnswer'", "a string"}},
        {"marks as array", 1, 0, [](json& j) { j["hintDeleteButtonsDOWN"] = json::array(); },
         {"pack 1 level 0", "'hintDeleteButtonsDOWN'", "a string", "array"}},
        {"picture as object", 1, 1, [](json& j) { j["picture"] = json::object(); },
         {"pack 1 level 1", "'picture'", "a string"}},
        {"misspelt field", 1, 2, [](json& j) { j["KeyboardUp"] = j["KeyboardUP"]; },
         {"pack 1 level 2", "unknown field 'KeyboardUp'"}},
        {"level not an object", 1, 1, [](json& j) { j = "SUN"; },
         {"pack 1 level 1", "object"}},
        {"pack without levels", 1, -1, [](json& j) { j.erase("levels"); },
         {"pack 1", "'levels'", "missing"}},
        {"levels not an array", 0, -1, [](json& j) { j["levels"] = 4; },
         {"pack 0", "'levels'", "array"}},
        {"fractional count", 1, -1, [](json& j) { j["completeCount"] = 1.5; },
         {"pack 1", "'completeCount'", "whole number"}},
        {"misspelt pack field", 0, -1, [](json& j) { j["complete"] = 0; },
         {"pack 0", "unknown field 'complete'"}},
    };
    for (const auto& f : faults) {
        // A new document for each case, so the edits do not add up and the single error reported
        // belongs to this one.
        json doc = Small();
        f.edit(f.level < 0 ? doc[f.pack] : doc[f.pack]["levels"][f.level]);
        const std::string path = Write(doc.dump(2));
        auto load = LoadCatalogue(path);
        EXPECT_FALSE(load.ok()) << f.what;
        // A failed load must hand over no packs, even when the fault is in pack 1 and pack 0 was
        // sound, so that a caller cannot start with half a catalogue.
        EXPECT_TRUE(load.packs.empty()) << f.what;
        // rfind with position 0 tries a match at the very start and nowhere else, so this asks
        // whether the error begins with the path.
        EXPECT_EQ(load.error.rfind(path + ": ", 0), 0u) << f.what << ": " << load.error;
        for (const auto& m : f.mentions)
            EXPECT_NE(load.error.find(m), std::string::npos)
                << f.what << ": \"" << load.error << "\" does not mention \"" << m << "\"";
    }
}

// The text about the answer is the one field a level can do without: the game shows an empty
// one rather than refusing to start. The checker still asks the designer for it.
TEST_F(LoadErrors, ALevelWithoutItsTextAboutTheAnswerLoadsWithAnEmptyOne) {
    json doc = Small();
    // Just one level loses its text. The level after it is checked as well, to show that the empty
    // string belongs to that level and is not spread over the pack.
    doc[1]["levels"][0].erase("afterAnswer");
    auto load = LoadCatalogue(Write(doc.dump(2)));
    ASSERT_TRUE(load.ok()) << load.error;
    EXPECT_EQ(load.packs[1].levels[0].afterAnswer, "");
    EXPECT_FALSE(load.packs[1].levels[1].afterAnswer.empty());
}

TEST_F(LoadErrors, TheTopLevelMustBeAnArrayOfPacks) {
    // An object, a string, and an array whose element is not a pack. ParseCatalogue takes the text
    // directly together with a name to show, so no file is written, and that name must lead the
    // error.
    for (const char* text : {"{}", "\"levels\"", "[3]"}) {
        auto load = ParseCatalogue(text, "memory.json");
        EXPECT_FALSE(load.ok()) << text;
        EXPECT_EQ(load.error.rfind("memory.json: ", 0), 0u) << load.error;
    }
}

// ---------------------------------------------------------------------------------------------
// The checker catches each broken level. Every case starts from the shipped catalogue, which is
// clean, breaks one level, and expects exactly the named rules reported, at that level only.

struct Breakage {
    const char* what;
    int pack, level;
    std::function<void(Levels&)> edit;
    // The exact set expected: a missing rule fails the case and so does an extra one. An empty set
    // means that the edit must be accepted, which pins a limit from its permitted side.
    std::set<std::string> rules;
};

// Sorts the problems by place. Those at the given level go into a set, so a rule reported twice
// there counts once; the rest, including those for a whole pack or the catalogue, are appended to
// *elsewhere, which the caller should pass in empty. It also expects each problem to carry some
// detail.
std::set<std::string> RulesAt(const std::vector<CatalogueProblem>& problems, int p, int l,
                              std::string* elsewhere) {
    std::set<std::string> rules;
    for (const auto& pr : problems) {
        if (pr.pack == p && pr.level == l) rules.insert(pr.rule);
        else *elsewhere += pr.Describe() + "\n";
        EXPECT_FALSE(pr.detail.empty()) << pr.rule;
    }
    return rules;
}

std::string Join(const std::set<std::string>& s) {
    std::string out;
    for (const auto& x : s) out += (out.empty() ? "" : ", ") + x;
    return out;
}

void ExpectBreakages(
    const std::vector<Breakage>& cases,
    const std::function<std::vector<CatalogueProblem>(const std::vector<Pack>&)>& check) {
    // The cases are meaningless unless the starting point is clean, since a problem already
    // present would be blamed on each edit in turn.
    ASSERT_TRUE(check(Shipped()).empty());
    for (const auto& c : cases) {
        auto packs = Shipped();
        // at() throws for the -1 that Find returns when an answer is gone, where operator[] would
        // index far outside the vector.
        Levels& lv = packs.at(c.pack).levels.at(c.level);
        c.edit(lv);
        std::string elsewhere;
        const auto rules = RulesAt(check(packs), c.pack, c.level, &elsewhere);
        EXPECT_EQ(rules, c.rules) << c.what << ": reported {" << Join(rules) << "}";
        EXPECT_TRUE(elsewhere.empty()) << c.what << ": also reported\n" << elsewhere;
    }
}

// Where the shipped levels used below stand, found by answer so that a reshuffle of the
// catalogue does not quietly point a case at another level.
std::pair<int, int> Find(const std::string& answer) {
    // The pair stays at -1, -1 when there is no match. The EXPECT below then names the answer but
    // does not stop the caller, who still gets the pair.
    std::pair<int, int> at{-1, -1};
    ForEachLevel(Shipped(), [&](int p, int l, const Levels& lv) {
        if (lv.trueAnswer == answer) at = {p, l};
    });
    EXPECT_GE(at.first, 0) << answer << " is not in the catalogue";
    return at;
}

// The last `letter` of the answer becomes `digit`, and so does the first key that spells it and
// that the delete-keys hint keeps, so that only the digit itself is at fault.
void Digit(Levels& lv, char letter, char digit) {
    // With letter S and digit 7, TELESCOPE becomes TELE7COPE; with G and 2, HOT DOG becomes HOT
    // DO2. Both would fit the board with the number spelt out, so the digit rule alone should be
    // reported.
    const size_t at = lv.trueAnswer.rfind(letter);
    ASSERT_NE(at, std::string::npos) << lv.trueAnswer;
    // A revealed letter at this position would no longer match the changed answer and would set
    // off the hint rule as well.
    ASSERT_EQ(lv.hintShowWords[at], '.') << lv.trueAnswer << ": the letter hint reveals it";
    lv.trueAnswer[at] = digit;
    const size_t up = lv.KeyboardUP.size();
    for (size_t i = 0; i < up + lv.KeyboardDOWN.size(); ++i) {
        char& key = i < up ? lv.KeyboardUP[i] : lv.KeyboardDOWN[i - up];
        const char mark = i < up ? lv.hintDeleteButtonsUP[i] : lv.hintDeleteButtonsDOWN[i - up];
        // The key must be one the delete hint leaves in place. Giving the digit to a key marked
        // '0' would let the hint remove a key the answer needs, which is a different rule.
        if (key == letter && mark != '0') {
            key = digit;
            return;
        }
    }
    FAIL() << lv.trueAnswer << ": no kept key spells " << letter;
}

// Keeps keys and their marks together while moving them about.
void Reorder(Levels& lv, const std::vector<size_t>& order) {
    // order must hold each old index once: order[k] is the old place of the key that moves to
    // place k. The rows keep their lengths, as both strings are cut again at the old length of the
    // upper row.
    const std::string keys = lv.KeyboardUP + lv.KeyboardDOWN;
    const std::string marks = lv.hintDeleteButtonsUP + lv.hintDeleteButtonsDOWN;
    std::string k, m;
    // The mark travels with its key. Left where it was, it would strike out whichever letter moved
    // in, and the delete-mark rules could be reported as well as the order of the keys.
    for (size_t i : order) k += keys[i], m += marks[i];
    const size_t up = lv.KeyboardUP.size();
    lv.KeyboardUP = k.substr(0, up);
    lv.KeyboardDOWN = k.substr(up);
    lv.hintDeleteButtonsUP = m.substr(0, up);
    lv.hintDeleteButtonsDOWN = m.substr(up);
}

// The answer's own keys first, in answer order, then the rest.
void LayOutAnswer(Levels& lv) {
    const std::string keys = lv.KeyboardUP + lv.KeyboardDOWN;
    // A key is used once. TELESCOPE has three E's, which must take three different keys, and the
    // break after each find stops one letter from claiming more than one.
    std::vector<bool> used(keys.size(), false);
    std::vector<size_t> order;
    for (char c : AnswerLetters(lv.trueAnswer))
        for (size_t i = 0; i < keys.size(); ++i)
            if (!used[i] && keys[i] == c) {
                used[i] = true;
                order.push_back(i);
                break;
            }
    // The keys that are left follow in their old order, which makes order a full permutation, as
    // Reorder needs.
    for (size_t i = 0; i < keys.size(); ++i)
        if (!used[i]) order.push_back(i);
    Reorder(lv, order);
}

// The first `n` letters of the answer laid out in order at the start, then a key that does not
// carry the run on, then the rest: a shorter giveaway than LayOutAnswer.
void LayOutPiece(Levels& lv, size_t n) {
    // n must be smaller than the number of letters, as letters[n] is read below. For TELESCOPE and
    // 3 the row starts T, E, L, then a key other than E, so the giveaway is exactly three letters
    // long.
    const std::string keys = lv.KeyboardUP + lv.KeyboardDOWN;
    const std::string letters = AnswerLetters(lv.trueAnswer);
    std::vector<bool> used(keys.size(), false);
    std::vector<size_t> order;
    for (size_t k = 0; k < n; ++k)
        for (size_t i = 0; i < keys.size(); ++i)
            if (!used[i] && keys[i] == letters[k]) {
                used[i] = true;
                order.push_back(i);
                break;
            }
    // Places the key that ends the run. Without it the leftover keys might happen to start with
    // the next letter, and the case would test a run of four instead of three.
    for (size_t i = 0; i < keys.size(); ++i)
        if (!used[i] && keys[i] != letters[n]) {
            used[i] = true;
            order.push_back(i);
            break;
        }
    for (size_t i = 0; i < keys.size(); ++i)
        if (!used[i]) order.push_back(i);
    Reorder(lv, order);
}

// The index runs over both rows, upper first, and the change of row is decided by the number of
// upper keys in Mark as well as in Key, so that i means the same button in both. They return
// references so that the edits can write through them.
char& Mark(Levels& lv, size_t i) {
    return i < lv.KeyboardUP.size() ? lv.hintDeleteButtonsUP[i]
                                    : lv.hintDeleteButtonsDOWN[i - lv.KeyboardUP.size()];
}
char& Key(Levels& lv, size_t i) {
    return i < lv.KeyboardUP.size() ? lv.KeyboardUP[i] : lv.KeyboardDOWN[i - lv.KeyboardUP.size()];
}

// Marks for deletion a kept key the answer cannot spare (needed) or can (spare).
void MarkKept(Levels& lv, bool needed) {
    // Marks one key per call, so a case that wants several calls it in a loop. The counts are
    // taken afresh each time, with earlier marks included.
    const std::string letters = AnswerLetters(lv.trueAnswer);
    const size_t n = lv.KeyboardUP.size() + lv.KeyboardDOWN.size();
    for (size_t i = 0; i < n; ++i) {
        if (Mark(lv, i) == '0') continue;
        const char c = Key(lv, i);
        int kept = 0;
        // Counts the keys with this letter that the hint still leaves, the one at i among them.
        for (size_t j = 0; j < n; ++j) kept += Mark(lv, j) != '0' && Key(lv, j) == c;
        const int need = static_cast<int>(std::count(letters.begin(), letters.end(), c));
        // A key is needed when the kept copies just cover the answer: with two O keys kept for HOT
        // DOG, marking one leaves a letter without a key. It is spare when more copies are kept
        // than the answer uses; for a letter not in the answer need is 0, so one kept copy is
        // enough.
        if (needed ? kept == need && need > 0 : kept > need) {
            Mark(lv, i) = '0';
            return;
        }
    }
    ADD_FAILURE() << "no key to mark in " << lv.trueAnswer;
}

TEST(CheckCatalogue, ReportsEachBrokenLevelByRule) {
    const auto [sp, sl] = Find("SUN");
    const auto [hp, hl] = Find("HOT DOG");
    const auto [ep, el] = Find("ELEPHANT IN THE ROOM");
    // Each edit breaks one rule and keeps the rest satisfied. The 21st key brings a mark with it,
    // and the double space lengthens the hint too. ELEPHANT IN THE ROOM already fills 20 slots, so
    // one S makes 21. The empty answer appears twice: with its hint cleared it breaks the spacing
    // rule alone, and with the hint left in place it also has a hint that is too long.
    const std::vector<Breakage> cases = {
        {"upper marks short", sp, sl, [](Levels& l) { l.hintDeleteButtonsUP.pop_back(); },
         {"marks-up-length"}},
        {"upper marks long", hp, hl, [](Levels& l) { l.hintDeleteButtonsUP += "1"; },
         {"marks-up-length"}},
        {"lower marks long", sp, sl, [](Levels& l) { l.hintDeleteButtonsDOWN += "1"; },
         {"marks-down-length"}},
        {"lower marks empty", ep, el, [](Levels& l) { l.hintDeleteButtonsDOWN.clear(); },
         {"marks-down-length"}},
        {"21 keys", hp, hl,
         [](Levels& l) { l.KeyboardDOWN += "E"; l.hintDeleteButtonsDOWN += "1"; },
         {"too-many-keys"}},
        {"lower-case key", sp, sl, [](Levels& l) { l.KeyboardUP[3] = 'a'; }, {"keyboard-alphabet"}},
        {"digit with no key", ep, el, [](Levels& l) { l.KeyboardDOWN[9] = '9'; },
         {"keyboard-alphabet"}},
        {"blank key", hp, hl, [](Levels& l) { l.KeyboardUP[0] = ' '; }, {"keyboard-alphabet"}},
        {"lower-case answer", sp, sl, [](Levels& l) { l.trueAnswer = "SuN"; }, {"answer-alphabet"}},
        {"digit 9 in answer", sp, sl, [](Levels& l) { l.trueAnswer = "S9N"; }, {"answer-alphabet"}},
        {"accented answer", hp, hl, [](Levels& l) { l.trueAnswer = "H\xC3\x96T DOG"; },
         {"answer-alphabet"}},
        {"punctuation", hp, hl, [](Levels& l) { l.trueAnswer = "HOT-DOG"; }, {"answer-alphabet"}},
        {"leading space", hp, hl, [](Levels& l) { l.trueAnswer = " HOTDOG"; },
         {"answer-spacing"}},
        {"trailing space", hp, hl, [](Levels& l) { l.trueAnswer = "HOTDOG "; },
         {"answer-spacing"}},
        {"double space", hp, hl, [](Levels& l) { l.trueAnswer = "HOT  DOG"; l.hintShowWords += "."; },
         {"answer-spacing"}},
        {"empty answer", sp, sl, [](Levels& l) { l.trueAnswer.clear(); l.hintShowWords.clear(); },
         {"answer-spacing"}},
        {"21 slots", ep, el, [](Levels& l) { l.trueAnswer += "S"; }, {"answer-too-long"}},
        {"hint past the answer", sp, sl, [](Levels& l) { l.hintShowWords += "."; },
         {"hint-too-long"}},
        {"hint on an empty answer", sp, sl, [](Levels& l) { l.trueAnswer.clear(); },
         {"answer-spacing", "hint-too-long"}},
    };
    // Wrapped in a lambda because CheckCatalogue is also called with limits, so its bare name
    // would not serve as a function of one argument.
    ExpectBreakages(cases, [](const std::vector<Pack>& p) { return CheckCatalogue(p); });
}

TEST(CheckCatalogue, HonoursTheLimitsItIsGiven) {
    const auto packs = Shipped();
    // The limits are the buttons in the two rows and then the answer slots. These are the shipped
    // board's values, and passing them must give the same clean result as leaving them out.
    EXPECT_TRUE(CheckCatalogue(packs, {10, 10, 20}).empty());
    // Fewer keys in the scene: every level has more keys than buttons.
    int tooMany = 0;
    for (const auto& pr : CheckCatalogue(packs, {10, 9, 20})) tooMany += pr.rule == "too-many-keys";
    // With 19 buttons for 20 keys each of the 16 x 4 = 64 levels is over the limit by one.
    EXPECT_EQ(tooMany, 64);
    // Fewer slots: exactly the answers longer than that are reported.
    int longer = 0;
    ForEachLevel(packs, [&](int, int, const Levels& lv) { longer += lv.trueAnswer.size() > 12; });
    int reported = 0;
    for (const auto& pr : CheckCatalogue(packs, {10, 10, 12})) reported += pr.rule == "answer-too-long";
    // Without this, a catalogue with no answer above 12 characters would let the comparison below
    // pass as 0 equal to 0. Spaces count towards the length here, because they take up slots.
    EXPECT_GT(longer, 0);
    EXPECT_EQ(reported, longer);
}

TEST(CheckCatalogueContent, ReportsEachWeakLevelByRule) {
    const auto [sp, sl] = Find("SUN");
    const auto [hp, hl] = Find("HOT DOG");
    const auto [tp, tl] = Find("TELESCOPE");
    const auto [ep, el] = Find("ELEPHANT IN THE ROOM");
    const auto [cp, cl] = Find("CROCODILE TEARS");
    // Several cases sit right at a limit. "TELE....." shows four letters where a single word may
    // show three, and "ELEPHA" shows six where a long phrase may show five. NaN has a case of its
    // own because its comparisons are false, so a plain range test could let it through. The fact
    // of 111 characters also starts in lower case, yet just the length rule is expected: the form
    // is not reported on top of it.
    const std::vector<Breakage> cases = {
        {"key moved to the lower row", tp, tl,
         [](Levels& l) {
             // The key and its mark move together, leaving rows of 9 and 11. The total is still 20
             // and the marks still match, so how the rows are filled is all that has changed.
             l.KeyboardDOWN.insert(0, 1, l.KeyboardUP.back());
             l.KeyboardUP.pop_back();
             l.hintDeleteButtonsDOWN.insert(0, 1, l.hintDeleteButtonsUP.back());
             l.hintDeleteButtonsUP.pop_back();
         },
         {"row-fill"}},
        {"answer letter missing", tp, tl,
         [](Levels& l) { std::replace(l.KeyboardUP.begin(), l.KeyboardUP.end(), 'T', 'Q');
                         std::replace(l.KeyboardDOWN.begin(), l.KeyboardDOWN.end(), 'T', 'Q'); },
         {"answer-not-on-keys"}},
        {"one of a repeated letter missing", cp, cl,
         [](Levels& l) {
             // CROCODILE needs two C keys: leave one, whatever decoy Cs the deal added.
             const std::string keys = l.KeyboardUP + l.KeyboardDOWN;
             int left = static_cast<int>(std::count(keys.begin(), keys.end(), 'C'));
             for (size_t i = 0; i < keys.size() && left > 1; ++i)
                 if (Key(l, i) == 'C') Key(l, i) = 'Q', --left;
         },
         {"answer-not-on-keys"}},
        {"keys in answer order", tp, tl, LayOutAnswer, {"keys-in-answer-order"}},
        {"short answer in order", sp, sl, LayOutAnswer, {"keys-in-answer-order"}},
        {"three letters in order", tp, tl, [](Levels& l) { LayOutPiece(l, 3); },
         {"keys-in-answer-order"}},
        {"odd delete mark", hp, hl,
         [](Levels& l) { *std::find(l.hintDeleteButtonsUP.begin(), l.hintDeleteButtonsUP.end(), '1') = 'x'; },
         {"delete-marks"}},
        {"delete mark on a needed key", hp, hl, [](Levels& l) { MarkKept(l, true); },
         {"delete-marks-needed-key"}},
        {"delete mark on a needed repeat", cp, cl, [](Levels& l) { MarkKept(l, true); },
         {"delete-marks-needed-key"}},
        {"no delete marks", tp, tl,
         [](Levels& l) { l.hintDeleteButtonsUP.assign(10, '1'); l.hintDeleteButtonsDOWN.assign(10, '1'); },
         {"delete-marks-few"}},
        {"only half the decoys marked", tp, tl,
         [](Levels& l) {
             // TELESCOPE leaves 11 decoys; 5 marked is not most of them.
             l.hintDeleteButtonsUP.assign(10, '1');
             l.hintDeleteButtonsDOWN.assign(10, '1');
             // Each call marks one more spare key, and 5 x 2 = 10 is not above 11. The next case
             // marks six, 12 against 11, and must be accepted; the pair pins the limit from both
             // sides.
             for (int i = 0; i < 5; ++i) MarkKept(l, false);
         },
         {"delete-marks-few"}},
        {"six of eleven decoys marked", tp, tl,
         [](Levels& l) {
             l.hintDeleteButtonsUP.assign(10, '1');
             l.hintDeleteButtonsDOWN.assign(10, '1');
             for (int i = 0; i < 6; ++i) MarkKept(l, false);
         },
         {}},
        {"delete mark on a long answer", ep, el, [](Levels& l) { MarkKept(l, false); },
         {"delete-marks-long-answer"}},
        {"hint short", hp, hl, [](Levels& l) { l.hintShowWords.pop_back(); }, {"hint-length"}},
        {"hint wrong letter", tp, tl,
         [](Levels& l) { auto i = l.hintShowWords.find_first_not_of('.');
                         // Replaces the first revealed letter by one that cannot be right. Z is
                         // used if that letter is already Q, so that the edit always changes
                         // something.
                         l.hintShowWords[i] = l.hintShowWords[i] == 'Q' ? 'Z' : 'Q'; },
         {"hint-wrong-letter"}},
        {"hint on the space", hp, hl,
         [](Levels& l) { l.hintShowWords = "H..XD.."; }, {"hint-on-space"}},
        {"hint shows nothing", tp, tl, [](Levels& l) { l.hintShowWords.assign(9, '.'); },
         {"hint-count"}},
        {"hint shows one", sp, sl, [](Levels& l) { l.hintShowWords = "S.."; }, {"hint-count"}},
        {"hint gives a word away", tp, tl, [](Levels& l) { l.hintShowWords = "TELE....."; },
         {"hint-count"}},
        {"hint shows six of a long phrase", ep, el,
         [](Levels& l) { l.hintShowWords = "ELEPHA.............."; }, {"hint-count"}},
        {"hint shows the whole answer", sp, sl, [](Levels& l) { l.hintShowWords = "SUN"; },
         {"hint-count"}},
        {"picture of another level", sp, sl, [](Levels& l) { l.picture.name = "pictures/p0_1"; },
         {"picture-name"}},
        {"picture off screen", tp, tl, [](Levels& l) { l.X = 1000; }, {"picture-offset"}},
        {"picture not a number", tp, tl, [](Levels& l) { l.X = std::nanf(""); },
         {"picture-offset"}},
        {"level already complete", hp, hl, [](Levels& l) { l.levelComplete = true; },
         {"initial-state"}},
        {"hint already used", sp, sl, [](Levels& l) { l.hintShowAnswerLevel = true; },
         {"initial-state"}},
        {"no fact", tp, tl, [](Levels& l) { l.afterAnswer.clear(); }, {"after-answer-length"}},
        {"fact too long", tp, tl, [](Levels& l) { l.afterAnswer = std::string(110, 'a') + "."; },
         {"after-answer-length"}},
        {"fact without a stop", hp, hl, [](Levels& l) { l.afterAnswer.pop_back(); },
         {"after-answer-form"}},
        {"fact in lower case", hp, hl, [](Levels& l) { l.afterAnswer[0] = 'x'; },
         {"after-answer-form"}},
        {"a seven where the word fits", tp, tl, [](Levels& l) { Digit(l, 'S', '7'); },
         {"digit-where-words-fit"}},
        {"a two where the word fits", hp, hl, [](Levels& l) { Digit(l, 'G', '2'); },
         {"digit-where-words-fit"}},
    };
    ExpectBreakages(cases, [](const std::vector<Pack>& p) { return CheckCatalogueContent(p); });
}

// The one digit that stays, in IT TAKES 2 TO TANGO, stays because TWO would take 21 slots: on a
// board with room for it the same answer is reported, and nothing else is.
TEST(CheckCatalogueContent, ADigitIsReportedOnceTheBoardHasRoomForItsWord) {
    const auto [p, l] = Find("IT TAKES 2 TO TANGO");
    // The answer takes 21 characters with TWO written out, so 20 slots are one too few, 21 hold it
    // exactly and 22 have one over. The three values check that the comparison switches at exactly
    // the right place.
    for (int slots : {20, 21, 22}) {
        std::string elsewhere;
        const auto rules = RulesAt(CheckCatalogueContent(Shipped(), {10, 10, slots}), p, l, &elsewhere);
        EXPECT_EQ(rules.count("digit-where-words-fit"), slots >= 21 ? 1u : 0u) << slots << " slots";
        // The total equals the count of this one rule, 0 or 1, which holds only when no other rule
        // was reported for the level.
        EXPECT_EQ(rules.size(), rules.count("digit-where-words-fit")) << Join(rules);
        EXPECT_TRUE(elsewhere.empty()) << slots << " slots: also reported\n" << elsewhere;
    }
}

TEST(CheckCatalogueContent, ReportsCatalogueShapeAndRepeats) {
    {
        auto packs = Shipped();
        // The last pack is removed because taking one from the middle would shift the packs after
        // it, and their picture names would no longer match their positions. The problem concerns
        // the whole catalogue, hence pack -1.
        packs.pop_back();
        auto problems = CheckCatalogueContent(packs);
        ASSERT_EQ(problems.size(), 1u) << Describe(problems);
        EXPECT_EQ(problems[0].rule, "pack-count");
        EXPECT_EQ(problems[0].pack, -1);
    }
    {
        auto packs = Shipped();
        // A problem that belongs to a pack as a whole carries the pack's number and level -1.
        packs[5].levels.pop_back();
        auto problems = CheckCatalogueContent(packs);
        ASSERT_EQ(problems.size(), 1u) << Describe(problems);
        EXPECT_EQ(problems[0].rule, "level-count");
        EXPECT_EQ(problems[0].pack, 5);
        EXPECT_EQ(problems[0].level, -1);
    }
    {
        auto packs = Shipped();
        packs[9].completeCount = 3;
        auto problems = CheckCatalogueContent(packs);
        ASSERT_EQ(problems.size(), 1u) << Describe(problems);
        EXPECT_EQ(problems[0].rule, "initial-state");
        EXPECT_EQ(problems[0].pack, 9);
    }
    {
        // The same puzzle twice: only the second copy is reported, and it names the first.
        auto packs = Shipped();
        packs[7].levels[2] = packs[2].levels[1];
        // Picture names follow the position, pack 7 level 2 here. The copied name would be
        // reported as well, and this case is about the repeated answer alone.
        packs[7].levels[2].picture.name = "pictures/p7_2";
        auto problems = CheckCatalogueContent(packs);
        ASSERT_EQ(problems.size(), 1u) << Describe(problems);
        EXPECT_EQ(problems[0].rule, "answer-duplicate");
        EXPECT_EQ(problems[0].pack, 7);
        EXPECT_EQ(problems[0].level, 2);
        EXPECT_NE(problems[0].detail.find("pack 2 level 1"), std::string::npos) << problems[0].detail;
    }
}

TEST(CheckCatalogue, ProblemsDescribeWhereTheyAre) {
    // The three cases show the three forms: a level, a pack when level is -1, and the catalogue
    // when both are. The extra parentheses are needed because the preprocessor would otherwise
    // split the macro's arguments at the commas inside the braces.
    EXPECT_EQ((CatalogueProblem{3, 1, "answer-alphabet", "char 2"}).Describe(),
              "pack 3 level 1: answer-alphabet: char 2");
    EXPECT_EQ((CatalogueProblem{3, -1, "level-count", "3 levels"}).Describe(),
              "pack 3: level-count: 3 levels");
    EXPECT_EQ((CatalogueProblem{-1, -1, "pack-count", "15 packs"}).Describe(),
              "catalogue: pack-count: 15 packs");
}

// Like Breakage, but the edit works on the JSON of the level, where the recipe can be given a
// wrong type or lose a field altogether.
struct RecipeBreakage {
    const char* what;
    std::string answer;                   // the level to break
    std::function<void(json&)> edit;      // on the level object
    std::set<std::string> rules;
};

TEST(CheckPictureRecipes, ReportsEachBrokenRecipeByRule) {
    const json doc = ReadDocument();
    ASSERT_TRUE(CheckPictureRecipes(doc).empty());
    // Builds a recipe entry from its centre and size, both as fractions of the frame. Its place in
    // the list matters to the eyes cases: appended, it is drawn over what comes before it, while
    // inserted at the front it is a backdrop and covers nothing.
    auto emoji = [](double x, double y, double size) {
        return json{{"emoji", "🎩"}, {"x", x}, {"y", y}, {"size", size}};
    };
    // SUN is one emoji at the centre, so its limits can be worked out by hand. At x 0.2 and size
    // 0.6 its left edge is 0.2 - 0.3 = -0.1, outside. At size 0.8 it reaches 0.4 from the centre
    // when upright, about 0.57 when turned by 45 degrees, which leaves the frame, and about 0.43
    // at -5 degrees, which does not.
    const std::vector<RecipeBreakage> cases = {
        {"no recipe", "SUN", [](json& l) { l.erase("composition"); }, {"composition-count"}},
        {"empty recipe", "HOT DOG", [](json& l) { l["composition"] = json::array(); },
         {"composition-count"}},
        {"five emoji", "HOT DOG",
         [&](json& l) { l["composition"].push_back(emoji(0.1, 0.1, 0.1));
                        l["composition"].push_back(emoji(0.9, 0.9, 0.1)); },
         {"composition-count"}},
        {"recipe not an array", "SUN", [](json& l) { l["composition"] = "☀️"; },
         {"composition-count"}},
        {"x past the frame", "SUN", [](json& l) { l["composition"][0]["x"] = 1.2; },
         {"composition-field"}},
        {"negative y", "SUN", [](json& l) { l["composition"][0]["y"] = -0.1; },
         {"composition-field"}},
        {"tiny emoji", "HOT DOG", [](json& l) { l["composition"][1]["size"] = 0.05; },
         {"composition-field"}},
        {"huge emoji", "SUN", [](json& l) { l["composition"][0]["size"] = 1.5; },
         {"composition-field"}},
        {"no emoji", "SUN", [](json& l) { l["composition"][0]["emoji"] = ""; },
         {"composition-field"}},
        {"emoji as number", "SUN", [](json& l) { l["composition"][0]["emoji"] = 7; },
         {"composition-field"}},
        {"size missing", "SUN", [](json& l) { l["composition"][0].erase("size"); },
         {"composition-field"}},
        {"rotation as text", "SUN", [](json& l) { l["composition"][0]["rotation"] = "90"; },
         {"composition-field"}},
        {"misspelt key", "SUN", [](json& l) { l["composition"][0]["scale"] = 1; },
         {"composition-field"}},
        {"hanging off the edge", "SUN",
         [](json& l) { l["composition"][0]["x"] = 0.2; l["composition"][0]["size"] = 0.6; },
         {"composition-outside"}},
        {"turned until its corners leave the frame", "SUN",
         [](json& l) { l["composition"][0]["size"] = 0.8; l["composition"][0]["rotation"] = 45; },
         {"composition-outside"}},
        {"the same size upright", "SUN", [](json& l) { l["composition"][0]["size"] = 0.8; }, {}},
        {"turned a little", "SUN",
         [](json& l) { l["composition"][0]["size"] = 0.8; l["composition"][0]["rotation"] = -5; },
         {}},
        {"a speck on a phone", "HOT DOG", [](json& l) { l["composition"][1]["size"] = 0.15; },
         {"composition-too-small"}},
        {"just big enough to read", "HOT DOG",
         [](json& l) { l["composition"][1]["size"] = kMinEmojiSize; }, {}},
        {"the answer's digit left out of the picture", "IT TAKES 2 TO TANGO",
         [](json& l) { l["composition"].erase(0); }, {"digit-not-pictured"}},
        {"another digit in the picture", "IT TAKES 2 TO TANGO",
         [](json& l) { l["composition"][0]["emoji"] = "7️⃣"; }, {"digit-not-pictured"}},
        {"eyes left out", "HOT DOG", [](json& l) { l.erase("eyes"); }, {"eyes-explicit"}},
        {"eyes as text", "HOT DOG", [](json& l) { l["eyes"] = "no"; }, {"eyes-explicit"}},
        {"eyes object off centre", "PET ROCK", [](json& l) { l["composition"][0]["x"] = 0.42; },
         {"eyes-placement"}},
        {"eyes object too small", "PET ROCK",
         [](json& l) { l["composition"][0]["size"] = 0.5; }, {"eyes-placement"}},
        {"eyes on a scene with nothing central", "HOT DOG", [](json& l) { l["eyes"] = true; },
         {"eyes-placement"}},
        {"something drawn over the eyes", "PET ROCK",
         [&](json& l) { l["composition"].push_back(emoji(0.5, 0.62, 0.2)); }, {"eyes-covered"}},
        {"something drawn beside the eyes", "PET ROCK",
         [&](json& l) { l["composition"].push_back(emoji(0.72, 0.5, 0.2)); }, {"eyes-covered"}},
        {"something drawn clear of the eyes", "PET ROCK",
         [&](json& l) { l["composition"].push_back(emoji(0.8, 0.5, 0.2)); }, {}},
        {"a backdrop under the eyes' object", "PET ROCK",
         [&](json& l) { l["composition"].insert(l["composition"].begin(), emoji(0.5, 0.5, 1.0)); },
         {}},
    };
    for (const auto& c : cases) {
        json broken = doc;
        int bp = -1, bl = -1;
        // Finds the level by its answer in this case's own copy, so that reordering the catalogue
        // does not matter. The ASSERT after the loops keeps a -1 from being used as an index.
        for (size_t p = 0; p < broken.size(); ++p)
            for (size_t l = 0; l < broken[p]["levels"].size(); ++l)
                if (broken[p]["levels"][l]["trueAnswer"] == c.answer) bp = p, bl = l;
        ASSERT_GE(bp, 0) << c.answer;
        c.edit(broken[bp]["levels"][bl]);
        std::string elsewhere;
        const auto rules = RulesAt(CheckPictureRecipes(broken), bp, bl, &elsewhere);
        EXPECT_EQ(rules, c.rules) << c.what << ": reported {" << Join(rules) << "}";
        EXPECT_TRUE(elsewhere.empty()) << c.what << ": also reported\n" << elsewhere;
    }
}

// A cover is a part of the frame that something else is drawn over: an emoji whose square
// reaches into it (beyond the emoji art's own small margin) is reported, one beside it is not.
TEST(CheckPictureRecipes, ReportsEmojiUnderACover) {
    const json doc = ReadDocument();
    struct Case {
        const char* what;
        FrameCover cover;
        bool reported;   // for SUN, one emoji of size 0.7 at the centre: 0.15 to 0.85
    };
    // The bubble from 0.7 to 1.0 and 0 to 0.3 shares the square from 0.7 to 0.85 and 0.15 to 0.3
    // with the sun. The one that starts at 0.88 is past the edge at 0.85, and the one at 0.84
    // overlaps by 0.01, which the margin allows.
    const std::vector<Case> cases = {
        {"over the top right of the sun", {"a bubble", 0.7, 0.0, 1.0, 0.3}, true},
        {"across the middle", {"a banner", 0.0, 0.45, 1.0, 0.55}, true},
        {"in the corner beside it", {"a bubble", 0.88, 0.0, 1.0, 0.12}, false},
        {"off the frame altogether", {"a bubble", 1.05, 0.2, 1.35, 0.5}, false},
        {"just inside the art's margin", {"a bubble", 0.84, 0.4, 1.0, 0.6}, false},
    };
    const auto [p, l] = Find("SUN");
    for (const auto& c : cases) {
        std::string elsewhere;   // other levels may reach under the larger covers too
        const auto problems = CheckPictureRecipes(doc, {c.cover});
        const auto rules = RulesAt(problems, p, l, &elsewhere);
        EXPECT_EQ(rules.count("composition-covered"), c.reported ? 1u : 0u) << c.what;
        // For the covers that must not be reported, the check above is all there is to prove. For
        // the others SUN must have no second problem, and the detail must name the cover, so that
        // a designer knows what is in the way.
        if (!c.reported) continue;
        EXPECT_EQ(rules.size(), 1u) << c.what << ": " << Join(rules);
        for (const auto& pr : problems) {
            if (pr.pack == p && pr.level == l) {
                EXPECT_NE(pr.detail.find(c.cover.what), std::string::npos) << pr.detail;
            }
        }
    }
}

TEST(CheckPictureRecipes, CountsTheLevelsWithEyes) {
    const json doc = ReadDocument();
    std::vector<json*> with, without;
    // The pointers gathered below point into this copy. They stay valid because the test changes
    // values inside the level objects and never adds or removes a level.
    json changed = doc;
    for (auto& pack : changed)
        for (auto& level : pack["levels"]) {
            // Only single-emoji pictures centred at full size can take eyes without other faults.
            const auto& c = level["composition"];
            // The size test comes first, so that c[0] is read only when there is an entry. Eyes
            // put on any other picture would bring placement problems too, and the test wants the
            // count to be the sole problem.
            const bool centred = c.size() == 1 && c[0]["x"] == 0.5 && c[0]["y"] == 0.5 &&
                                 c[0]["size"].get<double>() >= 0.55;
            if (level["eyes"].get<bool>()) with.push_back(&level);
            else if (centred) without.push_back(&level);
        }
    ASSERT_GE(without.size(), 3u);
    const int base = static_cast<int>(with.size());
    ASSERT_GE(base, 14);
    ASSERT_LE(base, 18);

    // Eyes added to centred pictures until the count goes one past the top.
    for (int i = 0; base + i <= 18; ++i) {
        ASSERT_LT(static_cast<size_t>(i), without.size());
        (*without[i])["eyes"] = true;
    }
    auto problems = CheckPictureRecipes(changed);
    ASSERT_EQ(problems.size(), 1u) << Describe(problems);
    EXPECT_EQ(problems[0].rule, "eyes-count");
    EXPECT_EQ(problems[0].pack, -1);

    // Eyes taken away until one short of the bottom.
    json fewer = doc;
    int left = base;
    for (auto& pack : fewer)
        for (auto& level : pack["levels"])
            if (level["eyes"].get<bool>() && left >= 14) level["eyes"] = false, --left;
    problems = CheckPictureRecipes(fewer);
    ASSERT_EQ(problems.size(), 1u) << Describe(problems);
    EXPECT_EQ(problems[0].rule, "eyes-count");
}

}  // namespace
