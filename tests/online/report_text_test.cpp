#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "online/reports.h"
#include "platform/path_mapping.h"
#include "tests/support/test_folders.h"

using namespace online;

namespace {

// An absolute path in this system's form: as written on Linux, on drive C: with '\' on Windows.
std::string native(const std::string& unixPath) {
    if (platform::isAbsolutePath(unixPath)) return unixPath;
    std::string path = "C:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

TEST(ReportTextTest, StripFoldersCutsEveryFolderPathToItsLastComponent) {
    const std::vector<std::string> folders = {native("/srv/quorvex data"), native("/home/ann/")};
    struct Case {
        std::string log;
        std::string stripped;
    };
    const Case cases[] = {
        {"", ""},
        {"no paths here\nsecond", "no paths here\nsecond\n"},
        {"a/b/c stays: not a folder path\n", "a/b/c stays: not a folder path\n"},
        {"open sdmc:/roms/gba/Game.gba", "open Game.gba\n"},
        {"open \"sdmc:/roms/gba/Game.gba\" ok", "open \"Game.gba\" ok\n"},
        // The path runs to the next quote or the line's end, words after it included.
        {"loaded sdmc:/roms/a.gba from sdmc:/cores/x", "loaded x\n"},
        {"loaded sdmc:/roms/a.gba fine\n", "loaded a.gba fine\n"},
        {"\"sdmc:/a/b\" and \"sdmc:/c/d/e\"\r\n", "\"b\" and \"e\"\r\n"},
        {"sdmc:/", "\n"},
        {"save " + native("/srv/quorvex data/saves/x.srm") + "\n", "save x.srm\n"},
        {"cfg \"" + native("/home/ann/.config/retroarch/retroarch.cfg") + "\" read",
         "cfg \"retroarch.cfg\" read\n"},
        {"home is " + native("/home/ann"), "home is ann\n"},
        {native("/home/annabel/notes.txt"), "notes.txt\n"},  // a longer name under the same prefix
        {"mixed \"sdmc:/a/b\", \"" + native("/home/ann/c/d") + "\"\nplain\n",
         "mixed \"b\", \"d\"\nplain\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(online::Reports::stripFolders(c.log, folders), c.stripped) << c.log;
    }
    // The root or a relative folder would cut text that merely holds a '/': ignored.
    EXPECT_EQ(online::Reports::stripFolders("a /b/c and x/y\n", {"/", "", "x", "//"}),
              "a /b/c and x/y\n");
}

TEST(ReportTextTest, StripFoldersTakesThisMachinesDataAndHomeFolders) {
    qxtest::TempFolder root;
    platform::platformSetFoldersForTest(root.path() + "/app", root.path() + "/data");
    // The home folder as each system names it: HOME on Linux, USERPROFILE on Windows.
    const std::string home = native("/home/qx-report-tester");
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"HOME", "USERPROFILE"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        setenv(name, home.c_str(), 1);
    }
    const std::string stripped =
        online::Reports::stripFolders("a " + root.path() + "/data/config/x.ini\nb " +
                                      native("/home/qx-report-tester/g/h.log") + "\n");
    for (const auto& [name, value] : saved) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    platform::platformSetFoldersForTest("", "");
    EXPECT_EQ(stripped, "a x.ini\nb h.log\n");
}

TEST(ReportTextTest, JsonEscapeKeepsValidUtf8AndReplacesBrokenBytes) {
    struct Case {
        std::string bytes;
        std::string escaped;
    };
    const Case cases[] = {
        {"plain text ~ \x7F", "plain text ~ \x7F"},
        {"quote \" and back\\slash", "quote \\\" and back\\\\slash"},
        {"line\r\nnext\ttab", "line\\nnext\\ttab"},
        {std::string("nul\0bell\x07"
                     "esc\x1B",
                     13),
         "nul\\u0000bell\\u0007esc\\u001b"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
        // A log cut inside a character, a stray continuation byte, an overlong form, a
        // surrogate and a code point past U+10FFFF: each bad byte becomes U+FFFD.
        {"\xA9 end", "\\ufffd end"},
        {"cut \xE2\x82", "cut \\ufffd\\ufffd"},
        {"\xC0\xAF", "\\ufffd\\ufffd"},
        {"\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd"},
        {"\xF4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
        {"\xC3"
         "A",
         "\\ufffdA"},  // the lead byte does not swallow the letter after it
        {"\xFF\xFE", "\\ufffd\\ufffd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(online::Reports::jsonEscape(c.bytes), c.escaped) << c.bytes;
    }
}

class ReportFilesTest : public qxtest::FoldersTest {
protected:
    void writeWithTime(const std::string& path, const std::string& text, int64_t mtime) {
        qxtest::writeFileWithTime(path, text, mtime);
    }
};

TEST_F(ReportFilesTest, TheExcerptIsTheEndOfTheWholeFile) {
    std::string log;
    for (int i = 0; i < 40001; ++i) log += static_cast<char>('a' + i % 26);
    qxtest::writeFile(data() + "/run.log", log);
    EXPECT_EQ(online::Reports::readFileTail("sdmc:/run.log", 40001), log);
    EXPECT_EQ(online::Reports::readFileTail("sdmc:/run.log", 40000),
              log.substr(1));  // loses its first
    EXPECT_EQ(online::Reports::readFileTail("sdmc:/run.log", 50000), log);
    EXPECT_EQ(online::Reports::readFileTail("sdmc:/missing.log", 40000), "");
    EXPECT_EQ(online::Reports::readFileTail("sdmc:/run.log", 0), "");

    // Past the 2 MiB that the crash test reads, the excerpt still ends where the log ends.
    const std::string big = std::string(3 * 1024 * 1024, 'x') + "the crash line\n";
    qxtest::writeFile(data() + "/big.log", big);
    EXPECT_EQ(online::Reports::readFileTail("sdmc:/big.log", 40000),
              big.substr(big.size() - 40000));
}

TEST_F(ReportFilesTest, FindNewestLogSearchesFourLevelsForNamesEndingInLog) {
    const std::string root = data() + "/switch/dolphin";
    writeWithTime(root + "/top.log", "", 1000);
    writeWithTime(root + "/1/2/3/4/deep.log", "", 2000);      // four levels below: found
    writeWithTime(root + "/1/2/3/4/5/deeper.log", "", 9000);  // five: not
    writeWithTime(root + "/a/.log", "", 9000);                // name not longer than 4
    writeWithTime(root + "/a/upper.LOG", "", 9000);           // case matters
    writeWithTime(root + "/a/log.txt", "", 9000);
    std::filesystem::create_directories(root + "/a/folder.log");  // a folder is entered, not taken

    std::string best;
    int64_t time = 0;
    online::Reports::findNewestLog("sdmc:/switch/dolphin", 4, best, time);
    EXPECT_EQ(best, "sdmc:/switch/dolphin/1/2/3/4/deep.log");
    EXPECT_EQ(time, 2000);

    // Equal times keep the earlier find; a strictly newer one replaces it.
    writeWithTime(root + "/b/same.log", "", 2000);
    online::Reports::findNewestLog("sdmc:/switch/dolphin/b", 4, best, time);
    EXPECT_EQ(best, "sdmc:/switch/dolphin/1/2/3/4/deep.log");
    writeWithTime(root + "/b/same.log", "", 2001);
    online::Reports::findNewestLog("sdmc:/switch/dolphin/b", 4, best, time);
    EXPECT_EQ(best, "sdmc:/switch/dolphin/b/same.log");

    std::string none;
    int64_t noTime = 0;
    online::Reports::findNewestLog("sdmc:/switch/missing", 4, none, noTime);
    EXPECT_EQ(none, "");
}

}  // namespace
