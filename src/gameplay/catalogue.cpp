// The level catalogue: reading assets/catalogue/levels.json, and the checks of its levels (the
// rules the game cannot run without, and those of a well-made puzzle).
//
// Index of this file:
// [SECTION] Helpers for messages and letters
// [SECTION] The checks of one level
// [SECTION] Reading the catalogue
// [SECTION] The checks of the whole catalogue
// [SECTION] The checks of the picture recipes
#include "gameplay/catalogue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "core/whole_file.h"

// [SECTION] Helpers for messages and letters
namespace {

using nlohmann::json;

// Keys a level object may carry besides the record's own fields. "composition" is the picture
// recipe for the art pipeline; the game has no use for it but the file keeps it beside the
// puzzle so that a designer edits both in one place.
const std::set<std::string> kLevelKeys = {
    "picture",       "eyes",          "X",
    "KeyboardUP",    "KeyboardDOWN",  "trueAnswer",
    "hintDeleteButtonsUP", "hintDeleteButtonsDOWN", "hintShowWords",
    "hintShowWordsLevel",  "hintDeleteButtonsLevel", "hintShowAnswerLevel",
    "afterAnswer",   "levelComplete", "composition",
};
const std::set<std::string> kPackKeys = {"levels", "completeCount"};
const std::set<std::string> kRecipeKeys = {"emoji", "x", "y", "size", "rotation"};

// nlohmann prefixes its messages with "[json.exception.type_error.302] "; the designer does not
// need the library's error number.
std::string Plain(const std::exception& e) {
    std::string s = e.what();
    if (!s.empty() && s.front() == '[') {
        auto close = s.find("] ");
        if (close != std::string::npos) s.erase(0, close + 2);
    }
    return s;
}

std::string Where(int pack, int level) {
    std::string s = "pack " + std::to_string(pack);
    if (level >= 0) s += " level " + std::to_string(level);
    return s;
}

std::string UnknownKey(const json& obj, const std::set<std::string>& known) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!known.count(it.key())) return it.key();
    return {};
}

bool InAlphabet(char c) { return kAnswerAlphabet.find(c) != std::string_view::npos; }

std::string Quote(char c) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
        std::ostringstream s;
        s << "byte 0x" << std::hex << (static_cast<unsigned>(c) & 0xff);
        return s.str();
    }
    return std::string("'") + c + "'";
}

std::map<char, int> Count(const std::string& s) {
    std::map<char, int> m;
    for (char c : s) ++m[c];
    return m;
}

// The first letter that `have` holds fewer times than `need`, as a message; empty if none.
std::string Shortfall(const std::string& need, const std::string& have) {
    auto h = Count(have);
    for (auto [c, n] : Count(need))
        if (h[c] < n)
            return "the answer needs " + std::to_string(n) + " x " + Quote(c) + ", the keys hold " +
                   std::to_string(h[c]);
    return {};
}

// The answer with each digit the keys offer written as its word: "7TH HEAVEN" is "SEVENTH HEAVEN".
std::string DigitsInWords(const std::string& answer) {
    std::string s;
    for (char c : answer) {
        if (c == '2') s += "TWO";
        else if (c == '7') s += "SEVEN";
        else s += c;
    }
    return s;
}

size_t CodePoints(const std::string& s) {
    return std::count_if(s.begin(), s.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
}

class Report {
public:
    explicit Report(std::vector<CatalogueProblem>& out) : out_(out) {}
    void operator()(int pack, int level, const char* rule, std::string detail) {
        out_.push_back({pack, level, rule, std::move(detail)});
    }

private:
    std::vector<CatalogueProblem>& out_;
};

// [SECTION] The checks of one level
void CheckLevel(const Levels& lv, int p, int l, const CatalogueLimits& limits, Report& report) {
    const std::string& a = lv.trueAnswer;

    if (lv.hintDeleteButtonsUP.size() != lv.KeyboardUP.size())
        report(p, l, "marks-up-length",
               "hintDeleteButtonsUP has " + std::to_string(lv.hintDeleteButtonsUP.size()) +
                   " marks for " + std::to_string(lv.KeyboardUP.size()) + " upper keys");
    if (lv.hintDeleteButtonsDOWN.size() != lv.KeyboardDOWN.size())
        report(p, l, "marks-down-length",
               "hintDeleteButtonsDOWN has " + std::to_string(lv.hintDeleteButtonsDOWN.size()) +
                   " marks for " + std::to_string(lv.KeyboardDOWN.size()) + " lower keys");

    const std::string keys = lv.KeyboardUP + lv.KeyboardDOWN;
    if (static_cast<int>(keys.size()) > limits.Keys())
        report(p, l, "too-many-keys",
               std::to_string(keys.size()) + " keys but the scene has " +
                   std::to_string(limits.Keys()));
    for (size_t i = 0; i < keys.size(); ++i)
        if (!InAlphabet(keys[i])) {
            report(p, l, "keyboard-alphabet",
                   "key " + std::to_string(i) + " is " + Quote(keys[i]) + ", which has no key");
            break;
        }

    if (a.empty()) {
        report(p, l, "answer-spacing", "the answer is empty");
    } else if (a.front() == ' ' || a.back() == ' ') {
        report(p, l, "answer-spacing", "the answer starts or ends with a space");
    } else if (a.find("  ") != std::string::npos) {
        report(p, l, "answer-spacing", "the answer has two spaces in a row");
    }
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != ' ' && !InAlphabet(a[i])) {
            report(p, l, "answer-alphabet",
                   "answer char " + std::to_string(i) + " is " + Quote(a[i]) +
                       "; only A-Z, 2, 7 and single spaces can be spelled");
            break;
        }
    if (static_cast<int>(a.size()) > limits.answerSlots)
        report(p, l, "answer-too-long",
               "the answer takes " + std::to_string(a.size()) + " slots of " +
                   std::to_string(limits.answerSlots));
    if (lv.hintShowWords.size() > a.size())
        report(p, l, "hint-too-long",
               "hintShowWords has " + std::to_string(lv.hintShowWords.size()) +
                   " marks for an answer of " + std::to_string(a.size()));
}

void CheckLevelContent(const Levels& lv, int p, int l, const CatalogueLimits& limits,
                       Report& report) {
    const std::string& a = lv.trueAnswer;
    const std::string letters = AnswerLetters(a);
    const std::string keys = lv.KeyboardUP + lv.KeyboardDOWN;

    const std::string picture = "pictures/p" + std::to_string(p) + "_" + std::to_string(l);
    if (lv.picture.name != picture)
        report(p, l, "picture-name", "picture is \"" + lv.picture.name + "\", expected \"" +
                                         picture + "\"");
    if (!std::isfinite(lv.X) || std::fabs(lv.X) > 360)
        report(p, l, "picture-offset", "X = " + std::to_string(lv.X) + " leaves the screen");

    if (static_cast<int>(lv.KeyboardUP.size()) != limits.keysUp ||
        static_cast<int>(lv.KeyboardDOWN.size()) != limits.keysDown)
        report(p, l, "row-fill",
               "rows hold " + std::to_string(lv.KeyboardUP.size()) + " + " +
                   std::to_string(lv.KeyboardDOWN.size()) + " keys; the scene shows " +
                   std::to_string(limits.keysUp) + " + " + std::to_string(limits.keysDown));

    if (auto s = Shortfall(letters, keys); !s.empty()) report(p, l, "answer-not-on-keys", s);

    // Players spell numbers out (TWO, SEVEN, SEVENTH) even where the picture shows the digit,
    // so a digit stays only in an answer whose words would not fit the board.
    if (const std::string words = DigitsInWords(a); words != a &&
        static_cast<int>(words.size()) <= limits.answerSlots &&
        static_cast<int>(AnswerLetters(words).size()) <= limits.Keys())
        report(p, l, "digit-where-words-fit",
               "\"" + words + "\" fits the board; players type the number in words");

    // A deal that leaves part of the answer readable along the keys gives the puzzle away.
    const size_t run = std::min<size_t>(3, letters.size());
    for (size_t i = 0; run > 0 && i + run <= letters.size(); ++i) {
        const std::string piece = letters.substr(i, run);
        if (keys.find(piece) != std::string::npos) {
            report(p, l, "keys-in-answer-order",
                   "\"" + piece + "\" of the answer sits on the keys in order");
            break;
        }
    }

    const std::string marks = lv.hintDeleteButtonsUP + lv.hintDeleteButtonsDOWN;
    if (marks.size() == keys.size()) {
        std::string kept;
        int removed = 0;
        bool odd = false;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (marks[i] == '0') ++removed;
            else kept += keys[i];
            if (marks[i] != '0' && marks[i] != '1') odd = true;
        }
        if (odd) report(p, l, "delete-marks", "delete marks use chars other than '0' and '1'");
        if (auto s = Shortfall(letters, kept); !s.empty() && Shortfall(letters, keys).empty())
            report(p, l, "delete-marks-needed-key", "after the delete-keys hint " + s);
        const int decoys = static_cast<int>(keys.size()) - static_cast<int>(letters.size());
        if (static_cast<int>(letters.size()) > kDeleteHintMaxLetters) {
            if (removed > 0)
                report(p, l, "delete-marks-long-answer",
                       std::to_string(removed) + " keys marked, but an answer of " +
                           std::to_string(letters.size()) +
                           " letters does not offer the delete-keys hint");
        } else if (decoys > 0 && removed * 2 <= decoys) {
            report(p, l, "delete-marks-few",
                   "only " + std::to_string(removed) + " of " + std::to_string(decoys) +
                       " decoy keys are marked; the hint should clear most of them");
        }
    }

    if (lv.hintShowWords.size() != a.size()) {
        report(p, l, "hint-length",
               "hintShowWords has " + std::to_string(lv.hintShowWords.size()) +
                   " marks for an answer of " + std::to_string(a.size()));
    } else {
        int shown = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const char h = lv.hintShowWords[i];
            if (h == '.') continue;
            ++shown;
            if (a[i] == ' ')
                report(p, l, "hint-on-space", "hint mark at " + std::to_string(i) + " is a space");
            else if (h != a[i])
                report(p, l, "hint-wrong-letter",
                       "hint shows " + Quote(h) + " at " + std::to_string(i) + " where the answer has " +
                           Quote(a[i]));
        }
        const bool longPhrase = letters.size() >= 12 && a.find(' ') != std::string::npos;
        // Never the whole answer: on a three-letter word two letters are already plenty.
        const int most = std::min(longPhrase ? 5 : 3, static_cast<int>(letters.size()) - 1);
        if (shown < 2 || shown > most)
            report(p, l, "hint-count",
                   "hint shows " + std::to_string(shown) + " letters; this answer wants 2 to " +
                       std::to_string(most));
    }

    if (lv.hintShowWordsLevel || lv.hintDeleteButtonsLevel || lv.hintShowAnswerLevel ||
        lv.levelComplete)
        report(p, l, "initial-state", "a new game must start with no hint used and not complete");

    const size_t factLength = CodePoints(lv.afterAnswer);
    if (factLength == 0 || factLength > 110)
        report(p, l, "after-answer-length",
               "afterAnswer has " + std::to_string(factLength) + " chars; 1 to 110 fit the box");
    else if (!std::isupper(static_cast<unsigned char>(lv.afterAnswer.front())) ||
             std::string_view(".!?").find(lv.afterAnswer.back()) == std::string_view::npos)
        report(p, l, "after-answer-form",
               "afterAnswer should be whole sentences: a capital first, a full stop last");
}

constexpr double kPi = 3.14159265358979323846;

std::string Fraction(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

bool Number(const json& j, const char* key, double lo, double hi, double& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return false;
    out = it->get<double>();
    return std::isfinite(out) && out >= lo && out <= hi;
}

}  // namespace

// [SECTION] Reading the catalogue
std::string CatalogueProblem::Describe() const {
    std::string where = pack < 0 ? "catalogue" : Where(pack, level);
    return where + ": " + rule + ": " + detail;
}

std::string AnswerLetters(const std::string& answer) {
    std::string s;
    for (char c : answer)
        if (c != ' ') s += c;
    return s;
}

CatalogueLoad ParseCatalogue(const std::string& text, const std::string& source) {
    CatalogueLoad result;
    auto fail = [&](const std::string& message) {
        result.packs.clear();
        result.error = source + ": " + message;
        return result;
    };

    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        return fail("invalid JSON: " + Plain(e));
    }
    if (!doc.is_array())
        return fail(std::string("the catalogue must be an array of packs, found ") +
                    doc.type_name());

    for (size_t p = 0; p < doc.size(); ++p) {
        const json& pj = doc[p];
        const std::string pw = Where(static_cast<int>(p), -1);
        if (!pj.is_object()) return fail(pw + ": must be an object, found " + pj.type_name());
        if (auto k = UnknownKey(pj, kPackKeys); !k.empty())
            return fail(pw + ": unknown field '" + k + "'");
        Pack pack;
        auto levels = pj.find("levels");
        if (levels == pj.end()) return fail(pw + ": field 'levels' is missing");
        if (!levels->is_array())
            return fail(pw + ": field 'levels' must be an array, found " + levels->type_name());
        try {
            levels_json::Read(pj, "completeCount", pack.completeCount, false);
        } catch (const json::exception& e) {
            return fail(pw + ": " + Plain(e));
        }
        for (size_t l = 0; l < levels->size(); ++l) {
            const json& lj = (*levels)[l];
            const std::string lw = Where(static_cast<int>(p), static_cast<int>(l));
            if (!lj.is_object()) return fail(lw + ": must be an object, found " + lj.type_name());
            if (auto k = UnknownKey(lj, kLevelKeys); !k.empty())
                return fail(lw + ": unknown field '" + k + "'");
            try {
                pack.levels.push_back(lj.get<Levels>());
            } catch (const json::exception& e) {
                return fail(lw + ": " + Plain(e));
            }
        }
        result.packs.push_back(std::move(pack));
    }
    return result;
}

CatalogueLoad LoadCatalogue(const std::string& path) {
    std::string text;
    const WholeFile read = ReadWholeFile(path, text);
    if (read != WholeFile::Read) {
        CatalogueLoad r;
        r.error = path + (read == WholeFile::Missing ? ": cannot open the catalogue file" : ": cannot read the catalogue file");
        return r;
    }
    return ParseCatalogue(text, path);
}

// [SECTION] The checks of the whole catalogue
std::vector<CatalogueProblem> CheckCatalogue(const std::vector<Pack>& packs,
                                             const CatalogueLimits& limits) {
    std::vector<CatalogueProblem> problems;
    Report report(problems);
    for (size_t p = 0; p < packs.size(); ++p)
        for (size_t l = 0; l < packs[p].levels.size(); ++l)
            CheckLevel(packs[p].levels[l], static_cast<int>(p), static_cast<int>(l), limits, report);
    return problems;
}

std::vector<CatalogueProblem> CheckCatalogueContent(const std::vector<Pack>& packs,
                                                    const CatalogueLimits& limits) {
    std::vector<CatalogueProblem> problems;
    Report report(problems);
    if (static_cast<int>(packs.size()) != kCataloguePacks)
        report(-1, -1, "pack-count",
               std::to_string(packs.size()) + " packs; the map has " +
                   std::to_string(kCataloguePacks));

    std::map<std::string, std::pair<int, int>> seen;
    for (size_t pi = 0; pi < packs.size(); ++pi) {
        const int p = static_cast<int>(pi);
        const Pack& pack = packs[pi];
        if (static_cast<int>(pack.levels.size()) != kLevelsPerPack)
            report(p, -1, "level-count",
                   std::to_string(pack.levels.size()) + " levels; a pack has " +
                       std::to_string(kLevelsPerPack));
        if (pack.completeCount != 0)
            report(p, -1, "initial-state", "completeCount must start at 0");
        for (size_t li = 0; li < pack.levels.size(); ++li) {
            const int l = static_cast<int>(li);
            const Levels& lv = pack.levels[li];
            CheckLevelContent(lv, p, l, limits, report);
            auto [it, fresh] = seen.emplace(lv.trueAnswer, std::make_pair(p, l));
            if (!fresh)
                report(p, l, "answer-duplicate",
                       "\"" + lv.trueAnswer + "\" is already the answer of " +
                           Where(it->second.first, it->second.second));
        }
    }
    return problems;
}

// [SECTION] The checks of the picture recipes
std::vector<CatalogueProblem> CheckPictureRecipes(const json& catalogue,
                                                  const std::vector<FrameCover>& covers) {
    std::vector<CatalogueProblem> problems;
    Report report(problems);
    if (!catalogue.is_array()) {
        report(-1, -1, "composition", "the catalogue is not an array of packs");
        return problems;
    }
    // The game draws its eyes over the middle of the frame, about 0.3 of its width.
    constexpr double kEyesHalf = 0.15;
    constexpr double kSlack = 0.02;   // emoji art has a little margin inside its square

    int withEyes = 0;
    for (size_t pi = 0; pi < catalogue.size(); ++pi) {
        const json& pj = catalogue[pi];
        if (!pj.is_object() || !pj.contains("levels") || !pj["levels"].is_array()) continue;
        const json& levels = pj["levels"];
        for (size_t li = 0; li < levels.size(); ++li) {
            const int p = static_cast<int>(pi), l = static_cast<int>(li);
            const json& lj = levels[li];
            if (!lj.is_object()) continue;

            bool eyes = false;
            if (!lj.contains("eyes") || !lj["eyes"].is_boolean())
                report(p, l, "eyes-explicit", "every level writes \"eyes\": true or false");
            else
                eyes = lj["eyes"].get<bool>();
            if (eyes) ++withEyes;

            auto comp = lj.find("composition");
            if (comp == lj.end() || !comp->is_array() || comp->empty() || comp->size() > 4) {
                report(p, l, "composition-count", "the picture recipe needs 1 to 4 emoji");
                continue;
            }
            struct Placed { double x, y, size; };
            std::vector<Placed> placed;
            std::string pictured;   // the emoji that hold a digit, such as the keycap 7️⃣
            bool fieldsOk = true;
            for (size_t i = 0; i < comp->size(); ++i) {
                const json& e = (*comp)[i];
                Placed at{};
                double rotation = 0;
                const bool ok = e.is_object() && UnknownKey(e, kRecipeKeys).empty() &&
                                e.contains("emoji") && e["emoji"].is_string() &&
                                !e["emoji"].get<std::string>().empty() &&
                                Number(e, "x", 0, 1, at.x) && Number(e, "y", 0, 1, at.y) &&
                                Number(e, "size", 0.1, 1, at.size) &&
                                (!e.contains("rotation") ||
                                 Number(e, "rotation", -360, 360, rotation));
                if (!ok) {
                    report(p, l, "composition-field",
                           "emoji " + std::to_string(i) +
                               " needs an emoji string, x and y in 0..1, size in 0.1..1 and an "
                               "optional rotation in -360..360");
                    fieldsOk = false;
                    continue;
                }
                if (at.size < kMinEmojiSize)
                    report(p, l, "composition-too-small",
                           "emoji " + std::to_string(i) + " at size " + Fraction(at.size) +
                               " is a speck on a phone; " + Fraction(kMinEmojiSize) +
                               " is the smallest that reads");
                // A turned emoji's square reaches further out: half its size times
                // |cos| + |sin| of the turn.
                const double turn = rotation * kPi / 180;
                const double h = at.size / 2 * (std::fabs(std::cos(turn)) + std::fabs(std::sin(turn)));
                if (at.x - h < -kSlack || at.x + h > 1 + kSlack || at.y - h < -kSlack ||
                    at.y + h > 1 + kSlack)
                    report(p, l, "composition-outside",
                           "emoji " + std::to_string(i) +
                               " reaches past the picture frame and is cut at the card's edge");
                for (const FrameCover& cover : covers)
                    if (at.x - h + kSlack < cover.right && at.x + h - kSlack > cover.left &&
                        at.y - h + kSlack < cover.bottom && at.y + h - kSlack > cover.top)
                        report(p, l, "composition-covered",
                               "emoji " + std::to_string(i) + " lies under " + cover.what);
                if (e["emoji"].get<std::string>().find_first_of("27") != std::string::npos)
                    pictured += e["emoji"].get<std::string>();
                placed.push_back(at);
            }
            if (auto answer = lj.find("trueAnswer"); answer != lj.end() && answer->is_string())
                for (char digit : {'2', '7'})
                    if (answer->get<std::string>().find(digit) != std::string::npos &&
                        pictured.find(digit) == std::string::npos)
                        report(p, l, "digit-not-pictured",
                               std::string("the answer has a ") + digit +
                                   " but the picture shows no " + digit +
                                   "; without one, players spell the number out");
            if (!eyes || !fieldsOk) continue;

            // The topmost large central emoji is the one that comes to life; a backdrop under
            // it (a wall behind a flower) may be central too.
            auto last = std::find_if(placed.rbegin(), placed.rend(), [](const Placed& e) {
                return std::fabs(e.x - 0.5) <= kSlack && std::fabs(e.y - 0.5) <= kSlack &&
                       e.size >= 0.55;
            });
            if (last == placed.rend()) {
                report(p, l, "eyes-placement",
                       "with eyes, one emoji must sit at the centre (0.5, 0.5) at size 0.55 or more");
                continue;
            }
            for (auto it = last.base(); it != placed.end(); ++it)
                if (std::fabs(it->x - 0.5) < it->size / 2 + kEyesHalf - kSlack &&
                    std::fabs(it->y - 0.5) < it->size / 2 + kEyesHalf - kSlack)
                    report(p, l, "eyes-covered",
                           "emoji " + std::to_string(it - placed.begin()) +
                               " is drawn over the place of the eyes");
        }
    }
    // About a quarter of the levels come to life; many more and the trick wears thin.
    const int total = kCataloguePacks * kLevelsPerPack;
    if (withEyes < total / 4 - 2 || withEyes > total / 4 + 2)
        report(-1, -1, "eyes-count",
               std::to_string(withEyes) + " levels have eyes; about a quarter (" +
                   std::to_string(total / 4 - 2) + " to " + std::to_string(total / 4 + 2) +
                   ") should");
    return problems;
}
