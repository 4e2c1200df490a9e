#include "sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace art {

namespace {

constexpr double kTau = 6.283185307179586;

std::vector<float> silence(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * kSampleRate)); }

// A struck partial: short attack, then exponential decay.
struct Partial {
    double ratio;  // of the note's frequency
    double amp;
    double decay;  // seconds to fall to 1/e
};

void strike(std::vector<float>& buf, double start, double freq, double amp, double attack,
            const std::vector<Partial>& partials, double detune = 0.0) {
    const size_t first = static_cast<size_t>(start * kSampleRate);
    for (size_t i = first; i < buf.size(); ++i) {
        double t = static_cast<double>(i - first) / kSampleRate;
        double env = t < attack ? 0.5 - 0.5 * std::cos(kTau * 0.5 * t / attack) : 1.0;
        double v = 0;
        for (const Partial& p : partials) {
            double f = freq * p.ratio;
            double a = p.amp * std::exp(-t / p.decay);
            v += a * std::sin(kTau * f * t);
            // A slightly sharp twin beats against the partial: the shimmer of a bell.
            if (detune != 0) v += a * 0.5 * std::sin(kTau * f * (1 + detune) * t + 1.3);
        }
        buf[i] += static_cast<float>(amp * env * v);
    }
}

// Deterministic noise so the clips are the same on every build.
struct Noise {
    uint32_t s = 0x9E3779B9u;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 4294967296.0f * 2.0f - 1.0f;
    }
};

// Removes any DC, scales to `peak`, and fades both ends so the clip starts and
// stops on silence (a jump there is heard as a click of its own).
void finish(std::vector<float>& buf, float peak, double fadeIn, double fadeOut) {
    // One-pole high-pass around 20 Hz.
    const float k = static_cast<float>(std::exp(-kTau * 20.0 / kSampleRate));
    float prevIn = 0, prevOut = 0;
    for (float& s : buf) {
        float out = s - prevIn + k * prevOut;
        prevIn = s;
        prevOut = out;
        s = out;
    }
    const size_t in = static_cast<size_t>(fadeIn * kSampleRate), out = static_cast<size_t>(fadeOut * kSampleRate);
    for (size_t i = 0; i < in && i < buf.size(); ++i)
        buf[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTau * 0.5 * i / in));
    for (size_t i = 0; i < out && i < buf.size(); ++i)
        buf[buf.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTau * 0.5 * i / out));
    float max = 0;
    for (float s : buf) max = std::max(max, std::fabs(s));
    if (max > 0)
        for (float& s : buf) s *= peak / max;
}

std::vector<float> click() {
    auto buf = silence(0.045);
    Noise noise;
    float lp = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        lp += 0.45f * (noise.next() - lp);  // tame the noise's top end
        double body = std::sin(kTau * 2100 * t) * std::exp(-t / 0.006);
        double tick = lp * std::exp(-t / 0.0018);
        buf[i] = static_cast<float>(body + 0.6 * tick);
    }
    finish(buf, 0.42f, 0.003, 0.006);
    return buf;
}

std::vector<float> tock() {
    auto buf = silence(0.07);
    double phase = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // A quick downward glide makes it sound hollow, like wood.
        double f = 520 + 380 * std::exp(-t / 0.012);
        phase += kTau * f / kSampleRate;
        double v = std::sin(phase) * std::exp(-t / 0.014) + 0.25 * std::sin(2 * phase) * std::exp(-t / 0.006);
        buf[i] = static_cast<float>(v);
    }
    finish(buf, 0.32f, 0.002, 0.008);
    return buf;
}

std::vector<float> buzz() {
    auto buf = silence(0.32);
    double pa = 0, pb = 0;
    const double len = static_cast<double>(buf.size()) / kSampleRate;
    for (size_t i = 0; i < buf.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double f = 140 - 22 * t / len;  // sagging pitch reads as "no"
        pa += kTau * f / kSampleRate;
        pb += kTau * f * 1.006 / kSampleRate;  // a beat slower than the clip: thicker, no gaps
        double v = 0;
        // A square wave's first odd harmonics: buzzy but not harsh.
        for (int n = 1; n <= 7; n += 2) v += (std::sin(n * pa) + 0.7 * std::sin(n * pb)) / n;
        double env = std::min(1.0, t / 0.01) * std::min(1.0, (len - t) / 0.09);
        double wobble = 0.78 + 0.22 * std::sin(kTau * 22 * t);
        buf[i] = static_cast<float>(v * env * wobble);
    }
    finish(buf, 0.5f, 0.004, 0.01);
    return buf;
}

std::vector<float> chime() {
    auto buf = silence(0.62);
    const std::vector<Partial> bell = {{1, 1.0, 0.22}, {2, 0.35, 0.11}, {3, 0.12, 0.07}, {4.2, 0.06, 0.05}};
    // C6, E6, G6 rising, with a soft C7 on top of the last note.
    strike(buf, 0.000, 1046.5, 0.8, 0.004, bell);
    strike(buf, 0.085, 1318.5, 0.8, 0.004, bell);
    strike(buf, 0.170, 1568.0, 0.9, 0.004, {{1, 1.0, 0.30}, {2, 0.3, 0.14}, {3, 0.1, 0.08}});
    strike(buf, 0.170, 2093.0, 0.25, 0.006, {{1, 1.0, 0.25}});
    finish(buf, 0.6f, 0.002, 0.04);
    return buf;
}

std::vector<float> sparkle() {
    auto buf = silence(0.55);
    const std::vector<Partial> glass = {{1, 1.0, 0.12}, {2.76, 0.15, 0.05}};
    // G major climbing two octaves, quick enough to blur into a sweep.
    const double notes[] = {1568.0, 1975.5, 2349.3, 3136.0, 3951.1, 4698.6};
    for (int n = 0; n < 6; ++n) strike(buf, n * 0.04, notes[n], 0.6 - n * 0.05, 0.003, glass, 0.004);
    // Scattered tiny pings after the run: the glitter.
    Noise noise;
    for (int n = 0; n < 7; ++n) {
        double at = 0.18 + 0.04 * n + 0.015 * noise.next();
        double f = 4000 + 1200 * noise.next();
        strike(buf, at, f, 0.16, 0.002, {{1, 1.0, 0.03}});
    }
    // Tremolo over the tail makes the decay flicker.
    for (size_t i = 0; i < buf.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        buf[i] *= static_cast<float>(1.0 - 0.25 * std::min(1.0, t / 0.2) * (0.5 + 0.5 * std::sin(kTau * 16 * t)));
    }
    finish(buf, 0.5f, 0.002, 0.05);
    return buf;
}

void put16(std::ofstream& o, uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    o.write(b, 2);
}

void put32(std::ofstream& o, uint32_t v) {
    char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                 static_cast<char>(v >> 24)};
    o.write(b, 4);
}

}  // namespace

std::vector<Clip> synthesiseClips() {
    return {{"click", click()}, {"delete", tock()}, {"wrong", buzz()}, {"right", chime()}, {"hint", sparkle()}};
}

void writeWav(const std::string& path, const std::vector<float>& samples) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream o(path, std::ios::binary);
    if (!o) throw std::runtime_error("cannot write " + path);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    o.write("RIFF", 4);
    put32(o, 36 + dataBytes);
    o.write("WAVE", 4);
    o.write("fmt ", 4);
    put32(o, 16);
    put16(o, 1);  // PCM
    put16(o, 1);  // mono
    put32(o, kSampleRate);
    put32(o, kSampleRate * 2);
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, dataBytes);
    for (float s : samples) {
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(o, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    if (!o) throw std::runtime_error("cannot write " + path);
}

}  // namespace art
