// Timed sequences: routines that wait a number of seconds between steps, written as C++20
// coroutines. Several run at once; the game never cancels one, but the engine hands out a handle
// for each that can ask whether it runs and stop it. All resume on the game clock.
#pragma once

#include <coroutine>
#include <exception>
#include <vector>

class Sequences;

// The return type of a timed sequence: `Routine Foo() { ...; co_await Wait(0.9); ... }`.
class Routine {
public:
    struct promise_type {
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    std::coroutine_handle<promise_type> Release() {
        auto h = handle_;
        handle_ = {};
        return h;
    }

private:
    std::coroutine_handle<promise_type> handle_;
};

// One started routine as its starter sees it. A default handle names no routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool Running() const;   // started, and neither ended nor stopped
    void Stop();            // destroys it at its present wait (or, from inside, at its next one)

private:
    friend class Sequences;
    RoutineHandle(Sequences* owner, unsigned long long id) : owner_(owner), id_(id) {}
    Sequences* owner_ = nullptr;
    unsigned long long id_ = 0;
};

class Sequences {
public:
    ~Sequences();

    // Runs the routine at once up to its first wait, then keeps it until it ends.
    RoutineHandle Start(Routine routine);
    bool Runs(unsigned long long id) const;   // the routine of that handle is alive
    void Stop(unsigned long long id);         // destroys it, never resuming it again
    // Resumes every routine whose wait has run out by `now` (the game clock, seconds).
    void Update(double now);
    bool Busy() const { return !waiting_.empty(); }
    double NextWake() const;    // earliest resume time, or infinity

    struct Wait {
        Sequences& owner;
        double seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { owner.Suspend(h, seconds); }
        void await_resume() const noexcept {}
    };
    Wait After(double seconds) { return Wait{*this, seconds}; }    // co_await it in a routine

private:
    struct Waiting {
        std::coroutine_handle<> handle;
        double wake;
        unsigned long long order;
        unsigned long long id;    // the routine's, so that a frame reused by a newer one is told apart
    };
    struct Owned {
        std::coroutine_handle<> handle;
        unsigned long long id;
        bool stopped;       // asked to stop while it ran: destroyed as soon as it suspends
    };
    void Suspend(std::coroutine_handle<> h, double seconds);
    void Resume(std::coroutine_handle<> h);
    void Destroy(std::coroutine_handle<> h);

    std::vector<Waiting> waiting_;
    std::vector<Owned> owned_;    // every live routine, destroyed when it ends
    std::coroutine_handle<> resuming_;   // the routine running now, if any
    unsigned long long nextId_ = 1;
    double now_ = 0;
    unsigned long long order_ = 0;
};
