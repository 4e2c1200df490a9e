// Desktop facades.
#include "platform/desktop_platform.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdio>
#include <limits>
#include <type_traits>

// SDL2_mixer's entry points. On the desktop the library is loaded after the first frame, so that
// starting the game maps neither it nor what it brings (FluidSynth, GLib, JACK and theirs); the
// browser build links it in.
struct MixerAudio::Api {
    void* library = nullptr;
    int (*OpenAudioDevice)(int, Uint16, int, int, const char*, int) = nullptr;
    void (*CloseAudio)() = nullptr;
    int (*AllocateChannels)(int) = nullptr;
    Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int) = nullptr;
    void (*FreeChunk)(Mix_Chunk*) = nullptr;
    int (*PlayChannelTimed)(int, Mix_Chunk*, int, int) = nullptr;
    int (*Playing)(int) = nullptr;
    void (*HookMusic)(void (*)(void*, Uint8*, int), void*) = nullptr;

    // Every entry point, or false with SDL's error set.
    bool Load() {
#ifdef __EMSCRIPTEN__
        OpenAudioDevice = Mix_OpenAudioDevice;
        CloseAudio = Mix_CloseAudio;
        AllocateChannels = Mix_AllocateChannels;
        LoadWAV_RW = Mix_LoadWAV_RW;
        FreeChunk = Mix_FreeChunk;
        PlayChannelTimed = Mix_PlayChannelTimed;
        Playing = Mix_Playing;
        HookMusic = Mix_HookMusic;
        return true;
#else
#if defined(_WIN32)
        library = SDL_LoadObject("SDL2_mixer.dll");
#elif defined(__APPLE__)
        library = SDL_LoadObject("libSDL2_mixer-2.0.0.dylib");
#else
        library = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
#endif
        if (!library) return false;
        const auto find = [this](auto& entry, const char* name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(SDL_LoadFunction(library, name));
            return entry != nullptr;
        };
        return find(OpenAudioDevice, "Mix_OpenAudioDevice") && find(CloseAudio, "Mix_CloseAudio") &&
               find(AllocateChannels, "Mix_AllocateChannels") && find(LoadWAV_RW, "Mix_LoadWAV_RW") && find(FreeChunk, "Mix_FreeChunk") &&
               find(PlayChannelTimed, "Mix_PlayChannelTimed") && find(Playing, "Mix_Playing") && find(HookMusic, "Mix_HookMusic");
#endif
    }
    // NOTE: the library stays loaded: SDL2_mixer keeps state of its own (its decoders' list)
    // that unloading would cut loose.
};

MixerAudio::MixerAudio(std::string soundsDir) : dir_(std::move(soundsDir)) {}

void MixerAudio::Open() {
    if (open_) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        // One line, then silence: a machine without a sound device still plays the game.
        std::fprintf(stderr, "picquiz: no audio (%s); playing silently\n", SDL_GetError());
        return;
    }
    open_ = true;
#ifdef __EMSCRIPTEN__
    mix_ = std::make_unique<Api>();
    mix_->Load();   // linked in: nothing to wait for
#else
    // The library is mapped on a thread of its own, after the first frame and out of the way
    // of the frames: the first tap that sounds then waits for none of it.
    loading_ = std::async(std::launch::async, [] {
        Loaded l;
        l.api = std::make_unique<Api>();
        if (!l.api->Load()) {
            l.error = SDL_GetError();   // SDL's error is the thread's own
            l.api.reset();
        }
        return l;
    });
#endif
}

bool MixerAudio::OpenStream() {
    if (streaming_) return true;
    if (!mix_ && loading_.valid()) {
        Loaded l = loading_.get();
        if (!l.api) {
            std::fprintf(stderr, "picquiz: no audio (%s); playing silently\n", l.error.c_str());
            reported_ = true;
        }
        mix_ = std::move(l.api);
    }
    if (!mix_) return false;
    // The format is fixed (SDL converts to the device's if it differs), so that the clips,
    // converted once when loaded, still fit the stream after it is closed and opened again.
    // On the desktop 512 frames (11.6 ms) a buffer: a tap on an open stream waits at most one
    // buffer for its click, which then stays within a frame; the stream is open only around a
    // sound. A page's audio runs on the browser's main thread, so it keeps the longer buffer.
#ifdef __EMSCRIPTEN__
    constexpr int kBufferFrames = 1024;
#else
    constexpr int kBufferFrames = 512;
#endif
    // SDL2_mixer starts the device mixing inside its open, so a clip played once the open has
    // returned can miss the first buffer; a device that plays in long blocks then plays it a
    // block later (the bare null sink: two seconds). The music hook runs at the start of every
    // buffer's mixing, before the channels: it starts the waiting clip there. The game has no
    // music for the hook to displace.
    mix_->HookMusic(&MixerAudio::StartWaitingClip, this);
    if (mix_->OpenAudioDevice(44100, MIX_DEFAULT_FORMAT, 1, kBufferFrames, nullptr, 0) < 0) {
        waiting_ = nullptr;
        if (!reported_) std::fprintf(stderr, "picquiz: no audio device (%s); playing silently\n", SDL_GetError());
        reported_ = true;
        return false;
    }
    mix_->AllocateChannels(8);
    streaming_ = true;
    return true;
}

MixerAudio::~MixerAudio() {
    if (loading_.valid()) mix_ = loading_.get().api;
    if (!mix_) return;
    if (streaming_) mix_->CloseAudio();
    for (auto& [k, c] : clips_)
        if (c) mix_->FreeChunk(c);
}

void MixerAudio::StartWaitingClip(void* self, std::uint8_t*, int) {
    auto* audio = static_cast<MixerAudio*>(self);
    if (Mix_Chunk* clip = audio->waiting_.exchange(nullptr)) audio->mix_->PlayChannelTimed(audio->waitingChannel_, clip, 0, -1);
}

void MixerAudio::PlayOnce(const AudioSource& source, const AudioClip& clip) {
    if (!open_ || clip.name.empty()) return;
    if (!streaming_) {
        // A clip loaded before waits for the stream's first buffer (a clip's first play loads
        // it, which needs the stream open).
        const auto known = clips_.find(clip.name);
        if (known != clips_.end() && known->second && (mix_ || loading_.valid())) {
            waitingChannel_ = source.channel % 8;
            waiting_ = known->second;
        }
        if (!OpenStream()) return;
        if (afterOpen_) afterOpen_();
        quietSince_ = -1;
        if (Mix_Chunk* waiting = waiting_.exchange(nullptr)) mix_->PlayChannelTimed(waitingChannel_, waiting, 0, -1);
        if (known != clips_.end()) return;
    }
    quietSince_ = -1;
    auto it = clips_.find(clip.name);
    if (it == clips_.end()) {
        const std::string file = dir_ + "/" + clip.name + ".wav";
        SDL_RWops* in = SDL_RWFromFile(file.c_str(), "rb");
        Mix_Chunk* chunk = in ? mix_->LoadWAV_RW(in, 1) : nullptr;
        if (!in) std::fprintf(stderr, "picquiz: %s: cannot open the sound file\n", file.c_str());
        else if (!chunk) std::fprintf(stderr, "picquiz: %s: cannot load the sound: %s\n", file.c_str(), SDL_GetError());
        it = clips_.emplace(clip.name, chunk).first;
    }
    if (it->second) mix_->PlayChannelTimed(source.channel % 8, it->second, 0, -1);
}

bool MixerAudio::Sounding() const { return streaming_ && mix_ && mix_->Playing(-1) > 0; }

void MixerAudio::Rest(double now) {
#ifdef __EMSCRIPTEN__
    // A page may make only a few audio contexts, and each open makes one: it keeps its stream.
    (void)now;
#else
    if (!streaming_) return;
    if (Sounding()) {
        quietSince_ = -1;
        return;
    }
    if (quietSince_ < 0) quietSince_ = now;
    if (now - quietSince_ < kQuietSeconds) return;
    mix_->CloseAudio();
    streaming_ = false;
    quietSince_ = -1;
#endif
}

double MixerAudio::NextRest(double now) const {
#ifdef __EMSCRIPTEN__
    (void)now;
    return std::numeric_limits<double>::infinity();
#else
    if (!streaming_) return std::numeric_limits<double>::infinity();
    if (quietSince_ >= 0) return quietSince_ + kQuietSeconds;
    return now + kSoundingLookSeconds;
#endif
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
