// Every key the game keeps in the settings store, named once. Saved games rely on these exact
// strings: a per-pack key is its name followed at once by the pack index, a per-level key its
// name, the pack index, one blank and the level index, in decimal without leading zeros. A flag
// is stored as 1 and only its presence is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace store_keys {

// The plain keys.
inline constexpr const char* kNowPack = "NowPack";                  // the pack of the level in play
inline constexpr const char* kNowLevel = "NowLevel";                // that level's index in its pack
inline constexpr const char* kLastPackNumb = "lastPackNumb";        // the newest pack opened, for the grid's scroll
inline constexpr const char* kKeyPoint = "KeyPoint";                // the key-point counter, 0 to 3
inline constexpr const char* kHintDeleteButtonCount = "hintDeleteButtonCount";   // hint counters: never read back
inline constexpr const char* kHintShowWordsCount = "hintShowWordsCount";
inline constexpr const char* kShowAnswerCount = "showAnswerCount";
inline constexpr const char* kLanguage = "Language";                // 0 English, 1 Russian
inline constexpr const char* kNoSound = "NoSound";                  // flags: present means switched off
inline constexpr const char* kNoVibration = "NoVibration";
inline constexpr const char* kNoMusic = "NoMusic";

std::string CompleteCount(int pack);                        // "CompleteCount3": the pack's completed levels
std::string Complete(int pack, int level);                  // "Complete3 1": the level is solved
std::string Unlock(int pack, int level);                    // "Unlock3 1": the level can be played
std::string HintShowWordsLevel(int pack, int level);        // "hintShowWordsLevel3 1": its letters were revealed
std::string HintDeleteButtonsLevel(int pack, int level);    // "hintDeleteButtonsLevel3 1": its extra keys were removed
const char* HintCount(int kind);    // the counter of hint kind 1 (remove keys), 2 (letters) or 3 (answer)

enum class Shape { Plain, PerPack, PerLevel };

// One family of keys: a plain key, or the name that per-pack and per-level keys begin with.
struct KeyFamily {
    const char* name;
    Shape shape;
    bool read;              // the game reads it back; false: written and never read (see `why`)
    bool keptByReset;       // the progress reset keeps it
    const char* why;        // what it holds, and for a key never read, why it is still written
};
const std::vector<KeyFamily>& Families();   // every family the game writes

// A key of the game taken apart: its family and the indices it carries (-1 where it has none).
struct ParsedKey {
    const KeyFamily* family = nullptr;
    int pack = -1;
    int level = -1;
};
// The family and indices of `key`, or nothing for a key the game never writes (a leading zero,
// a second blank, a sign, a missing index). Ranges are the catalogue's business, not checked here.
std::optional<ParsedKey> Parse(const std::string& key);

}  // namespace store_keys
