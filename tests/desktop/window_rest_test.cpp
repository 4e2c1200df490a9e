// The window's loop at rest: how long it sleeps (until the next timed step or the sound stream's
// close, whichever is first, else until an event), and a quit signal turned into the quit event
// that wakes it, on SDL's dummy video driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>

#include "platform/desktop_platform.h"
#include "platform/quit_signals.h"
#include "platform/window_backend.h"

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

struct SleepCase {
    double now, nextWake, streamCloses;
    int ms;
};

TEST(WindowRest, SleepsUntilTheEarlierOfTheNextStepAndTheStreamsClose) {
    const SleepCase cases[] = {
        {10, kNever, kNever, -1},        // nothing coming: until an event
        {10, 10.5, kNever, 501},         // a timed step alone
        {10, kNever, 11, 1001},          // the stream's close alone
        {10, 10.2, 11, 201},             // the step first
        {10, 12, 10.75, 751},            // the close first
        {10, 40, kNever, 30001},         // no second's cap: a far step is slept to
        {10, 9.5, kNever, 0},            // a step already due: no sleep
        {10, kNever, 10, 1},             // the close due now
        {0, 1e7, kNever, 1000000000},    // bounded, so that it fits the wait's int
    };
    for (const SleepCase& c : cases)
        EXPECT_EQ(RestSleepMs(c.now, c.nextWake, c.streamCloses), c.ms) << "at " << c.now << ", step " << c.nextWake << ", close " << c.streamCloses;
}

TEST(WindowRest, TheSoundStreamsCloseIsTheQuietSecondsEnd) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        MixerAudio audio(PICQUIZ_ASSETS_DIR "/sounds");
        audio.Open();
        EXPECT_EQ(audio.NextRest(5), kNever) << "no stream open: nothing to wake for";
        audio.PlayOnce({0}, {"hint"});
        ASSERT_TRUE(audio.Sounding());
        // Still sounding: a look a little later, since the mixer does not say when the clip ends.
        audio.Rest(5);
        EXPECT_DOUBLE_EQ(audio.NextRest(5), 5 + MixerAudio::kSoundingLookSeconds);
        for (int k = 0; k < 1000 && audio.Sounding(); ++k) SDL_Delay(5);
        ASSERT_FALSE(audio.Sounding());
        audio.Rest(6);
        EXPECT_DOUBLE_EQ(audio.NextRest(6.4), 6 + MixerAudio::kQuietSeconds) << "the quiet second counts from its first look";
        EXPECT_EQ(RestSleepMs(6.4, kNever, audio.NextRest(6.4)), 601);
        EXPECT_EQ(RestSleepMs(6.4, 6.5, audio.NextRest(6.4)), 101);
        // Woken at that moment, the loop's look closes the stream; nothing is left to wake for.
        audio.Rest(audio.NextRest(6.4));
        EXPECT_FALSE(audio.Streaming());
        EXPECT_EQ(audio.NextRest(7), kNever);
    }
    SDL_Quit();
}

// In a child process: the quit event arrives once the signal is sent to the process, and the
// child says which way it ended (a signal that nobody took ends it by the signal instead).
void ExpectQuitEventOn(int sig, bool beforeStart) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");   // as the game does: SDL's own would post it too
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) < 0) std::_Exit(4);
    HoldQuitSignals();
    int status = 1;
    {
        QuitSignalWatch watch;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // To the process, as Ctrl+C and a session's end send it; before the start it waits.
        if (beforeStart) kill(getpid(), sig);
        watch.Start();
        if (!watch.Watching()) std::_Exit(5);
        if (!beforeStart) kill(getpid(), sig);
        SDL_Event e;
        while (status != 0 && SDL_WaitEventTimeout(&e, 10000))
            if (e.type == SDL_QUIT) status = 0;
    }
    SDL_Quit();
    std::_Exit(status);
}

TEST(WindowRest, AQuitSignalBecomesTheQuitEvent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExpectQuitEventOn(SIGTERM, false), ::testing::ExitedWithCode(0), "") << "SIGTERM";
    EXPECT_EXIT(ExpectQuitEventOn(SIGINT, false), ::testing::ExitedWithCode(0), "") << "SIGINT";
    EXPECT_EXIT(ExpectQuitEventOn(SIGTERM, true), ::testing::ExitedWithCode(0), "") << "SIGTERM before the watcher started";
}

TEST(WindowRest, TheWatchsEndPostsNothingAndGivesTheMaskBack) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    sigset_t held;
    {
        QuitSignalWatch watch;
        watch.Start();
        ASSERT_TRUE(watch.Watching());
        pthread_sigmask(SIG_BLOCK, nullptr, &held);
        EXPECT_TRUE(sigismember(&held, SIGTERM) && sigismember(&held, SIGINT)) << "held back while watched";
    }
    SDL_PumpEvents();
    EXPECT_FALSE(SDL_HasEvent(SDL_QUIT)) << "the watch's own end was taken for a quit";
    pthread_sigmask(SIG_BLOCK, nullptr, &held);
    EXPECT_FALSE(sigismember(&held, SIGTERM) || sigismember(&held, SIGINT)) << "still held back after the watch";
    SDL_Quit();
}

}  // namespace
