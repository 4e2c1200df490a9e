// Power cuts and task kills: the headless game is driven through a pipe and killed with SIGKILL
// at random moments, after a random number of commands or a random delay inside one, and is
// started again on the same store each time. The store must always open as it is (nothing set
// aside as damaged), agree with itself, and still hold every completion the game had reported
// before the kill.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "core/store_keys.h"
#include "reliability/invariants.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The game as a child process with a pipe to its commands and one from its output.
class Child {
public:
    explicit Child(const std::string& store) {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
            const std::string assets = AssetsDir();
            execl(PICQUIZ_BINARY, PICQUIZ_BINARY, "--headless", "--script", "-", "--store", store.c_str(), "--assets", assets.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        toGame_ = in[1];
        fromGame_ = out[0];
        errors_ = err[0];
        fcntl(errors_, F_SETFL, O_NONBLOCK);
        signal(SIGPIPE, SIG_IGN);
    }
    ~Child() {
        Kill();
        for (int fd : {toGame_, fromGame_, errors_})
            if (fd >= 0) close(fd);
    }

    bool Send(const std::string& line) {
        const std::string l = line + "\n";
        return write(toGame_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
    }
    // The next line of output, or empty after the timeout or at the end.
    std::string ReadLine(int timeoutMs = 30000) {
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{fromGame_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return {};
            char chunk[65536];
            const ssize_t n = read(fromGame_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // What the game wrote on its error stream so far.
    std::string Errors() {
        char chunk[4096];
        for (ssize_t n; (n = read(errors_, chunk, sizeof chunk)) > 0;) errorText_.append(chunk, static_cast<std::size_t>(n));
        return errorText_;
    }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int toGame_ = -1, fromGame_ = -1, errors_ = -1;
    std::string buffer_, errorText_;
};

using Store = std::map<std::string, int>;

Store StoreOf(const nlohmann::json& dump) {
    Store s;
    for (const auto& [k, v] : dump["store"].items()) s[k] = v.get<int>();
    return s;
}

// Progress only grows: what the game reported must be there after the kill, or more of it.
std::vector<std::string> Lost(const Store& before, const Store& after) {
    std::vector<std::string> lost;
    for (const auto& [k, v] : before) {
        // Every per-pack and per-level key, and the newest pack, only ever grow.
        const auto key = store_keys::Parse(k);
        const bool monotonic = key && (key->family->shape != store_keys::Shape::Plain || k == store_keys::kLastPackNumb);
        if (!monotonic) continue;
        auto it = after.find(k);
        if (it == after.end()) lost.push_back(k + " (was " + std::to_string(v) + ") is gone");
        else if (key->family->shape == store_keys::Shape::PerPack && it->second < v)
            lost.push_back(k + " fell from " + std::to_string(v) + " to " + std::to_string(it->second));
    }
    return lost;
}

// The next thing a player might do, chosen from what the last dump showed.
std::string NextMove(std::mt19937& random, const nlohmann::json& dump) {
    const auto& g = dump["controllers"]["Gameplay_Controller"];
    const auto& nodes = dump["nodes"];
    const bool playShown = nodes["Gameplay"]["shown"].get<bool>();
    std::uniform_int_distribution<int> pick(0, 99);
    const int r = pick(random);
    if (!playShown && r < 60) {
        // On the level grid: open an unlocked level that is still to do.
        const Store s = StoreOf(dump);
        std::vector<int> open;
        for (int p = 0; p < 16; ++p)
            for (int l = 0; l < 4; ++l) {
                if (s.count(store_keys::Unlock(p, l)) && !s.count(store_keys::Complete(p, l))) open.push_back(4 * p + l + 1);
            }
        if (!open.empty()) return "call Gameplay_Controller.ClickOnLevel " + std::to_string(open[pick(random) % open.size()]);
        return "tap Bar/Gameplay Button";
    }
    if (r < 45) return "tap Gameplay/PlayArea/Hint3";
    if (r < 55) return "tap Gameplay/PlayArea/Hint2";
    if (r < 62) return "tap Gameplay/PlayArea/Hint1";
    if (r < 72) return "tap Gameplay/PlayArea/Keyboard/Keys/Key (" + std::to_string(pick(random) % 20) + ")";
    if (r < 76) return "tap Bar/Levels Button";
    if (r < 80) return "tap Bar/Gameplay Button";
    if (r < 83) return "call Popups_Controller.Sound";
    if (r < 85) return "call Popups_Controller." + std::string(pick(random) < 50 ? "EhglishLanguageChose" : "RussianLanguageChose");
    (void)g;
    return "wait " + std::to_string(0.05 + 1.5 * pick(random) / 100.0);
}

// A move that completes a level if one can be completed from here.
std::string CompletingMove(std::mt19937& random, const nlohmann::json& dump) {
    const auto& g = dump["controllers"]["Gameplay_Controller"];
    const Store s = StoreOf(dump);
    const std::string here = store_keys::Complete(g["packNumb"].get<int>(), g["lvlID"].get<int>());
    if (dump["nodes"]["Gameplay"]["shown"].get<bool>() && !s.count(here)) return "tap Gameplay/PlayArea/Hint3";
    return NextMove(random, dump);
}

struct Figures {
    int kills = 0, midCommand = 0, duringStart = 0, completionsKept = 0, restarts = 0;
};

// One store, killed `kills` times. Returns the broken rules, one a line.
std::string KillAndRestart(unsigned seed, int kills, Figures& figures) {
    TempDir dir;
    const std::string store = dir.File("progress.db");
    std::mt19937 random(seed);
    Store reported;                  // the store as the last complete dump before a kill showed it
    std::string faults;
    for (int round = 0; round <= kills; ++round) {
        Child game(store);
        if (!game.Started()) return "cannot start the game";
        if (round > 0 && round < kills && std::uniform_int_distribution<int>(0, 9)(random) == 0) {
            // Killed while it opens the store and writes the level it starts on.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 800)(random)));
            game.Kill();
            ++figures.kills;
            ++figures.duringStart;
            continue;
        }
        // First, the store as this start found it.
        if (!game.Send("dump -")) return "the game did not take its first command";
        const std::string first = game.ReadLine();
        if (first.empty()) return "round " + std::to_string(round) + ": the game did not start: " + game.Errors();
        ++figures.restarts;
        const nlohmann::json start = nlohmann::json::parse(first);
        const Store found = StoreOf(start);
        for (const auto& l : Lost(reported, found)) faults += "round " + std::to_string(round) + ": " + l + "\n";
        for (const auto& b : reliability::CheckStore(found, reliability::InvariantContext{}))
            faults += "round " + std::to_string(round) + ": " + b + "\n";
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().filename().string().find("damaged") != std::string::npos)
                faults += "round " + std::to_string(round) + ": the store was set aside as " + entry.path().string() + "\n";
        if (game.Errors().find("store") != std::string::npos) faults += "round " + std::to_string(round) + ": " + game.Errors();
        for (const auto& [k, v] : found)
            if (const auto key = store_keys::Parse(k); key && key->family->name == std::string("Complete") && reported.count(k))
                ++figures.completionsKept;
        if (!faults.empty()) return faults;
        reported = found;
        if (round == kills) break;

        // Then play a little, learn what the game reports as stored, and kill it: between two
        // commands, or a few milliseconds into one that completes a level, while it writes.
        game.Send("wait 1");
        const int commands = std::uniform_int_distribution<int>(0, 10)(random);
        for (int c = 0; c < commands; ++c) game.Send(NextMove(random, start));
        game.Send("dump -");
        const std::string line = game.ReadLine();
        if (line.empty()) return "the game stopped answering: " + game.Errors();
        const nlohmann::json last = nlohmann::json::parse(line);
        reported = StoreOf(last);
        const bool killedInside = std::uniform_int_distribution<int>(0, 99)(random) < 70;
        if (killedInside) {
            game.Send(CompletingMove(random, last));
            // Its writes are all made within a few milliseconds of the command's arrival.
            const int longest = std::uniform_int_distribution<int>(0, 4)(random) == 0 ? 40000 : 6000;
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, longest)(random)));
        }
        game.Kill();
        ++figures.kills;
        if (killedInside) ++figures.midCommand;
    }
    return faults;
}

class Crashes : public ::testing::TestWithParam<unsigned> {};

TEST_P(Crashes, EveryReportedCompletionSurvivesAKill) {
    const char* env = std::getenv("PICQUIZ_CRASH_KILLS");
    const int kills = env && std::atoi(env) > 0 ? std::atoi(env) : 30;
    Figures f;
    const std::string faults = KillAndRestart(GetParam(), kills, f);
    std::cout << "crash seed " << GetParam() << ": " << f.kills << " kills (" << f.midCommand << " inside a command, " << f.duringStart << " during the start), " << f.restarts
              << " restarts, " << f.completionsKept << " completions found again" << std::endl;
    EXPECT_EQ(faults, "");
    EXPECT_EQ(f.kills, kills);
    EXPECT_GT(f.completionsKept, 0) << "no completion was ever put to the test";
}

// Four stores of 30 kills each: 120 kills in the test command, in parallel.
INSTANTIATE_TEST_SUITE_P(Seeds, Crashes, ::testing::Values(11u, 12u, 13u, 14u));

}  // namespace
