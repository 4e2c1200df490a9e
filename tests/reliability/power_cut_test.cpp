// Power cuts: the game plays on a file layer that keeps only what was synced, and the power goes
// at a random write or sync during the first start, during completions and during the reset.
// The files are then put back as a disk would leave them, and the store opened afresh must be
// exactly the last state a write returned for, or the one being written when the power went,
// and agree with itself. PICQUIZ_POWER_CUTS sets the cuts a case makes (the longer run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "reliability/invariants.h"
#include "reliability/power_cut_vfs.h"
#include "support/test_support.h"

namespace {

using Store = std::map<std::string, int>;

struct Scenario {
    const char* name;
    Store before;              // in the store when the game starts
    std::vector<std::string> script;
};

std::vector<std::string> Completions(int from, int to) {
    std::vector<std::string> s;
    for (int n = from; n <= to; ++n) s.insert(s.end(), {"call Gameplay_Controller.ClickOnLevel " + std::to_string(n), "wait 1", "tap Gameplay/PlayArea/Hint3", "wait 3"});
    return s;
}

Store ThreeDone() {
    Store s{{"CompleteCount0", 3}, {"KeyPoint", 3}, {"NowPack", 0}, {"NowLevel", 3}};
    for (int l = 0; l < 4; ++l) s["Unlock0 " + std::to_string(l)] = 1;
    for (int l = 0; l < 3; ++l) {
        const std::string at = "0 " + std::to_string(l);
        s["Complete" + at] = s["hintShowWordsLevel" + at] = s["hintDeleteButtonsLevel" + at] = 1;
    }
    return s;
}

std::vector<Scenario> Scenarios() {
    std::vector<std::string> reset = Completions(4, 5);
    reset.insert(reset.end(), {"call Popups_Controller.OkProgress"});
    return {
        {"first start", {}, Completions(1, 2)},
        {"completions", ThreeDone(), Completions(4, 7)},
        {"the reset", ThreeDone(), reset},
    };
}

struct Shard {
    int scenario, shard;
};

void PrintTo(const Shard& s, std::ostream* os) { *os << Scenarios()[s.scenario].name << " " << s.shard; }

int CutsPerCase() {
    const char* n = std::getenv("PICQUIZ_POWER_CUTS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 25;
}

std::string Show(const Store& s) {
    std::string out;
    for (const auto& [k, v] : s) out += k + "=" + std::to_string(v) + " ";
    return out;
}

// One play of the scenario with the power cut at `cutAt` (0: never). Returns the faults; the
// number of writes and syncs the play made goes to `operations`.
std::string PlayAndCut(const Scenario& sc, long cutAt, std::uint64_t seed, long& operations) {
    TempDir dir;
    const std::string path = dir.File("progress.db");
    if (!sc.before.empty()) {
        SettingsStore s(path);
        s.Transaction([&] {
            for (const auto& [k, v] : sc.before) s.SetInt(k, v);
        });
    }
    reliability::PowerCutVfs disk;
    disk.CutAt(cutAt);
    Store acknowledged = sc.before, inFlight = sc.before;   // the two states the file may hold
    bool failed = false;
    {
        GameOptions options;
        options.store = path;
        auto t = StartGame(options);
        if (!t->game) return "the game did not start: " + t->error;
        SettingsStore& store = t->game->store();
        // A store that could not open its file plays in memory: nothing of it is acknowledged.
        const bool onFile = store.Path() == path;
        if (onFile && !store.Unsaved()) acknowledged = inFlight = store.All();
        store.afterWrite = [&] {
            if (onFile) acknowledged = inFlight = store.All();
        };
        auto tell = std::move(store.onCannotSave);
        store.onCannotSave = [&, tell] {
            if (!failed) inFlight = store.All();   // what the first write that failed was writing
            failed = true;
            if (tell) tell();
        };
        for (const auto& line : sc.script) {
            if (disk.Cut()) break;
            const std::string problem = t->driver->Execute(line);
            if (!problem.empty()) return problem + ": " + line;
            if (t->driver->Quit()) break;
        }
        if (disk.Cut() && !failed) inFlight = store.All();   // cut after the last write it made
        store.afterWrite = nullptr;
    }
    operations = disk.Operations();
    if (cutAt == 0) return {};
    disk.Restore(seed);
    SettingsStore after(path);
    std::string faults;
    if (!after.SetAside().empty()) faults += "the store was set aside as damaged\n";
    if (after.All() != acknowledged && after.All() != inFlight)
        faults += "the store holds neither the last written state nor the one in flight:\n  found:    " + Show(after.All()) +
                  "\n  written:  " + Show(acknowledged) + "\n  in flight: " + Show(inFlight) + "\n";
    for (const auto& rule : reliability::CheckStore(after.All(), reliability::InvariantContext{.freshStore = sc.before.empty()}))
        faults += rule + "\n";
    return faults;
}

class PowerCuts : public ::testing::TestWithParam<Shard> {};

TEST_P(PowerCuts, TheStoreIsTheLastWrittenStateOrTheOneInFlight) {
    const Scenario sc = Scenarios()[GetParam().scenario];
    long total = 0;
    ASSERT_EQ(PlayAndCut(sc, 0, 0, total), "") << sc.name;
    ASSERT_GT(total, 10) << "the play wrote almost nothing: the file layer is not in use";
    std::mt19937_64 random(1000 * GetParam().scenario + GetParam().shard);
    for (int i = 0; i < CutsPerCase(); ++i) {
        const long cutAt = std::uniform_int_distribution<long>(1, total)(random);
        const std::uint64_t seed = random();
        long ops = 0;
        const std::string faults = PlayAndCut(sc, cutAt, seed, ops);
        ASSERT_EQ(faults, "") << sc.name << ": power cut at write or sync " << cutAt << " of " << total << " (seed " << seed << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Disk, PowerCuts,
                         ::testing::Values(Shard{0, 0}, Shard{0, 1}, Shard{0, 2}, Shard{1, 0}, Shard{1, 1}, Shard{1, 2}, Shard{2, 0},
                                           Shard{2, 1}, Shard{2, 2}),
                         [](const auto& info) {
                             std::string n = std::string(Scenarios()[info.param.scenario].name) + "_" + std::to_string(info.param.shard);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
