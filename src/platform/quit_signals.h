// Ctrl+C and a session's end (SIGINT, SIGTERM) as the window's own quit event. The signals are
// held back from every thread and taken by one that sleeps in sigwait() and, when one comes,
// posts SDL_QUIT: the loop asleep in SDL's event wait wakes at once and ends as a closed window
// does, so that it needs no look at a flag now and then.
#pragma once

#include <signal.h>

#include <thread>

// Holds SIGINT and SIGTERM back from the calling thread and every thread it starts after this;
// call it before any thread exists (threads take their creator's mask). Returns false where the
// system has no such signals.
bool HoldQuitSignals();

// While it lives, a SIGINT or SIGTERM sent to the process posts one SDL_QUIT event (SDL's events
// must be started). It holds the signals back itself, for the threads started after it; its end
// gives the calling thread back the mask it had.
class QuitSignalWatch {
public:
    QuitSignalWatch();
    ~QuitSignalWatch();
    QuitSignalWatch(const QuitSignalWatch&) = delete;
    QuitSignalWatch& operator=(const QuitSignalWatch&) = delete;
    bool Watching() const { return watcher_.joinable(); }   // the thread runs

private:
    std::thread watcher_;
#ifndef _WIN32
    sigset_t before_{};
#endif
};
