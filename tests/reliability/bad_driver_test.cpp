// The headless driver on hostile input: text that is not UTF-8 in the dump, targets that are
// devices, pipes or folders, a script without newlines, numbers out of range, a store of very
// many keys. Each ends with exit status 0 and a sane result, or 2 and the line named; never a
// signal, a hang, or a deleted file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "reliability/run_binary.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;
using reliability::RunHeadless;

TEST(DriverDump, TextThatIsNotUtf8IsWrittenReplaced) {
    TempDir dir;
    const std::string store = dir.File("progress.db");
    {
        SettingsStore s(store);
        s.SetInt(std::string("bad\xff\xfe key"), 3);
        s.SetInt("Complete0 0", 1);
    }
    // A Russian text file whose strings are not UTF-8: the game plays on with what it can read.
    const std::string assets = reliability::MirrorAssets(dir, "Localization/RU.json");
    std::ifstream in(assets + "/Localization/RU.json", std::ios::binary);
    std::string ru{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::size_t at = ru.find(": \""); at != std::string::npos; at = ru.find(": \"", at + 4)) ru.insert(at + 3, "\xc3\x28\xff");
    std::ofstream(assets + "/Localization/RU.json", std::ios::binary) << ru;
    const auto run = RunHeadless({"--store", store, "--assets", assets, "--system-language", "ru"}, "wait 1\ndump -\nquit\n");
    ASSERT_EQ(run.signal, 0) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const json dump = json::parse(run.out.substr(0, run.out.find('\n')), nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << "the dump is not JSON";
    EXPECT_EQ(dump["store"]["Complete0 0"], 1);
    EXPECT_EQ(dump["store"].size(), SettingsStore(store).All().size()) << "a key was dropped";
    bool badKey = false;
    for (const auto& [k, v] : dump["store"].items()) badKey |= k.rfind("bad", 0) == 0 && v == 3;
    EXPECT_TRUE(badKey) << "the key of bad bytes is not in the dump";
}

struct Target {
    const char* name;
    std::function<std::string(const TempDir&)> make;   // returns the path
};

TEST(DriverFiles, ADeviceAPipeOrAFolderIsRefusedAndLeftAsItWas) {
    std::vector<Target> targets = {
        {"pipe", [](const TempDir& d) { mkfifo(d.File("pipe").c_str(), 0600); return d.File("pipe"); }},
        {"folder", [](const TempDir& d) { fs::create_directory(d.File("folder")); return d.File("folder"); }},
        {"missing folder", [](const TempDir& d) { return d.File("no/such/folder/file"); }},
    };
    // A full device like /dev/full, made here: a failed write once deleted the device it went to.
    if (geteuid() == 0)
        targets.push_back({"full device", [](const TempDir& d) { mknod(d.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)); return d.File("full"); }});
    for (const Target& t : targets)
        for (const char* command : {"screenshot", "dump"}) {
            TempDir dir;
            const std::string path = t.make(dir);
            const bool existed = fs::exists(fs::symlink_status(path));
            const auto type = fs::symlink_status(path).type();
            const auto run = RunHeadless({}, std::string("wait 0.1\n") + command + " " + path + "\nquit\n", 30);
            ASSERT_FALSE(run.timedOut) << command << " to a " << t.name << " blocked";
            EXPECT_EQ(run.signal, 0) << run.err;
            EXPECT_EQ(run.status, 2) << command << " to a " << t.name << " reported success: " << run.err;
            EXPECT_NE(run.err.find("script line 2"), std::string::npos) << run.err;
            if (existed) {
                EXPECT_EQ(fs::symlink_status(path).type(), type) << command << " changed or removed the " << t.name;
            }
            for (const auto& e : fs::directory_iterator(dir.Path()))
                EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << "left behind " << e.path();
        }
}

TEST(DriverFiles, AScreenshotReplacesTheFileWhole) {
    TempDir dir;
    const std::string shot = dir.File("frame.png");
    std::ofstream(shot) << "an older file";
    const auto run = RunHeadless({}, "wait 1\nscreenshot " + shot + "\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(shot, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
}

struct BadLine {
    const char* script;
    const char* says;
};

TEST(DriverScript, OutOfRangeNumbersAndEndlessLinesAreRefusedWithTheLineNamed) {
    const std::string endless(8 * 1024 * 1024, 'w');
    const BadLine cases[] = {
        {"wait 1e19\n", "script line 1"},
        {"wait 1e12\n", "script line 1"},
        {"wait 3601\n", "script line 1"},
        {"wait 1\ndrag 0 0 10 10 1e19\n", "script line 2"},
        {"drag 0 0 1e300 10\n", "script line 1"},
        {"drag 0 0 10 10 -1\n", "script line 1"},
        {endless.c_str(), "longer than"},
    };
    for (const BadLine& c : cases) {
        const auto run = RunHeadless({}, c.script, 60);
        const std::string shown = std::string(c.script).substr(0, 40);
        ASSERT_FALSE(run.timedOut) << shown << ": it ran on";
        EXPECT_EQ(run.signal, 0) << shown << ": " << run.err;
        EXPECT_EQ(run.status, 2) << shown << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << shown << ": " << run.err;
    }
    // The last line of a script needs no newline, and the longest wait is taken.
    const auto ok = RunHeadless({}, "wait 0.5\ndump -", 60);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_FALSE(json::parse(ok.out, nullptr, false).is_discarded());
}

TEST(DriverDump, AStoreOfAHundredThousandKeysIsDumpedWhole) {
    TempDir dir;
    const std::string store = dir.File("progress.db");
    {
        SettingsStore s(store);
        s.Transaction([&] {
            for (int i = 0; i < 100000; ++i) s.SetInt("Extra key " + std::to_string(i), i);
        });
    }
    // Not a speed goal: a dump that grew as the square of the keys took minutes here.
    const auto run = RunHeadless({"--store", store}, "dump -\nquit\n", 240);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.status, 0) << run.err;
    const json dump = json::parse(run.out.substr(0, run.out.find('\n')));
    EXPECT_EQ(dump["store"]["Extra key 99999"], 99999);
    EXPECT_GE(dump["store"].size(), 100000u);
}

}  // namespace
