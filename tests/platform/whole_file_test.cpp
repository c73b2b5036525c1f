#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_error_words.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/unreadable_file.h"

namespace {

using platform::FileRead;
using platform::readWholeFile;

class WholeFileTest : public qxtest::FoldersTest {};

TEST_F(WholeFileTest, ReadsEveryByteOrSaysWhyNot) {
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13);
    qxtest::writeFile(data() + "/big.bin", big);
    std::string bytes = "stale";
    EXPECT_EQ(readWholeFile("sdmc:/big.bin", bytes), FileRead::whole);
    EXPECT_TRUE(bytes == big);
    EXPECT_EQ(platform::readFileBytes(data() + "/big.bin"), big);  // a local path too

    qxtest::writeFile(data() + "/empty", "");
    EXPECT_EQ(readWholeFile("sdmc:/empty", bytes), FileRead::whole);
    EXPECT_EQ(bytes, "");

    bytes = "stale";
    EXPECT_EQ(readWholeFile("sdmc:/missing", bytes), FileRead::unopened);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(platform::readFileBytes("sdmc:/missing"), "");

    // A folder opens but can't be read on Linux; Windows doesn't open it at all.
    std::filesystem::create_directories(data() + "/folder");
#ifdef _WIN32
    EXPECT_EQ(readWholeFile("sdmc:/folder", bytes), FileRead::unopened);
#else
    EXPECT_EQ(readWholeFile("sdmc:/folder", bytes), FileRead::cutShort);
#endif
    EXPECT_EQ(bytes, "");
}

TEST_F(WholeFileTest, AStoredFileThatIsThereButCantBeReadIsNotAMissingOne) {
    using platform::FileFound;
    qxtest::writeFile(data() + "/file.ini", "\xEF\xBB\xBFkey = value\n");
    std::filesystem::create_directories(data() + "/folder.ini");
    struct Case {
        const char* path;
        FileFound found;
        int error;
        std::string text;
    };
    for (const Case& c : {Case{"sdmc:/file.ini", FileFound::read, 0, "key = value\n"},
                          Case{"sdmc:/missing.ini", FileFound::missing, 0, ""},
                          Case{"sdmc:/file.ini/under.ini", FileFound::missing, 0, ""},
                          Case{"sdmc:/folder.ini", FileFound::unreadable, EISDIR, ""}}) {
        SCOPED_TRACE(c.path);
        std::string text = "stale";
        const platform::StoredRead read = platform::readStoredText(c.path, text);
        EXPECT_EQ(read.found, c.found);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(text, c.text);
    }

    std::string text;
    {
        qxtest::UnreadableFile held(data() + "/file.ini");
        const platform::StoredRead read = platform::readStoredText("sdmc:/file.ini", text);
        EXPECT_EQ(read.found, FileFound::unreadable);
#ifdef _WIN32
        EXPECT_EQ(read.error, EBUSY);  // held open by another program, not forbidden
#else
        EXPECT_EQ(read.error, EACCES);
#endif
    }
    EXPECT_EQ(platform::readStoredText("sdmc:/file.ini", text).found, FileFound::read);
}

// A FIFO that no program writes, whose open for reading would wait for one, and a link to
// /dev/zero, whose read would never end, made by the machine's own programs (under Wine, those
// of the machine underneath); and a file beyond the bound its reader sets.
TEST_F(WholeFileTest, WhatIsNotAPlainFileWithinItsBoundIsNotReadAndIsToldApart) {
    using platform::FileFound;
    const std::string pipe = data() + "/pipe.txt";
    const std::string zeros = data() + "/zeros.txt";
    const std::string full = data() + "/full.txt";
    ASSERT_EQ(qxtest::runChild({"/usr/bin/mkfifo", pipe}).exitCode, 0);
    ASSERT_EQ(qxtest::runChild({"/bin/ln", "-s", "/dev/zero", zeros}).exitCode, 0);
    qxtest::writeFile(full, std::string(100, 'x'));
    struct Case {
        std::string path;
        size_t limit;
        FileRead read;
        FileFound found;
        int error;
    };
    std::vector<Case> cases = {
        {pipe, 4096, FileRead::notPlain, FileFound::unreadable, ENXIO},
        {zeros, 4096, FileRead::notPlain, FileFound::unreadable, ENXIO},
        {full, 99, FileRead::tooLarge, FileFound::unreadable, EOVERFLOW},
        {full, 100, FileRead::whole, FileFound::read, 0},
    };
#ifdef _WIN32
    // Windows' own devices answer to their names in every folder.
    cases.push_back({data() + "/NUL", 4096, FileRead::notPlain, FileFound::unreadable, ENXIO});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " within " + std::to_string(c.limit));
        std::string bytes = "stale";
        EXPECT_EQ(readWholeFile(c.path, bytes, c.limit), c.read);
        EXPECT_EQ(bytes, c.read == FileRead::whole ? std::string(100, 'x') : "");
        const platform::StoredRead stored = platform::readStoredText(c.path, bytes, c.limit);
        EXPECT_EQ(stored.found, c.found);
        EXPECT_EQ(stored.error, c.error);
        EXPECT_EQ(platform::isPlainFile(c.path, c.limit), c.read == FileRead::whole);
    }
    EXPECT_EQ(platform::fileErrorWords(ENXIO, "last-launch.txt"),
              "last-launch.txt is not a plain file");
    EXPECT_EQ(platform::fileErrorWords(EOVERFLOW, "library.tsv"), "library.tsv is too large");
    // The FIFO and the link are still what they were. They go as they came: under Wine the
    // removal of the test's folder would wait on the FIFO.
    EXPECT_EQ(qxtest::runChild({"/usr/bin/test", "-p", pipe}).exitCode, 0);
    EXPECT_EQ(qxtest::runChild({"/usr/bin/test", "-L", zeros}).exitCode, 0);
    EXPECT_EQ(qxtest::runChild({"/bin/rm", pipe, zeros}).exitCode, 0);
}

TEST_F(WholeFileTest, CopyFileCopiesBytesAndCreatesNothingFromAMissingSource) {
    std::string big(40000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    qxtest::writeFile(data() + "/src.bin", big);
    platform::copyFile("sdmc:/src.bin", "sdmc:/dst.bin");
    EXPECT_EQ(qxtest::readFile(data() + "/dst.bin"), big);
    platform::copyFile("sdmc:/missing", "sdmc:/never");
    EXPECT_FALSE(qxtest::pathExists(data() + "/never"));
}

}  // namespace
