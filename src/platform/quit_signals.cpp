// The quit signals' watcher: a thread blocked in sigwait() that turns SIGINT and SIGTERM into
// SDL_QUIT (SDL_PushEvent may be called from any thread, and wakes a thread waiting for events).
#include "platform/quit_signals.h"

#include <SDL.h>

#include <atomic>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace {

#ifndef _WIN32
sigset_t QuitSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Set before the watch sends its own thread the signal that ends its wait.
std::atomic<bool> ending{false};
#endif

}  // namespace

bool HoldQuitSignals() {
#ifndef _WIN32
    const sigset_t set = QuitSet();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
#else
    return false;
#endif
}

QuitSignalWatch::QuitSignalWatch() {
#ifndef _WIN32
    const sigset_t set = QuitSet();
    held_ = pthread_sigmask(SIG_BLOCK, &set, &before_) == 0;
#endif
}

void QuitSignalWatch::Start() {
#ifndef _WIN32
    if (!held_ || watcher_.joinable()) return;
    ending = false;
    watcher_ = std::thread([] {
        const sigset_t set = QuitSet();
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            if (ending) return;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
#endif
}

void QuitSignalWatch::Stop() {
#ifndef _WIN32
    if (!watcher_.joinable()) return;
    ending = true;
    // Sent to the watcher alone; it holds SIGTERM back too, so its sigwait() takes it.
    pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
#endif
}

QuitSignalWatch::~QuitSignalWatch() {
    Stop();
#ifndef _WIN32
    if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
#endif
}
