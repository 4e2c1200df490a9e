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

// Made, it holds the signals back from the calling thread (and the threads it starts from then
// on); once started, a SIGINT or SIGTERM sent to the process posts one SDL_QUIT event, one that
// came in between included. Its end stops the watcher and gives the thread back its mask.
class QuitSignalWatch {
public:
    QuitSignalWatch();
    ~QuitSignalWatch();
    QuitSignalWatch(const QuitSignalWatch&) = delete;
    QuitSignalWatch& operator=(const QuitSignalWatch&) = delete;
    void Start();   // SDL's events must be started
    void Stop();    // before SDL's events end; the signals stay held back until the watch ends
    bool Watching() const { return watcher_.joinable(); }   // the thread runs

private:
    std::thread watcher_;
    bool held_ = false;
#ifndef _WIN32
    sigset_t before_{};
#endif
};
