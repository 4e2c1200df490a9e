// The colours that the board paints on slots and keys, and the index of the empty-slot face.
#pragma once

#include <cstddef>

#include "core/color.h"

inline constexpr Color kPlainWhite{1, 1, 1, 1};                                   // empty slot, usable key
inline constexpr Color kClear{1, 1, 1, 0};                                        // space slot, used key
inline constexpr Color kLetterColor{0.27058825f, 0.3019608f, 0.30588236f, 1};     // a typed letter
inline constexpr Color kRevealedColor{0.27058825f, 0.3019608f, 0.30588236f, 0.5882353f};  // a hint's guide letter
inline constexpr Color kWrongColor{1, 0.38431373f, 0.38431373f, 1};               // a wrong full answer

inline constexpr std::size_t kEmptyFace = 28;   // wordsForPoints: 28 characters, then the empty slot
