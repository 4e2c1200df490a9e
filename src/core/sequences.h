// Timed sequences: routines that wait a number of seconds between steps, written as C++20
// coroutines. Several run at once; a running one is never cancelled. All resume on the game clock.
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

class Sequences {
public:
    ~Sequences();

    // Runs the routine at once up to its first wait, then keeps it until it ends.
    void Start(Routine routine);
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
    };
    void Suspend(std::coroutine_handle<> h, double seconds);
    void Resume(std::coroutine_handle<> h);

    std::vector<Waiting> waiting_;
    std::vector<std::coroutine_handle<>> owned_;  // every live routine, destroyed when it ends
    double now_ = 0;
    unsigned long long order_ = 0;
};
