// picquiz_sound_start: how soon a tap's sound starts with the stream closed at rest. The desktop
// sound facade plays a clip, as a tap's handler does, first with the stream closed (a quiet
// second and more after the last sound) and then again while it is open; the time counted runs
// from the call to the moment the mixer hands the device a buffer with the clip's first samples
// in it (what the sound server then plays). Run it with the sound driver to measure (a sound
// server, SDL_AUDIODRIVER=pulseaudio), never the dummy one.
//
//   picquiz_sound_start SOUNDS_DIR [ROUNDS]
//
// Prints key=value lines: driver, rounds, and for "closed" and "open" the median and the
// slowest start in ms, the median time spent in the call itself (the frame that taps waits
// for it), and each round's start in order (closed_start_ms_each, open_start_ms_each).
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop_platform.h"

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<long long> heardAt{0};   // steady-clock ticks of the first loud buffer, 0 before

// Runs on the audio thread after each buffer is mixed.
void AfterMix(void*, Uint8* stream, int len) {
    if (heardAt.load() != 0) return;
    const auto* samples = reinterpret_cast<const Sint16*>(stream);
    for (int k = 0; k < len / 2; ++k)
        if (samples[k] != 0) {
            heardAt = Clock::now().time_since_epoch().count();
            return;
        }
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Start {
    double call = -1, heard = -1;
    bool unheard = false;   // nothing mixed within the wait: heard holds the whole wait
};

// One tap's sound: the time in the call, and until its first samples are mixed (or the wait's
// length, at least 2 s, when they never are: a lost click counts as the slowest, not as none).
Start Tap(MixerAudio& audio, int channel) {
    heardAt = 0;
    // Set before the call, so that the first buffer of a stream the call opens is seen too.
    Mix_SetPostMix(AfterMix, nullptr);
    const auto t0 = Clock::now();
    audio.PlayOnce({channel}, {"click"});
    Start s;
    s.call = Ms(Clock::now() - t0);
    while (heardAt.load() == 0 && Clock::now() - t0 < std::chrono::seconds(2)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (heardAt.load() != 0) s.heard = Ms(Clock::time_point(Clock::duration(heardAt.load())) - t0);
    else {
        s.heard = Ms(Clock::now() - t0);
        s.unheard = true;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: picquiz_sound_start SOUNDS_DIR [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    MixerAudio audio(argv[1]);
    audio.Open();
    const char* driver = SDL_GetCurrentAudioDriver();
    std::printf("driver=%s\nrounds=%d\n", driver ? driver : "none", rounds);
    std::vector<double> closedCall, closedHeard, openCall, openHeard;
    int closedLost = 0, openLost = 0;
    double clock = 0;
    for (int r = 0; r < rounds; ++r) {
        // The loop's quiet second passes, and the stream closes, as it does at rest.
        for (int k = 0; k < 40 && audio.Streaming(); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            clock += 0.05;
            audio.Rest(clock);
        }
        if (audio.Streaming()) {
            std::fprintf(stderr, "picquiz_sound_start: the stream did not close\n");
            return 1;
        }
        const Start cold = Tap(audio, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Start warm = Tap(audio, 1);
        closedCall.push_back(cold.call);
        openCall.push_back(warm.call);
        closedHeard.push_back(cold.heard);
        openHeard.push_back(warm.heard);
        closedLost += cold.unheard;
        openLost += warm.unheard;
    }
    const auto each = [](const char* key, const std::vector<double>& v) {
        std::printf("%s=", key);
        for (std::size_t k = 0; k < v.size(); ++k) std::printf("%s%.1f", k ? "," : "", v[k]);
        std::printf("\n");
    };
    each("closed_start_ms_each", closedHeard);
    each("open_start_ms_each", openHeard);
    const auto worst = [](const std::vector<double>& v) { return v.empty() ? -1.0 : *std::max_element(v.begin(), v.end()); };
    std::printf("closed_heard=%zu\nclosed_start_ms_median=%.2f\nclosed_start_ms_worst=%.2f\nclosed_call_ms_median=%.2f\n", closedHeard.size() - static_cast<size_t>(closedLost),
                Median(closedHeard), worst(closedHeard), Median(closedCall));
    std::printf("open_heard=%zu\nopen_start_ms_median=%.2f\nopen_start_ms_worst=%.2f\nopen_call_ms_median=%.2f\n", openHeard.size() - static_cast<size_t>(openLost),
                Median(openHeard), worst(openHeard), Median(openCall));
    return 0;
}
