// Running the headless binary with a time limit.
#include "reliability/run_binary.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "support/test_support.h"

namespace reliability {

namespace {

// Runs a program as a forked child whose output goes to files in a temporary folder, and builds a
// linked view of the assets in which one path is real. RunHeadless writes the script, completes
// the arguments, forks, polls until the child ends or the deadline passes, then turns the wait
// status and both files into a BinaryRun. MirrorAssets works on its own; the path it returns suits
// an `--assets` argument.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string MirrorAssets(const TempDir& dir, const std::string& copied) {
    namespace fs = std::filesystem;
    const fs::path root = dir.File("assets");
    std::function<void(const fs::path&, const fs::path&, const fs::path&)> mirror = [&](const fs::path& from, const fs::path& to,
                                                                                        const fs::path& rest) {
        fs::create_directories(to);
        for (const auto& e : fs::directory_iterator(from)) {
            const fs::path name = e.path().filename();
            // `rest` is what remains of `copied` below this level. For `a/b.png`, `a` matches at
            // the top and becomes a real folder, then `b.png` matches inside it and is copied;
            // every sibling is one link, a whole subtree included.
            const bool onTheWay = !rest.empty() && *rest.begin() == name;
            if (!onTheWay) {
                fs::create_symlink(e.path(), to / name);
            } else if (e.is_directory()) {
                fs::path next;
                for (auto it = std::next(rest.begin()); it != rest.end(); ++it) next /= *it;
                mirror(e.path(), to / name, next);
            } else {
                fs::copy_file(e.path(), to / name);
            }
        }
    };
    mirror(AssetsDir(), root, copied);
    return root.string();
}

// Counts newlines, so a last line without one is not counted.
int BinaryRun::Lines() const { return static_cast<int>(std::count(err.begin(), err.end(), '\n')); }

BinaryRun RunHeadless(const std::vector<std::string>& args, const std::string& script, double seconds) {
    TempDir io;
    std::ofstream(io.File("script.txt"), std::ios::binary) << script;
    std::vector<std::string> argv = {PICQUIZ_BINARY, "--headless", "--script", io.File("script.txt")};
    if (std::find(args.begin(), args.end(), "--assets") == args.end()) argv.insert(argv.end(), {"--assets", AssetsDir()});
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = io.File("out.txt"), err = io.File("err.txt");
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leaves through _exit, so it neither flushes buffers inherited from the parent
        // nor runs its exit handlers.
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    BinaryRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits without WNOHANG to reap the killed child and fill `status`, so a run that
            // timed out normally reports SIGKILL in `signal` too.
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

}  // namespace reliability
