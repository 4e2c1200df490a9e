// The real facades on the desktop: SDL2_mixer audio, SDL haptics, SDL locales, SDL's URL opener,
// and network reachability from the operating system's interfaces.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "core/platform.h"

struct Mix_Chunk;

// Silent until Open, which the window calls once the first frame is on the screen: reaching a
// sound server can take longer than everything else before that frame. Open starts SDL's audio
// and loads SDL2_mixer on a thread (on the desktop; the start does not map it) but opens no
// stream: a stream mixes silence all the time it is open, on the game's audio thread and in the
// sound server, so a sound opens it and Rest closes it again once a quiet second has passed
// (NextRest tells the loop when to call it, so that a loop at rest need not wake to look).
class MixerAudio : public Audio {
public:
    explicit MixerAudio(std::string soundsDir);
    ~MixerAudio() override;
    void Open();    // once; without a device or SDL2_mixer the game plays silently
    void PlayOnce(const AudioSource& source, const AudioClip& clip) override;
    // Called on every pass of the loop with the loop's clock in seconds: closes the stream once
    // nothing has sounded for kQuietSeconds.
    void Rest(double now);
    // When, on the loop's clock, Rest needs its next call (the loop sleeps no longer): the end of
    // the quiet second, kSoundingLookSeconds on while a clip still plays (the mixer does not say
    // when it ends), infinity with no stream open.
    double NextRest(double now) const;
    bool Streaming() const { return streaming_; }   // a stream to the device is open
    bool Sounding() const;                          // a clip is playing now
    static constexpr double kQuietSeconds = 1.0;
    static constexpr double kSoundingLookSeconds = 0.25;
    // Runs between the stream's opening and the call's own look at the clip it opened for: lets
    // a test have the device's thread mix its first buffer in that gap, as a busy machine may.
    void SetAfterOpenForTest(std::function<void()> f) { afterOpen_ = std::move(f); }

private:
    struct Api;
    struct Loaded {
        std::unique_ptr<Api> api;   // null if the library could not be loaded, with why
        std::string error;
    };
    bool OpenStream();
    static void StartWaitingClip(void* self, std::uint8_t* stream, int len);   // SDL2_mixer's music hook
    std::unique_ptr<Api> mix_;
    std::future<Loaded> loading_;
    std::string dir_;
    bool open_ = false, streaming_ = false, reported_ = false;
    double quietSince_ = -1;   // when Rest first saw nothing sounding; -1 while something does
    std::map<std::string, Mix_Chunk*> clips_;
    // The clip a closed stream is opened for, taken by whichever comes first: the device's
    // thread as it mixes the stream's first buffer, or the call once the stream is open.
    std::atomic<Mix_Chunk*> waiting_{nullptr};
    int waitingChannel_ = 0;
    std::function<void()> afterOpen_;
};

// Still until Open, which looks through the input devices for one that can rumble.
class HapticVibration : public Vibration {
public:
    HapticVibration() = default;
    ~HapticVibration() override;
    void Open();
    void Vibrate(int milliseconds) override;

private:
    void* haptic_ = nullptr;
};

// Up when an interface is up, not a loopback, and has an address.
class SystemNetwork : public Network {
public:
    bool Reachable() override;
    void Override(int state) override { override_ = state; }

private:
    int override_ = -1;
};

class LocaleLanguage : public SystemLanguage {
public:
    std::string Code() override;
};

class UrlStoreApp : public StoreApp {
public:
    void Open(const std::string& url) override;
};

class SdlApplication : public Application {
public:
    void Quit() override { quit_ = true; }
    bool QuitRequested() const override { return quit_; }

private:
    bool quit_ = false;
};
