// Desktop facades.
#include "platform/desktop_platform.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdio>

void MixerAudio::Open() {
    if (open_) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 1, 1024) < 0) {
        // One line, then silence: a machine without a sound device still plays the game.
        std::fprintf(stderr, "picquiz: no audio device (%s); playing silently\n", SDL_GetError());
        return;
    }
    Mix_AllocateChannels(8);
    open_ = true;
}

MixerAudio::~MixerAudio() {
    for (auto& [k, c] : clips_)
        if (c) Mix_FreeChunk(c);
    if (open_) Mix_CloseAudio();
}

void MixerAudio::PlayOnce(const AudioSource& source, const AudioClip& clip) {
    if (!open_ || clip.name.empty()) return;
    auto it = clips_.find(clip.name);
    if (it == clips_.end()) {
        const std::string file = dir_ + "/" + clip.name + ".wav";
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) std::fprintf(stderr, "picquiz: %s: cannot load the sound: %s\n", file.c_str(), Mix_GetError());
        it = clips_.emplace(clip.name, chunk).first;
    }
    if (it->second) Mix_PlayChannel(source.channel % 8, it->second, 0);
}

void HapticVibration::Open() {
    if (haptic_ || SDL_InitSubSystem(SDL_INIT_HAPTIC) < 0) return;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (h && SDL_HapticRumbleInit(h) == 0) {
            haptic_ = h;
            return;
        }
        if (h) SDL_HapticClose(h);
    }
}

HapticVibration::~HapticVibration() {
    if (haptic_) SDL_HapticClose(static_cast<SDL_Haptic*>(haptic_));
}

void HapticVibration::Vibrate(int milliseconds) {
    if (haptic_) SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(haptic_), 0.75f, static_cast<Uint32>(milliseconds));
}

bool SystemNetwork::Reachable() {
    if (override_ >= 0) return override_ == 1;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        up = i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

std::string LocaleLanguage::Code() {
    std::string code = "en";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) code = locales[0].language;
        SDL_free(locales);
    }
    for (auto& ch : code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return code;
}

void UrlStoreApp::Open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) < 0) std::fprintf(stderr, "picquiz: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}
