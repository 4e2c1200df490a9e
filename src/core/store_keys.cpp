// The store's keys: how each family is spelt, the table of families, and taking a key apart.
#include "core/store_keys.h"

#include <cstring>
#include <limits>

namespace store_keys {

namespace {

constexpr const char* kCompleteCount = "CompleteCount";
constexpr const char* kComplete = "Complete";
constexpr const char* kUnlock = "Unlock";
constexpr const char* kHintShowWordsLevel = "hintShowWordsLevel";
constexpr const char* kHintDeleteButtonsLevel = "hintDeleteButtonsLevel";

std::string PerLevel(const char* name, int pack, int level) { return name + std::to_string(pack) + " " + std::to_string(level); }

// A decimal index as the game writes it: "0", or digits without a leading zero, within int.
// Reads from `at`, moves it past the digits; false when none fit.
bool Index(const std::string& key, std::size_t& at, int& out) {
    const std::size_t from = at;
    long long value = 0;
    while (at < key.size() && key[at] >= '0' && key[at] <= '9') {
        value = value * 10 + (key[at] - '0');
        if (value > std::numeric_limits<int>::max()) return false;
        ++at;
    }
    if (at == from || (key[from] == '0' && at - from > 1)) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::string CompleteCount(int pack) { return kCompleteCount + std::to_string(pack); }
std::string Complete(int pack, int level) { return PerLevel(kComplete, pack, level); }
std::string Unlock(int pack, int level) { return PerLevel(kUnlock, pack, level); }
std::string HintShowWordsLevel(int pack, int level) { return PerLevel(kHintShowWordsLevel, pack, level); }
std::string HintDeleteButtonsLevel(int pack, int level) { return PerLevel(kHintDeleteButtonsLevel, pack, level); }

const char* HintCount(int kind) { return kind == 1 ? kHintDeleteButtonCount : kind == 2 ? kHintShowWordsCount : kShowAnswerCount; }

const std::vector<KeyFamily>& Families() {
    static const std::vector<KeyFamily> families = {
        {kNowPack, Shape::Plain, true, false, "the pack of the level on the play screen, written with NowLevel"},
        {kNowLevel, Shape::Plain, true, false, "the level's index in that pack: the game resumes there"},
        {kLastPackNumb, Shape::Plain, true, false, "the newest pack a completion opened: the grid scrolls to it"},
        {kKeyPoint, Shape::Plain, true, false, "the key points, 0 to 3"},
        // The start grants every hint kind a thousand after 0.7 s, so a stored count is never
        // read back. They are still written at each use and grant: saved games and the progress
        // reset have always held them, and a later start without the grant would need them.
        {kHintDeleteButtonCount, Shape::Plain, false, false, "hints left of kind 1; never read: the start's grant replaces it"},
        {kHintShowWordsCount, Shape::Plain, false, false, "hints left of kind 2; never read: the start's grant replaces it"},
        {kShowAnswerCount, Shape::Plain, false, false, "hints left of kind 3; never read: the start's grant replaces it"},
        {kLanguage, Shape::Plain, true, true, "the language chosen, 0 English, 1 Russian"},
        {kNoSound, Shape::Plain, true, true, "a flag: the sounds are switched off"},
        {kNoVibration, Shape::Plain, true, true, "a flag: vibration is switched off"},
        {kNoMusic, Shape::Plain, true, true, "a flag: the music is off; kept through the reset, though the game has no music"},
        {kCompleteCount, Shape::PerPack, true, false, "how many of the pack's four levels are completed"},
        {kComplete, Shape::PerLevel, true, false, "a flag: the level is solved"},
        // Completing the last pack opens a seventeenth, which no grid card and no level reads.
        {kUnlock, Shape::PerLevel, true, false, "a flag: the level can be played; the seventeenth pack's are never read"},
        {kHintShowWordsLevel, Shape::PerLevel, true, false, "a flag: the level's letters were revealed"},
        {kHintDeleteButtonsLevel, Shape::PerLevel, true, false, "a flag: the level's extra keys were removed"},
    };
    return families;
}

std::optional<ParsedKey> Parse(const std::string& key) {
    for (const KeyFamily& f : Families()) {
        const std::size_t length = std::strlen(f.name);
        if (key.compare(0, length, f.name) != 0) continue;
        ParsedKey parsed{&f};
        std::size_t at = length;
        if (f.shape == Shape::Plain) {
            if (at == key.size()) return parsed;
            continue;
        }
        // "Complete" is also the start of "CompleteCount": a family that does not fit lets the next one try.
        if (!Index(key, at, parsed.pack)) continue;
        if (f.shape == Shape::PerLevel) {
            if (at >= key.size() || key[at] != ' ') continue;
            ++at;
            if (!Index(key, at, parsed.level)) continue;
        }
        if (at == key.size()) return parsed;
    }
    return std::nullopt;
}

}  // namespace store_keys
