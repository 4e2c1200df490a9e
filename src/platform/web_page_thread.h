// The page's own thread. The game runs in a worker beside the page (web/CMakeLists.txt), and
// some calls only the page's thread can make: the document and the window, vibration, new tabs,
// the file system with its IndexedDB copy of the save folder, the page's own messages.
#pragma once

#include <emscripten/threading.h>

#include <functional>

namespace page_thread {

namespace detail {
inline void Call(int work) { (*reinterpret_cast<const std::function<void()>*>(work))(); }
}  // namespace detail

// Runs `work` on the page's thread and returns once it has run; at once when called there.
inline void Run(const std::function<void()>& work) {
    if (emscripten_is_main_runtime_thread()) {
        work();
        return;
    }
    emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VI, &detail::Call, reinterpret_cast<int>(&work));
}

// Queues `work` (a plain function: nothing of the caller's has to outlive the call) for the
// page's thread without waiting for it.
inline void Post(void (*work)()) {
    if (emscripten_is_main_runtime_thread()) work();
    else emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, work);
}

}  // namespace page_thread
