// The desktop sound facade on SDL's dummy audio driver, which consumes sound at the pace of a
// real device: the stream is open only while sounds play (and a quiet second after), since an
// open stream mixes silence all the time, and a clip still plays after the stream was closed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/desktop_platform.h"

namespace {

class DesktopSound : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { SDL_Quit(); }

    // Real time passes until the clips have played out (at most `seconds`).
    static bool PlaysOut(const MixerAudio& audio, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (audio.Sounding() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !audio.Sounding();
    }
};

TEST_F(DesktopSound, TheStreamOpensWithASoundAndClosesAfterAQuietSecond) {
    MixerAudio audio(PICQUIZ_ASSETS_DIR "/sounds");
    audio.Open();
    audio.Rest(0);
    EXPECT_FALSE(audio.Streaming()) << "open before any sound";

    audio.PlayOnce({0}, {"hint"});
    EXPECT_TRUE(audio.Streaming());
    EXPECT_TRUE(audio.Sounding());
    // Still sounding: however late the look, the stream stays.
    audio.Rest(100);
    EXPECT_TRUE(audio.Streaming());
    ASSERT_TRUE(PlaysOut(audio, 5));

    // Quiet from the first look that finds it so, for a second of the loop's clock.
    const double quiet = 200;
    for (double t : {quiet, quiet + 0.5, quiet + MixerAudio::kQuietSeconds - 0.01}) {
        audio.Rest(t);
        EXPECT_TRUE(audio.Streaming()) << "closed at " << t;
    }
    audio.Rest(quiet + MixerAudio::kQuietSeconds);
    EXPECT_FALSE(audio.Streaming());

    // The clip loaded for the first stream plays on the next one.
    audio.PlayOnce({3}, {"hint"});
    EXPECT_TRUE(audio.Streaming());
    EXPECT_TRUE(audio.Sounding());
}

TEST_F(DesktopSound, ASoundInTheQuietSecondKeepsTheStream) {
    MixerAudio audio(PICQUIZ_ASSETS_DIR "/sounds");
    audio.Open();
    audio.PlayOnce({0}, {"click"});
    ASSERT_TRUE(PlaysOut(audio, 5));
    audio.Rest(10);
    audio.Rest(10.875);
    audio.PlayOnce({1}, {"click"});
    ASSERT_TRUE(PlaysOut(audio, 5));
    // The quiet second starts again after the second click, not at the first quiet look.
    audio.Rest(11.25);
    EXPECT_TRUE(audio.Streaming());
    audio.Rest(12.125);
    EXPECT_TRUE(audio.Streaming());
    audio.Rest(12.25);
    EXPECT_FALSE(audio.Streaming());
}

std::atomic<int> buffersMixed{0}, firstLoudBuffer{0};

// SDL2_mixer's post-mix hook: counts the buffers mixed and notes the first with a sample in it.
void NoteBuffer(void*, Uint8* stream, int len) {
    const int n = ++buffersMixed;
    const auto* samples = reinterpret_cast<const Sint16*>(stream);
    for (int k = 0; k < len / 2; ++k)
        if (samples[k] != 0) {
            int none = 0;
            firstLoudBuffer.compare_exchange_strong(none, n);
            return;
        }
}

TEST_F(DesktopSound, AClipThatOpensTheStreamIsInItsFirstBuffer) {
    MixerAudio audio(PICQUIZ_ASSETS_DIR "/sounds");
    audio.Open();
    audio.PlayOnce({0}, {"click"});   // loads the clip
    ASSERT_TRUE(PlaysOut(audio, 5));
    audio.Rest(0);
    audio.Rest(MixerAudio::kQuietSeconds);
    ASSERT_FALSE(audio.Streaming());
    // The device's thread mixes a few buffers before the call looks at its clip again, as on a
    // busy machine; a device that plays in long blocks would play the clip only after them.
    audio.SetAfterOpenForTest([] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); });
    buffersMixed = 0;
    firstLoudBuffer = 0;
    Mix_SetPostMix(NoteBuffer, nullptr);
    audio.PlayOnce({2}, {"click"});
    ASSERT_TRUE(audio.Streaming());
    EXPECT_GE(buffersMixed.load(), 2) << "the device mixed in the gap";
    EXPECT_EQ(firstLoudBuffer.load(), 1);
    ASSERT_TRUE(PlaysOut(audio, 5));
    Mix_SetPostMix(nullptr, nullptr);
}

TEST_F(DesktopSound, AMissingClipOrDevicePlaysSilently) {
    {
        MixerAudio audio(PICQUIZ_ASSETS_DIR "/sounds");
        audio.Open();
        audio.PlayOnce({0}, {"no-such-sound"});
        EXPECT_FALSE(audio.Sounding());
        audio.Rest(0);
        audio.Rest(MixerAudio::kQuietSeconds);
        EXPECT_FALSE(audio.Streaming());
    }
    SDL_Quit();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    MixerAudio audio(PICQUIZ_ASSETS_DIR "/sounds");
    audio.Open();
    audio.PlayOnce({0}, {"click"});
    EXPECT_FALSE(audio.Streaming());
    EXPECT_FALSE(audio.Sounding());
}

}  // namespace
