// Scripted facades for tests and the headless driver: they record what the game asked of the
// device, and answer with what the test or the script set.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"

class ScriptedAudio : public Audio {
public:
    void PlayOnce(const AudioSource& source, const AudioClip& clip) override { played.push_back({source.channel, clip.name}); }
    std::vector<std::pair<int, std::string>> played;   // channel and clip, in order
};

class ScriptedVibration : public Vibration {
public:
    void Vibrate(int ms) override { vibrations.push_back(ms); }
    std::vector<int> vibrations;
};

class ScriptedNetwork : public Network {
public:
    bool Reachable() override { return reachable; }
    void Override(int state) override { reachable = state != 0; }
    bool reachable = true;
};

class ScriptedLanguage : public SystemLanguage {
public:
    std::string Code() override { return code; }
    std::string code = "en";
};

class ScriptedStoreApp : public StoreApp {
public:
    void Open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

class ScriptedApplication : public Application {
public:
    void Quit() override { quit = true; }
    bool QuitRequested() const override { return quit; }
    bool quit = false;
};

struct ScriptedPlatform {
    ScriptedAudio audio;
    ScriptedVibration vibration;
    ScriptedNetwork network;
    ScriptedLanguage language;
    ScriptedStoreApp store;
    ScriptedApplication application;

    Platform Facades() { return {&audio, &vibration, &network, &language, &store, &application}; }
};
