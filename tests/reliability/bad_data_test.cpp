// Bad data: stores holding values the game never writes, store files that are not databases,
// a store folder that cannot be written, a full disk, and a built game with one of its files
// missing or cut short. The game either starts sanely or stops with one message naming the
// file; it never crashes, and it never writes over a store it could not read.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "gameplay/gameplay_controller.h"
#include "platform/desktop_platform.h"
#include "reliability/monkey.h"
#include "reliability/run_binary.h"
#include "render/png_file.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

int triedInputs = 0;   // the figure the reliability notes quote

// ---- Stores holding what the game never writes ----

struct StrangeStore {
    const char* name;
    std::map<std::string, int> values;
};

const StrangeStore kStrangeStores[] = {
    {"pack 99", {{"NowPack", 99}, {"NowLevel", 0}}},
    {"level -1", {{"NowPack", 0}, {"NowLevel", -1}}},
    {"level without pack", {{"NowLevel", 2}}},
    {"pack without level", {{"NowPack", 3}}},
    {"key points 17", {{"KeyPoint", 17}}},
    {"key points -3", {{"KeyPoint", -3}}},
    {"language 7", {{"Language", 7}}},
    {"language -1", {{"Language", -1}}},
    {"pack count 9", {{"CompleteCount3", 9}, {"NowPack", 3}, {"NowLevel", 1}, {"Unlock3 1", 1}}},
    {"pack count -4", {{"CompleteCount0", -4}}},
    {"last pack 40", {{"lastPackNumb", 40}, {"NowPack", 2}, {"NowLevel", 0}}},
    {"last pack -2", {{"lastPackNumb", -2}, {"NowPack", 1}, {"NowLevel", 0}}},
    {"unknown keys", {{"Bogus", 5}, {"Complete99 99", 1}, {"Unlock-1 0", 1}, {"hintShowWordsLevel0 7", 1}, {"", 3}, {"NowPack ", 4}}},
    {"negative counters", {{"hintDeleteButtonCount", -5}, {"hintShowWordsCount", -1}, {"showAnswerCount", -100}}},
    {"huge values", {{"NowPack", 2147483647}, {"NowLevel", -2147483647 - 1}, {"KeyPoint", 2147483647}, {"CompleteCount1", 2147483647}}},
    {"switches of any value", {{"NoSound", 0}, {"NoVibration", -9}, {"NoMusic", 12}}},
    {"all at once",
     {{"NowPack", 99}, {"NowLevel", -1}, {"KeyPoint", 17}, {"Language", 7}, {"CompleteCount3", 9}, {"Bogus", 1}, {"lastPackNumb", 40}}},
};

void PrintTo(const StrangeStore& s, std::ostream* os) { *os << s.name; }

class StrangeValues : public ::testing::TestWithParam<StrangeStore> {};

TEST_P(StrangeValues, TheGameStartsSanelyAndPlaysOn) {
    ++triedInputs;
    TempDir dir;
    reliability::Monkey monkey(7, dir.Path(), GetParam().values);
    ASSERT_TRUE(monkey.Game().game) << monkey.Game().error;
    auto* g = monkey.Game().engine().Get<Gameplay_Controller>();
    EXPECT_GE(g->keyPoint, 0);
    EXPECT_LE(g->keyPoint, 3);
    // A few hundred moves of play on it, with the rules of the screen after each.
    const std::string problem = monkey.Play(300);
    EXPECT_EQ(problem, "") << GetParam().name << "\n" << monkey.ReproScript();
}

INSTANTIATE_TEST_SUITE_P(Stores, StrangeValues, ::testing::ValuesIn(kStrangeStores), [](const auto& info) {
    std::string n;
    for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
});

// ---- Store files that are not stores ----

struct BrokenFile {
    const char* name;
    std::function<std::string(const std::string& good)> bytes;   // from a good store's bytes
};

TEST(BadStoreFile, IsSetAsideUntouchedAndTheGameStartsAfresh) {
    TempDir made;
    {
        SettingsStore good(made.File("good.db"));
        good.SetInt("Complete0 0", 1);
        good.SetInt("CompleteCount0", 1);
    }
    // Fold the journal in, so that the file alone holds the store.
    { SettingsStore reopen(made.File("good.db")); }
    const std::string good = Read(made.File("good.db"));
    ASSERT_GT(good.size(), 512u);
    const BrokenFile cases[] = {
        {"text", [](const std::string&) { return std::string("this is not a database\n"); }},
        {"random bytes", [](const std::string&) {
             std::string s;
             for (int i = 0; i < 8192; ++i) s += static_cast<char>((i * 7919 + 13) % 251);
             return s;
         }},
        {"header only", [](const std::string& g) { return g.substr(0, 100); }},
        {"cut in half", [](const std::string& g) { return g.substr(0, g.size() / 2); }},
        {"zeros", [](const std::string& g) { return std::string(g.size(), '\0'); }},
    };
    for (const BrokenFile& c : cases) {
        ++triedInputs;
        TempDir dir;
        const std::string store = dir.File("progress.db");
        const std::string bytes = c.bytes(good);
        Write(store, bytes);
        GameOptions options;
        options.store = store;
        auto t = StartGame(options);
        ASSERT_TRUE(t->game) << c.name << ": " << t->error;
        ASSERT_EQ(t->Run("wait 1\ntap Gameplay/PlayArea/Hint3\nwait 2"), "") << c.name;
        const std::string aside = t->game->store().SetAside();
        ASSERT_NE(aside, "") << c.name << ": the store was not set aside";
        EXPECT_EQ(Read(aside), bytes) << c.name << ": the unreadable store was changed";
        // The fresh store works and keeps the play that followed.
        SettingsStore again(store);
        EXPECT_EQ(again.SetAside(), "") << c.name;
        EXPECT_TRUE(again.HasKey("Complete0 0")) << c.name;
    }
}

// ---- A store that cannot be written ----

// Makes a folder (and the files in it) impossible to change, also for root.
class ReadOnly {
public:
    explicit ReadOnly(std::string dir) : dir_(std::move(dir)) {
        if (geteuid() == 0) {
            ok_ = std::system(("chattr +i '" + dir_ + "' 2>/dev/null").c_str()) == 0;
        } else {
            fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
            ok_ = true;
        }
    }
    ~ReadOnly() {
        if (geteuid() == 0) std::system(("chattr -i '" + dir_ + "' 2>/dev/null").c_str());
        else fs::permissions(dir_, fs::perms::owner_all);
    }
    bool ok() const { return ok_; }

private:
    std::string dir_;
    bool ok_ = false;
};

TEST(UnwritableStore, TheProgressIsReadPlayGoesOnAndTheFileIsLeftAsItWas) {
    ++triedInputs;
    TempDir dir;
    const std::string folder = dir.File("saves");
    fs::create_directory(folder);
    const std::string store = folder + "/progress.db";
    {
        SettingsStore s(store);
        s.SetInt("NowPack", 0);
        s.SetInt("NowLevel", 2);
        s.SetInt("Unlock0 2", 1);
        s.SetInt("Complete0 0", 1);
        s.SetInt("CompleteCount0", 1);
        s.SetInt("KeyPoint", 1);
    }
    { SettingsStore fold(store); }
    const std::string before = Read(store);
    ReadOnly lock(folder);
    ASSERT_TRUE(lock.ok()) << "cannot make a folder read-only here";
    {
        GameOptions options;
        options.store = store;
        auto t = StartGame(options);
        ASSERT_TRUE(t->game) << t->error;
        auto* g = t->engine().Get<Gameplay_Controller>();
        EXPECT_EQ(g->lvlID, 2) << "the stored progress was not read";
        EXPECT_EQ(g->keyPoint, 1);
        ASSERT_EQ(t->Run("wait 1\ntap Gameplay/PlayArea/Hint3\nwait 2\ntap Bar/Levels Button\nwait 1"), "");
        EXPECT_EQ(t->game->store().SetAside(), "") << "a readable store was set aside";
        EXPECT_EQ(reliability::CheckAlways(*t, reliability::InvariantContext{.freshStore = false, .gameWrittenStore = false}),
                  std::vector<std::string>{});
    }
    EXPECT_EQ(Read(store), before) << "the store in a read-only folder was changed";
    for (const auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path().filename(), "progress.db");
}

TEST(UnwritableStore, AStorePathUnderAFilePlaysInMemory) {
    ++triedInputs;
    TempDir dir;
    Write(dir.File("plain"), "a file, not a folder");
    GameOptions options;
    options.store = dir.File("plain") + "/progress.db";
    auto t = StartGame(options);
    ASSERT_TRUE(t->game) << t->error;
    ASSERT_EQ(t->Run("wait 1\ntap Gameplay/PlayArea/Hint3\nwait 2"), "");
    EXPECT_TRUE(t->engine().Store().HasKey("Complete0 0")) << "play must go on in memory";
    EXPECT_EQ(Read(dir.File("plain")), "a file, not a folder");
}

// The headless game in a child process whose files may not grow past `limit` bytes: a full
// disk as the store sees it. Returns the exit status (or 128 + the signal) and its messages.
int RunWithFileLimit(const std::string& store, const std::string& script, rlim_t limit, std::string& errors) {
    TempDir io;
    Write(io.File("script.txt"), script);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails with EFBIG instead
        const std::string err = io.File("stderr.txt");
        if (!freopen(err.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        const std::string assets = AssetsDir(), scriptFile = io.File("script.txt");
        execl(PICQUIZ_BINARY, PICQUIZ_BINARY, "--headless", "--script", scriptFile.c_str(), "--store", store.c_str(), "--assets",
              assets.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    errors = Read(io.File("stderr.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(FullDisk, WritesThatDoNotFitFailQuietlyAndTheStoreKeepsWhatItHad) {
    ++triedInputs;
    TempDir dir;
    const std::string store = dir.File("progress.db");
    {
        SettingsStore s(store);
        for (int l = 0; l < 3; ++l) {
            s.SetInt("Complete0 " + std::to_string(l), 1);
            s.SetInt("hintShowWordsLevel0 " + std::to_string(l), 1);
            s.SetInt("hintDeleteButtonsLevel0 " + std::to_string(l), 1);
            s.SetInt("Unlock0 " + std::to_string(l), 1);
        }
        s.SetInt("Unlock0 3", 1);
        s.SetInt("CompleteCount0", 3);
        s.SetInt("KeyPoint", 3);
        s.SetInt("NowPack", 0);
        s.SetInt("NowLevel", 3);
    }
    { SettingsStore fold(store); }
    const auto before = SettingsStore(store).All();
    const rlim_t limit = fs::file_size(store);   // not one byte more: the journal cannot be written
    std::string errors;
    const int status =
        RunWithFileLimit(store, "wait 1\ntap Gameplay/PlayArea/Hint3\nwait 2\ntap Bar/Gameplay Button\nwait 1\ndump -\nquit\n", limit, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(errors.find("store"), std::string::npos) << "the failed writes went unreported: " << errors;
    SettingsStore after(store);
    EXPECT_EQ(after.SetAside(), "") << errors;
    for (const auto& [k, v] : before) EXPECT_EQ(after.GetInt(k, -999), v) << k;
    EXPECT_EQ(reliability::CheckStore(after.All(), reliability::InvariantContext{.freshStore = false}), std::vector<std::string>{});
}

// ---- A built game with one file missing or cut short ----

struct Damage {
    const char* file;          // under the assets folder
    const char* how;           // "missing", "truncated", "garbage", "empty"
    bool mayStart;             // a game that can do without it (a text, a sprite) starts
};

const Damage kDamages[] = {
    {"scene/main.json", "missing", false},           {"scene/main.json", "truncated", false},
    {"scene/main.json", "garbage", false},           {"scene/main.json", "empty", false},
    {"scene/gameplay.json", "missing", false},       {"scene/gameplay.json", "truncated", false},
    {"scene/settings.json", "truncated", false},     {"scene/popups.json", "garbage", false},
    {"catalogue/levels.json", "missing", false},     {"catalogue/levels.json", "truncated", false},
    {"catalogue/levels.json", "garbage", false},     {"catalogue/levels.json", "empty", false},
    {"Localization/EN.json", "missing", true},       {"Localization/EN.json", "truncated", true},
    {"Localization/EN.json", "garbage", true},       {"Localization/RU.json", "empty", true},
    {"config.json", "truncated", false},             {"config.json", "garbage", false},
    {"config.json", "missing", true},                {"sprites/keys/A.png", "truncated", true},
    {"sprites/keys/A.png", "missing", true},         {"sprites/keys/A.png", "garbage", true},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.file << " " << d.how; }

class DamagedAssets : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedAssets, StartSanelyOrStopWithOneMessageNamingTheFile) {
    ++triedInputs;
    const Damage d = GetParam();
    TempDir dir;
    const std::string assets = reliability::MirrorAssets(dir, d.file);
    const std::string file = assets + "/" + d.file;
    const std::string good = Read(file);
    const std::string how = d.how;
    if (how == "missing") fs::remove(file);
    else if (how == "truncated") Write(file, good.substr(0, good.size() / 3));
    else if (how == "empty") Write(file, "");
    else Write(file, std::string("\x89PNG\r\n\x1a\n\xff\xfe{{[[\"\"::,,\x00\x01", 20) + good.substr(good.size() / 2, 64));

    // A store with progress in it: a game that cannot start must leave it as it was.
    const std::string store = dir.File("progress.db");
    {
        SettingsStore s(store);
        s.SetInt("Complete0 0", 1);
        s.SetInt("CompleteCount0", 1);
        s.SetInt("KeyPoint", 1);
    }
    { SettingsStore fold(store); }
    const std::string storeBefore = Read(store);

    TempDir io;
    const std::string shot = io.File("frame.png");
    Write(io.File("script.txt"), "wait 1\ntap Gameplay/PlayArea/Keyboard/Keys/Key (0)\ntap Bar/Settings Button\nwait 1\nscreenshot " + shot +
                                     "\ntap Bar/Levels Button\nwait 1\nscreenshot " + shot + "\nquit\n");
    const std::string command = std::string(PICQUIZ_BINARY) + " --headless --script " + io.File("script.txt") + " --store " + store +
                                " --assets " + assets + " > " + io.File("out.txt") + " 2> " + io.File("err.txt");
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << d.file << " " << d.how << ": the game died of signal " << WTERMSIG(raw);
    const int status = WEXITSTATUS(raw);
    const std::string errors = Read(io.File("err.txt"));
    EXPECT_TRUE(status == 0 || status == 1) << d.file << " " << d.how << ": exit status " << status << "\n" << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
    if (status == 1) {
        EXPECT_FALSE(d.mayStart) << d.file << " " << d.how << ": the game could have started without it:\n" << errors;
        // One clear message: one line, naming the damaged file.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find(fs::path(d.file).filename().string()), std::string::npos) << "the message does not name the file: " << errors;
        EXPECT_EQ(Read(store), storeBefore) << "a game that did not start changed the store";
    } else {
        // It started: the progress it found is there, and it played.
        SettingsStore after(store);
        EXPECT_TRUE(after.HasKey("Complete0 0"));
        EXPECT_EQ(after.GetInt("KeyPoint"), 1);
    }
    if (!d.mayStart) {
        EXPECT_EQ(status, 1) << d.file << " " << d.how << " should have stopped the game:\n" << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedAssets, ::testing::ValuesIn(kDamages), [](const auto& info) {
    std::string n = std::string(info.param.file) + "_" + info.param.how;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// ---- A picture whose header lies about its size ----

TEST(HugeSprite, A68BytePngClaiming60000By60000IsRefusedBeforeAnythingIsAllocated) {
    ++triedInputs;
    // A valid PNG header and image data of 16 bytes, whose header says 60000 x 60000 pixels.
    const std::string png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\xea\x60\x00\x00\xea\x60\x08\x06\x00\x00\x00\x80\xd2"
        "\x75\x42\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\x40\x05\x00\x00\x10\x00\x01\x39\xbd\x8f\x65\x00\x00\x00\x00\x49\x45"
        "\x4e\x44\xae\x42\x60\x82",
        68);
    TempDir dir;
    const std::string assets = reliability::MirrorAssets(dir, "sprites/keys/A.png");
    Write(assets + "/sprites/keys/A.png", png);
    std::string error;
    SDL_Surface* s = LoadPng(assets + "/sprites/keys/A.png", error);
    EXPECT_EQ(s, nullptr);
    if (s) SDL_FreeSurface(s);
    EXPECT_NE(error.find("60000 x 60000"), std::string::npos) << error;
    // The game draws on without the key's picture.
    const auto run = reliability::RunHeadless({"--assets", assets}, "wait 1\nscreenshot " + dir.File("frame.png") + "\nquit\n");
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("A.png"), std::string::npos) << "the refused picture was not named: " << run.err;
}

// ---- Sounds ----

TEST(DamagedSounds, AClipThatCannotBeReadIsSkipped) {
    TempDir dir;
    const std::string sounds = AssetsDir() + "/sounds";
    for (const auto& e : fs::directory_iterator(sounds)) fs::copy_file(e.path(), dir.File(e.path().filename().string()));
    Write(dir.File("click.wav"), Read(sounds + "/click.wav").substr(0, 30));   // a header cut short
    Write(dir.File("wrong.wav"), "RIFF\xff\xff\xff\x7fWAVEfmt garbage");         // lies about its size
    fs::remove(dir.File("hint.wav"));
    Write(dir.File("delete.wav"), "");
    triedInputs += 4;
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    {
        ::testing::internal::CaptureStderr();
        MixerAudio audio(dir.Path());
        audio.Open();
        const char* broken[] = {"click", "wrong", "hint", "delete"};
        for (int round = 0; round < 2; ++round)
            for (int channel = 0; channel < 4; ++channel) audio.PlayOnce(AudioSource{channel}, AudioClip{broken[channel]});
        audio.PlayOnce(AudioSource{5}, AudioClip{"right"});
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (said.find("no audio device") == std::string::npos) {
            EXPECT_EQ(Mix_Playing(5), 1) << "a good clip did not play beside the broken ones";
            for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(Mix_Playing(channel), 0) << broken[channel];
            // Each broken clip is named once, not at every tap.
            for (const char* clip : broken) {
                const std::string name = std::string(clip) + ".wav";
                const auto first = said.find(name);
                EXPECT_NE(first, std::string::npos) << name << " was not reported: " << said;
                EXPECT_EQ(said.find(name, first + 1), std::string::npos) << name << " was reported twice: " << said;
            }
        } else {
            ADD_FAILURE() << "the dummy audio driver did not open: " << said;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

struct Tally : ::testing::Environment {
    void TearDown() override { std::cout << "bad data: " << triedInputs << " bad inputs tried" << std::endl; }
};
const auto* tally = ::testing::AddGlobalTestEnvironment(new Tally);

}  // namespace
