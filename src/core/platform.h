// The facades over what lies outside the game: audio, vibration, network reachability, the
// system language, the store application and ending the application. Each has a real
// implementation in a backend and a scripted one for tests (core/scripted_platform.h).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// A clip by its file name under the assets' "sounds" folder, without ".wav".
struct AudioClip {
    std::string name;
    bool operator==(const AudioClip&) const = default;
};
inline void to_json(nlohmann::json& j, const AudioClip& c) { j = c.name; }
inline void from_json(const nlohmann::json& j, AudioClip& c) { c.name = j.get<std::string>(); }

// An audio source: one channel that plays one clip at a time.
struct AudioSource {
    int channel = 0;
    bool operator==(const AudioSource&) const = default;
};
inline void to_json(nlohmann::json& j, const AudioSource& s) { j = s.channel; }
inline void from_json(const nlohmann::json& j, AudioSource& s) { s.channel = j.get<int>(); }

class Audio {
public:
    virtual ~Audio() = default;
    virtual void PlayOnce(const AudioSource& source, const AudioClip& clip) = 0;   // plays it once
};

class Vibration {
public:
    virtual ~Vibration() = default;
    virtual void Vibrate(int milliseconds) = 0;
};

class Network {
public:
    virtual ~Network() = default;
    virtual bool Reachable() = 0;       // the device has a usable network
    virtual void Override(int state) = 0;   // 1 on, 0 off, -1 ask the system again
};

class SystemLanguage {
public:
    virtual ~SystemLanguage() = default;
    virtual std::string Code() = 0;     // ISO 639-1, lower case: "en", "ru", "uk"
};

class StoreApp {
public:
    virtual ~StoreApp() = default;
    virtual void Open(const std::string& url) = 0;  // opens the address in the store application
};

class Application {
public:
    virtual ~Application() = default;
    virtual void Quit() = 0;            // ends the game once the current frame is done
    virtual bool QuitRequested() const = 0;
};

struct Platform {
    Audio* audio;
    Vibration* vibration;
    Network* network;
    SystemLanguage* language;
    StoreApp* store;
    Application* application;
};
