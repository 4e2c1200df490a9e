// The game's sound effects, synthesised from sine partials and a little
// noise, and written as 16-bit mono PCM WAV at 44.1 kHz.
#pragma once

#include <string>
#include <vector>

namespace art {

constexpr int kSampleRate = 44100;

struct Clip {
    std::string name;            // file name without ".wav"
    std::vector<float> samples;  // -1..1
};

// click, delete, wrong, right, hint.
std::vector<Clip> synthesiseClips();

void writeWav(const std::string& path, const std::vector<float>& samples);

}  // namespace art
