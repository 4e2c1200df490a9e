// The real facades on the desktop: SDL2_mixer audio, SDL haptics, SDL locales, SDL's URL opener,
// and network reachability from the operating system's interfaces.
#pragma once

#include <map>
#include <string>

#include "core/platform.h"

struct Mix_Chunk;

// Silent until Open: the window opens the sound device once the first frame is on the screen,
// since reaching a sound server can take longer than everything else before that frame.
class MixerAudio : public Audio {
public:
    explicit MixerAudio(std::string soundsDir) : dir_(std::move(soundsDir)) {}
    ~MixerAudio() override;
    void Open();    // once; without a device the game plays silently
    void PlayOnce(const AudioSource& source, const AudioClip& clip) override;

private:
    std::string dir_;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> clips_;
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
