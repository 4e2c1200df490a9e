// Monkey play: several seeds of random play on the real game under the sanitizers, with every
// rule checked after every move, on exact frames and on jittered ones. PICQUIZ_MONKEY_SEEDS and PICQUIZ_MONKEY_STEPS make the run
// longer for a release; a failing seed writes the script that replays it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "reliability/monkey.h"

namespace {

long FromEnvironment(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return end && *end == '\0' && n > 0 ? n : fallback;
}

std::vector<std::uint64_t> SeedsFrom(const char* countName, long count, const char* firstName, long first) {
    count = FromEnvironment(countName, count);
    first = FromEnvironment(firstName, first);
    std::vector<std::uint64_t> seeds;
    for (long i = 0; i < count; ++i) seeds.push_back(static_cast<std::uint64_t>(first + i));
    return seeds;
}

// Fixed seeds, so that the test command plays the same games every time; a release run adds
// more after them.
std::vector<std::uint64_t> Seeds() { return SeedsFrom("PICQUIZ_MONKEY_SEEDS", 6, "PICQUIZ_MONKEY_FIRST_SEED", 1); }
// The same play on frames of random length, with stalls, drawn from the seed itself.
std::vector<std::uint64_t> JitterSeeds() { return SeedsFrom("PICQUIZ_MONKEY_JITTER_SEEDS", 5, "PICQUIZ_MONKEY_JITTER_FIRST_SEED", 101); }

void PlayAndReport(std::uint64_t seed, const std::string& frames) {
    const long steps = FromEnvironment("PICQUIZ_MONKEY_STEPS", 2000);
    TempDir dir;
    reliability::Monkey monkey(seed, dir.Path(), {}, frames);
    ASSERT_TRUE(monkey.Game().game) << monkey.Game().error;
    ASSERT_EQ(monkey.Game().error, "");
    const std::string problem = monkey.Play(steps);
    const auto& f = monkey.Figures();
    std::cout << "monkey seed " << seed << " (" << frames << " frames): " << f.steps << " steps, " << monkey.Script().size()
              << " driver lines, " << f.taps << " taps, " << f.swipes << " swipes, " << f.waits << " waits, " << f.adCommands
              << " ad commands, " << f.completions << " levels and " << f.packs << " packs completed, " << f.restChecks << " checks at rest"
              << std::endl;
    if (!problem.empty()) {
        const std::string file = ::testing::TempDir() + "monkey-seed-" + std::to_string(seed) + ".txt";
        std::ofstream(file) << monkey.ReproScript();
        auto script = monkey.Script();
        const std::size_t full = script.size();
        if (full <= 3000) script = reliability::Shrink(script, dir.Path(), 40, frames);
        std::string shortScript;
        for (const auto& line : script) shortScript += line + "\n";
        FAIL() << "seed " << seed << " (" << frames << " frames) broke a rule after " << f.steps << " steps: " << problem
               << "\nthe whole run (" << full << " lines) is in " << file << "\na shorter script that still fails (" << script.size()
               << " lines):\n"
               << shortScript;
    }
    // The run must have played the game, not only tapped at it.
    EXPECT_GT(f.completions, 0) << "no level was completed: the monkey did not reach the interesting states";
    EXPECT_GT(f.restChecks, 0) << "the game never came to rest";
}

class MonkeyPlay : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(MonkeyPlay, NoMoveBreaksTheProgressOrTheScreen) { PlayAndReport(GetParam(), "exact"); }

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyPlay, ::testing::ValuesIn(Seeds()));

class JitteredMonkeyPlay : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(JitteredMonkeyPlay, NoMoveBreaksTheProgressOrTheScreen) { PlayAndReport(GetParam(), "jitter:" + std::to_string(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Seeds, JitteredMonkeyPlay, ::testing::ValuesIn(JitterSeeds()));

}  // namespace
