// Whole-file reads: every byte of the file (NULs and all, past any buffer's size), and a clear
// answer for what is not a readable file, with nothing of a failed read left behind; whole-file
// writes that replace the file's contents.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/whole_file.h"
#include "support/temp_dir.h"

namespace {

std::string Bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    return s;
}

void Write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

TEST(WholeFile, ReadsEveryByte) {
    TempDir dir;
    // Empty, one byte, NULs in the middle, and sizes around and well past a stream's buffer.
    for (const std::size_t n : {0u, 1u, 4095u, 4096u, 4097u, 300000u}) {
        const std::string want = Bytes(n);
        Write(dir.File("f"), want);
        std::string got = "left over";
        EXPECT_EQ(ReadWholeFile(dir.File("f"), got), WholeFile::Read) << n;
        EXPECT_EQ(got.size(), n);
        EXPECT_TRUE(got == want) << "the bytes of a " << n << "-byte file differ";
    }
}

TEST(WholeFile, ReadsAFilesStartOnly) {
    TempDir dir;
    const std::string bytes = Bytes(5000);
    Write(dir.File("f"), bytes);
    std::string out;
    EXPECT_EQ(ReadFileStart(dir.File("f"), 24, out), WholeFile::Read);
    EXPECT_TRUE(out == bytes.substr(0, 24));
    // A file shorter than asked for gives what it has.
    EXPECT_EQ(ReadFileStart(dir.File("f"), 9000, out), WholeFile::Read);
    EXPECT_TRUE(out == bytes);
    EXPECT_EQ(ReadFileStart(dir.File("absent"), 24, out), WholeFile::Missing);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ReadFileStart(dir.Path(), 24, out), WholeFile::NotAFile);
    EXPECT_EQ(ReadFileStart("/proc/self/mem", 24, out), WholeFile::Unreadable);
}

TEST(WholeFile, SaysWhatIsWrongAndKeepsNothing) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string file;
        WholeFile want;
        const char* problem;
    };
    const Case cases[] = {
        {"a missing file", dir.File("absent.json"), WholeFile::Missing, "no such file"},
        {"a file in a missing folder", dir.File("gone/absent.json"), WholeFile::Missing, "no such file"},
        {"a folder", dir.File("folder"), WholeFile::NotAFile, "not a regular file"},
        {"a named pipe (reading it would wait forever)", dir.File("pipe"), WholeFile::NotAFile, "not a regular file"},
        // A regular file whose first byte cannot be read: Linux refuses to read address 0 of a
        // process's memory.
        {"a file that fails as it is read", "/proc/self/mem", WholeFile::Unreadable, "cannot be read"},
    };
    for (const Case& c : cases) {
        std::string out = "left over";
        EXPECT_EQ(ReadWholeFile(c.file, out), c.want) << c.what;
        EXPECT_EQ(out, "") << c.what;
        EXPECT_STREQ(WholeFileProblem(c.want), c.problem) << c.what;
    }
}

TEST(WholeFile, AWriteReplacesTheFileWhole) {
    TempDir dir;
    // Made, then replaced by shorter contents (nothing of the longer ones left at its end), then
    // by none at all.
    for (const std::size_t n : {300000u, 3u, 0u}) {
        const std::string want = Bytes(n);
        EXPECT_TRUE(WriteWholeFile(dir.File("f"), want.data(), want.size())) << n;
        std::string got;
        EXPECT_EQ(ReadWholeFile(dir.File("f"), got), WholeFile::Read) << n;
        EXPECT_TRUE(got == want) << "a " << n << "-byte write read back as " << got.size() << " bytes";
    }
    // Where there is no file to write, it says so and makes nothing.
    const std::string bytes = "x";
    EXPECT_FALSE(WriteWholeFile(dir.File("gone/f"), bytes.data(), bytes.size()));
    EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));
    std::filesystem::create_directory(dir.File("folder"));
    EXPECT_FALSE(WriteWholeFile(dir.File("folder"), bytes.data(), bytes.size()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
    // Nothing is left beside the file, written or refused.
    EXPECT_FALSE(std::filesystem::exists(dir.File("f.part")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("folder.part")));
}

TEST(WholeFile, AKeptFolderIsReadFromMemoryAndTheRestFromDisk) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("kept/sub"));
    Write(dir.File("kept/a.json"), "{\"a\": 1}");
    Write(dir.File("kept/sub/b.png"), Bytes(70000));
    Write(dir.File("outside.txt"), "on disk");
    EXPECT_EQ(KeepFolderInMemory(dir.File("kept")), 2u);

    // Gone from the disk, still read whole: from memory, under any spelling of the same path.
    std::filesystem::remove_all(dir.File("kept/sub"));
    std::string out;
    EXPECT_EQ(ReadWholeFile(dir.File("kept/sub/b.png"), out), WholeFile::Read);
    EXPECT_TRUE(out == Bytes(70000));
    EXPECT_EQ(ReadWholeFile(dir.File("kept/./sub/../sub/b.png"), out), WholeFile::Read);
    EXPECT_TRUE(out == Bytes(70000));
    EXPECT_EQ(ReadWholeFile(dir.File("kept/a.json"), out), WholeFile::Read);
    EXPECT_EQ(out, "{\"a\": 1}");
    EXPECT_EQ(ReadFileStart(dir.File("kept/sub/b.png"), 24, out), WholeFile::Read);
    EXPECT_TRUE(out == Bytes(24));

    // What was never kept still comes from the disk, missing files and folders included.
    Write(dir.File("outside.txt"), "changed on disk");
    EXPECT_EQ(ReadWholeFile(dir.File("outside.txt"), out), WholeFile::Read);
    EXPECT_EQ(out, "changed on disk");
    Write(dir.File("kept/new.json"), "new");
    EXPECT_EQ(ReadWholeFile(dir.File("kept/new.json"), out), WholeFile::Read);
    EXPECT_EQ(out, "new");
    EXPECT_EQ(ReadWholeFile(dir.File("kept/absent.json"), out), WholeFile::Missing);
    EXPECT_EQ(ReadWholeFile(dir.File("kept"), out), WholeFile::NotAFile);

    // A folder that is not there keeps nothing.
    EXPECT_EQ(KeepFolderInMemory(dir.File("no such folder")), 0u);
}

TEST(WholeFile, SaysWhichFilesAreKeptInMemory) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("pics/sub"));
    std::filesystem::create_directories(dir.File("pics2"));
    Write(dir.File("pics/sub/small.png"), Bytes(40));
    Write(dir.File("pics2/other.png"), Bytes(10));
    EXPECT_FALSE(KeptInMemory(dir.File("pics/sub/small.png")));   // nothing kept yet
    ASSERT_EQ(KeepFolderInMemory(dir.File("pics")), 1u);
    // Any spelling of a kept file's path; never a folder, a file that was not there, or one
    // beside the kept folder whose folder's name only begins like it.
    EXPECT_TRUE(KeptInMemory(dir.File("pics/sub/small.png")));
    EXPECT_TRUE(KeptInMemory(dir.File("pics/./sub//small.png")));
    EXPECT_FALSE(KeptInMemory(dir.File("pics/sub")));
    EXPECT_FALSE(KeptInMemory(dir.File("pics")));
    EXPECT_FALSE(KeptInMemory(dir.File("pics/absent.png")));
    EXPECT_FALSE(KeptInMemory(dir.File("pics2/other.png")));
    // A file added after the folder was kept is read from the disk, and is not kept.
    Write(dir.File("pics/new.png"), Bytes(5));
    EXPECT_FALSE(KeptInMemory(dir.File("pics/new.png")));
}
