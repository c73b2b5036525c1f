/*
 * Checks the zip writer from the outside: tests create files below a data folder, pack them with
 * writeZip(), and have Python's zipfile and the unzip program read the result. Paths go to the
 * writer in their sdmc:/ form and to the readers in native form. Sources must be given in archive
 * order, because the i-th member is compared with the i-th source. Further tests look at raw
 * header bytes, limits, unreadable files, and what remains on disk after a failure.
 */
#include "tools/zip_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_folders.h"

using namespace tools;

namespace {

// Python's zipfile reads the archive back: testzip(), then one line per member with the raw
// name (hex), method, flags, DOS date and time, size, versions, the system it was made on,
// external attributes and
// whether its bytes equal those of the matching source file given on the command line.
const char* const pythonReader = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print('bad', z.testzip())
sources = sys.argv[2:]
for i, info in enumerate(z.infolist()):
    data = z.read(info)
    raw = info.filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')
    same = i < len(sources) and open(sources[i], 'rb').read() == data
    print(raw.hex(), info.compress_type, info.flag_bits,
          '%04d-%02d-%02d-%02d-%02d-%02d' % info.date_time, info.file_size,
          info.create_version, info.extract_version, info.create_system, info.external_attr,
          len(info.extra),
          int(same))
)";

// One line printed by the Python reader, with the fields in the order they are printed. Those
// after the first that fails to parse keep their -1.
struct Member {
    std::string name;
    int method = -1;
    int flags = -1;
    // Joined with dashes, such as 2021-03-04-05-06-08, so that >> takes it as one word.
    std::string dateTime;
    long long size = -1;
    int madeBy = -1;
    int needed = -1;
    int madeOn = -1;
    // Needs more than 32 signed bits: a regular file with mode 0600 gives 0100600 << 16, which is
    // 2172649472.
    long external = -1;
    int extraLength = -1;
    bool sameBytes = false;
};

// Turns pairs of hex digits back into bytes: "504b" becomes "PK". The reader sends names this way
// because a name may hold spaces, which would split the line, or bytes that aren't UTF-8. A lone
// digit at the end is dropped.
std::string hexDecoded(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

struct PythonView {
    bool read = false;  // the reader ran and testzip() found no bad member
    std::vector<Member> members;
    // Everything the reader printed, kept for the failure messages.
    std::string output;
};

// Runs the reader script on the archive and parses what it prints. The sources must be native
// paths in the order of the archive's members; a member without a source at its index comes back
// with sameBytes false.
PythonView readWithPython(const std::string& archive, const std::vector<std::string>& sources) {
    // After "-c" and the script, Python puts the next argument in sys.argv[1], so the archive
    // comes first and the sources start at sys.argv[2].
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", pythonReader, archive};
    argv.insert(argv.end(), sources.begin(), sources.end());
    const qxtest::ChildResult result = qxtest::runChild(argv);
    PythonView view;
    view.output = result.output;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        // testzip() returns None when no member is bad. The exit code is checked as well, since
        // the script may print this line and still fail later while reading a member.
        if (line == "bad None") {
            view.read = result.exited && result.exitCode == 0;
            continue;
        }
        std::istringstream fields(line);
        Member member;
        std::string hexName;
        int same = 0;
        fields >> hexName >> member.method >> member.flags >> member.dateTime >> member.size >>
            member.madeBy >> member.needed >> member.madeOn >> member.external >>
            member.extraLength >> same;
        member.name = hexDecoded(hexName);
        member.sameBytes = same == 1;
        view.members.push_back(member);
    }
    return view;
}

// Debian's unzip tests every member's CRC.
qxtest::ChildResult testWithUnzip(const std::string& archive) {
    return qxtest::runChild({"/usr/bin/unzip", "-t", archive});
}

// The same seed gives the same bytes on each run. Deflate can't shrink such data, so tests use it
// where a member should be stored at its full length.
std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// Repeats similar lines, which deflate shrinks well, until there is enough text, then cuts it to
// exactly the size asked for, often in the middle of a line.
std::string compressibleText(size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += "slot " + std::to_string(line % 97) + "\tSuper Mario Bros. 3\t1200\r\n";
    }
    text.resize(size);
    return text;
}

// Permission bits with setuid, setgid and sticky, but without the file type, which the caller
// adds. A failed stat gives -1.
long modeOf(const std::string& path) {
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : -1;
}

// Sets access and modification time alike. A failed ASSERT returns from this helper alone; the
// calling test is marked as failed but runs on.
void setModified(const std::string& path, time_t when) {
    struct utimbuf times = {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Takes the date as people write it and shifts it to what struct tm expects: years from 1900,
// months from 0. March 2021 becomes 121 and 2. The result depends on the machine's time zone, as
// the archive's local stamps do, so the expected dates hold in any zone.
time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime() work out whether summer time applies on that date.
    local.tm_isdst = -1;
    return mktime(&local);
}

class ZipWriterTest : public qxtest::FoldersTest {
protected:
    // Writes a fixture below the data folder and returns its sdmc:/ path.
    std::string fixture(const std::string& relative, const std::string& content) {
        qxtest::writeFile(data() + "/" + relative, content);
        return "sdmc:/" + relative;
    }
    // Cuts the six characters of "sdmc:/" and puts the data folder in front, so it must be given a
    // path that starts with them.
    std::string native(const std::string& sdmcPath) { return data() + "/" + sdmcPath.substr(6); }
    // Keeps the order, which readWithPython() relies on to pair sources with members.
    std::vector<std::string> natives(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const std::string& path : paths) out.push_back(native(path));
        return out;
    }
    std::string archive = "sdmc:/config/quorvex/backups/quorvex-backup-20240305-1407.zip";
    void SetUp() override {
        qxtest::FoldersTest::SetUp();
        // The writer doesn't make the target's folder: without it writeZip() fails, as
        // FailuresKeepTheOldArchive shows with another path.
        std::filesystem::create_directories(data() + "/config/quorvex/backups");
    }
};

TEST_F(ZipWriterTest, MixedFilesExtractWithUnzipAndPython) {
    // Covers an empty file, text and noise of a few kilobytes, both again at several megabytes,
    // and a name with a space and non-ASCII letters.
    const std::vector<std::string> files = {
        fixture("config/quorvex/saves/empty.srm", ""),
        fixture("config/quorvex/library.tsv", compressibleText(3000)),
        fixture("retroarch/saves/a.srm", randomBytes(4096, 1)),
        fixture("retroarch/states/big.state", compressibleText(6 * 1024 * 1024 + 17)),
        fixture("retroarch/states/noise.state", randomBytes(3 * 1024 * 1024 + 5, 2)),
        fixture("config/quorvex/saves/Pok\xC3\xA9mon \xE6\x97\xA5\xE6\x9C\xAC.sav", "utf-8 name"),
    };
    // A private save keeps its own mode bits in the archive.
    ASSERT_EQ(chmod(native(files[2]).c_str(), 0600), 0);
    std::atomic<int32_t> counter{0};
    // Filled beforehand to show that a successful run leaves the caller's text alone.
    std::string error = "earlier message";
    tools::ZipSummary summary;
    ASSERT_TRUE(tools::writeZip(archive, files, error, &counter, &summary));
    EXPECT_EQ(error, "earlier message");
    EXPECT_EQ(counter.load(), 6);
    EXPECT_EQ(summary.entries, 6);
    EXPECT_EQ(summary.skipped, 0);
    EXPECT_EQ(summary.leftOut, 0);
    // The archive is built under a temporary name, which must be gone after success.
    EXPECT_FALSE(qxtest::pathExists(native(archive) + ".tmp"));

    const qxtest::ChildResult unzip = testWithUnzip(native(archive));
    EXPECT_TRUE(unzip.exited && unzip.exitCode == 0) << unzip.output;
    EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output;

    const PythonView view = readWithPython(native(archive), natives(files));
    ASSERT_TRUE(view.read) << view.output;
    ASSERT_EQ(view.members.size(), 6u) << view.output;
    // Method 8 is deflate and 0 is stored. Text of 3000 bytes and more is deflated; the two random
    // files and the short one would not get smaller, so they are stored.
    const struct {
        const char* name;
        int method;
    } expected[] = {
        {"config/quorvex/saves/empty.srm", 0},
        {"config/quorvex/library.tsv", 8},
        {"retroarch/saves/a.srm", 0},
        {"retroarch/states/big.state", 8},
        {"retroarch/states/noise.state", 0},
        {"config/quorvex/saves/Pok\xC3\xA9mon \xE6\x97\xA5\xE6\x9C\xAC.sav", 0},
    };
    for (size_t i = 0; i < 6; ++i) {
        const Member& member = view.members[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(member.name, expected[i].name);
        EXPECT_EQ(member.method, expected[i].method);
        // Bit 11 marks the name as UTF-8 and is set for plain ASCII names too. As no other bit is
        // set, bit 3 included, the sizes and CRC belong in the local header and not in a
        // descriptor behind the data.
        EXPECT_EQ(member.flags, 0x800);
        EXPECT_EQ(member.size, static_cast<long long>(qxtest::readFile(native(files[i])).size()));
        // Means version 2.0 of the format, the one that deflate needs; stored members carry it as
        // well.
        EXPECT_EQ(member.madeBy, 20);
        EXPECT_EQ(member.needed, 20);
        // Unix, with the regular file's type and mode bits in the high half.
        EXPECT_EQ(member.madeOn, 3);
        // For the file set to 0600 above this is 0100600 << 16. The low half, meant for DOS
        // attributes, stays zero.
        EXPECT_EQ(member.external, (0100000L | modeOf(native(files[i]))) << 16);
        EXPECT_EQ(member.extraLength, 0);
        EXPECT_TRUE(member.sameBytes);
    }
    // A short text gains nothing from deflate and is stored, like the empty file.
    const std::string shortName = fixture("config/quorvex/saves/one.txt", "x");
    ASSERT_TRUE(tools::writeZip(archive, {shortName}, error));
    const PythonView shortView = readWithPython(native(archive), {native(shortName)});
    ASSERT_EQ(shortView.members.size(), 1u) << shortView.output;
    EXPECT_EQ(shortView.members[0].method, 0);
}

// An empty file leaves no data between the headers, so each offset follows from the name's length
// alone. The name has 30 bytes: the central directory starts at 60, the end record at 136, and the
// archive is 158 bytes long.
TEST_F(ZipWriterTest, ArchiveLayoutMatchesTheFormat) {
    const std::string file = fixture("config/quorvex/saves/empty.srm", "");
    std::string error;
    ASSERT_TRUE(tools::writeZip(archive, {file}, error));
    const std::string bytes = qxtest::readFile(native(archive));
    const std::string name = "config/quorvex/saves/empty.srm";
    // Local header, central directory entry and end record have fixed parts of 30, 46 and 22
    // bytes, and the name is stored twice. An extra field or archive comment would make the sum
    // fail.
    ASSERT_EQ(bytes.size(), 30 + name.size() + 46 + name.size() + 22);
    // Zip numbers are little-endian. The casts to unsigned char matter where char is signed: a
    // byte of 0x80 or more would otherwise turn negative and spoil the bits above it.
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(u32(14), 0u);  // CRC of nothing
    // Compressed size here and plain size four bytes on, both zero for an empty file.
    EXPECT_EQ(u32(18), 0u);
    EXPECT_EQ(u32(22), 0u);
    EXPECT_EQ(bytes.substr(30, name.size()), name);
    const size_t central = 30 + name.size();
    EXPECT_EQ(bytes.substr(central, 4), "PK\x01\x02");
    EXPECT_EQ(u32(central + 42), 0u);  // local header offset
    const size_t end = central + 46 + name.size();
    EXPECT_EQ(bytes.substr(end, 4), "PK\x05\x06");
    // Entries on this disk and, in the next check, in the whole archive; they agree because there
    // is one volume.
    EXPECT_EQ(u16(end + 8), 1u);
    EXPECT_EQ(u16(end + 10), 1u);
    // Size of the central directory, then its offset: 76 and 60 here. Readers find the members
    // through these two.
    EXPECT_EQ(u32(end + 12), 46 + name.size());
    EXPECT_EQ(u32(end + 16), central);
    // Length of the archive comment, which would follow the end record.
    EXPECT_EQ(u16(end + 20), 0u);
}

TEST_F(ZipWriterTest, EntryNames) {
    // The prefix is dropped when it is exactly "sdmc:/" in lower case, and so are the slashes that
    // then lead the name. "sdmc:a/b" has no slash after the colon and "SDMC:/a" differs in case,
    // so both stay as they are.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"sdmc:/retroarch/saves/a.srm", "retroarch/saves/a.srm"},
        {"sdmc://config/x", "config/x"},
        {"/home/user/a.srm", "home/user/a.srm"},
        {"///a/b", "a/b"},
        {"sdmc:a/b", "sdmc:a/b"},
        {"SDMC:/a", "SDMC:/a"},
        {"relative/a", "relative/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(tools::zipEntryName(c.path), c.name) << c.path;

    // A file outside the data folder keeps its native path without the leading slash.
    const std::string outside = root() + "/outside/a.srm";
    qxtest::writeFile(outside, "outside");
    std::string error;
    ASSERT_TRUE(tools::writeZip(archive, {outside}, error));
    // This path is native already; native() would cut six characters from it.
    const PythonView view = readWithPython(native(archive), {outside});
    ASSERT_EQ(view.members.size(), 1u) << view.output;
    EXPECT_EQ(view.members[0].name, outside.substr(1));
    EXPECT_TRUE(view.members[0].sameBytes);
}

TEST_F(ZipWriterTest, TimeStampsBecomeDosDateAndTime) {
    // DOS time counts seconds in steps of two, so 9 becomes 8 while 58 stays. Its years start at
    // 1980, hence the edge at that year's first second and the 1975 file, which moves to 1980 with
    // its month, day and time unchanged. 2037 is the last full year that fits in signed 32-bit
    // seconds.
    const struct {
        time_t modified;
        const char* expected;
    } cases[] = {
        {localTime(2021, 3, 4, 5, 6, 9), "2021-03-04-05-06-08"},  // two-second steps
        {localTime(2037, 12, 31, 23, 59, 58), "2037-12-31-23-59-58"},
        {localTime(1980, 1, 1, 0, 0, 0), "1980-01-01-00-00-00"},
        {localTime(1975, 6, 15, 12, 30, 0), "1980-06-15-12-30-00"},  // year raised, month kept
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        files.push_back(fixture("config/quorvex/saves/t" + std::to_string(i), "stamp"));
        // Has to come after the file is written, since writing sets the time to now.
        setModified(native(files.back()), cases[i].modified);
    }
    std::string error;
    ASSERT_TRUE(tools::writeZip(archive, files, error));
    const PythonView view = readWithPython(native(archive), natives(files));
    ASSERT_TRUE(view.read) << view.output;
    ASSERT_EQ(view.members.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(view.members[i].dateTime, cases[i].expected);
    }
    const qxtest::ChildResult unzip = testWithUnzip(native(archive));
    EXPECT_TRUE(unzip.exited && unzip.exitCode == 0) << unzip.output;
}

// Odd numbers give text of 201 to 1699 bytes, even ones noise of 0 to 298 bytes; 0, 300, 600 and
// so on are empty. The archive so mixes deflated, stored and empty members, and a wrong offset in
// the directory would show up in a later one.
TEST_F(ZipWriterTest, ManyEntries) {
    std::vector<std::string> files;
    for (int i = 0; i < 1500; ++i) {
        files.push_back(fixture("config/quorvex/states/s" + std::to_string(i) + ".state",
                                i % 2 ? compressibleText(200 + i) : randomBytes(i % 300, i)));
    }
    std::string error;
    tools::ZipSummary summary;
    // The progress counter is optional: a null pointer is accepted.
    ASSERT_TRUE(tools::writeZip(archive, files, error, nullptr, &summary));
    EXPECT_EQ(summary.entries, 1500);
    const qxtest::ChildResult unzip = testWithUnzip(native(archive));
    EXPECT_TRUE(unzip.exited && unzip.exitCode == 0) << unzip.output;
    const PythonView view = readWithPython(native(archive), natives(files));
    ASSERT_TRUE(view.read) << view.output;
    ASSERT_EQ(view.members.size(), 1500u);
    for (const Member& member : view.members) EXPECT_TRUE(member.sameBytes) << member.name;
}

// In the first name, 0xE9 followed by 'm' isn't a valid UTF-8 sequence, so that member's flag
// stays clear. The second name is valid and gets the flag, so the choice is made for each member
// and not for the archive.
TEST_F(ZipWriterTest, NameThatIsNotUtf8CarriesNoUtf8Flag) {
    const std::string latin1 = fixture("config/quorvex/saves/Pok\xE9mon.sav", "latin-1 name");
    const std::string utf8 = fixture("config/quorvex/saves/caf\xC3\xA9.sav", "utf-8 name");
    std::string error;
    ASSERT_TRUE(tools::writeZip(archive, {latin1, utf8}, error));
    const PythonView view = readWithPython(native(archive), {native(latin1), native(utf8)});
    ASSERT_TRUE(view.read) << view.output;
    ASSERT_EQ(view.members.size(), 2u);
    EXPECT_EQ(view.members[0].flags, 0);
    // zipfile reads an unflagged name as cp437 and the script encodes it back the same way, so the
    // original bytes return whatever letters they were meant to be.
    EXPECT_EQ(view.members[0].name, "config/quorvex/saves/Pok\xE9mon.sav");
    EXPECT_TRUE(view.members[0].sameBytes);
    EXPECT_EQ(view.members[1].flags, 0x800);
    const qxtest::ChildResult unzip = testWithUnzip(native(archive));
    EXPECT_TRUE(unzip.exited && unzip.exitCode == 0) << unzip.output;
}

TEST_F(ZipWriterTest, LimitsEndTheArchiveAndStillSucceed) {
    // Each limit pair is entries, then bytes. Bytes are counted before compression, as this text
    // would deflate to far less. In the first case 4000 + 4000 fit in 10000 and the third file
    // would make 12000, so the archive ends there, and the last file stays out although its 10
    // bytes would fit. A sum of exactly 10000 is still allowed.
    const struct {
        const char* label;
        ZipLimits limits;
        std::vector<size_t> sizes;
        int entries;
    } cases[] = {
        {"bytes cross the limit", {65000, 10000}, {4000, 4000, 4000, 10}, 2},
        {"bytes reach the limit exactly", {65000, 10000}, {5000, 5000, 1}, 2},
        {"a single file above the limit", {65000, 10000}, {10001, 10}, 0},
        {"entry count", {3, 1572864000}, {10, 10, 10, 10, 10}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> files;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            files.push_back(fixture("config/quorvex/saves/f" + std::to_string(i),
                                    compressibleText(c.sizes[i])));
        }
        std::atomic<int32_t> counter{0};
        std::string error;
        tools::ZipSummary summary;
        ASSERT_TRUE(tools::writeZip(archive, files, error, &counter, &summary, c.limits));
        EXPECT_EQ(summary.entries, c.entries);
        // Counts the file that met the limit and those behind it.
        EXPECT_EQ(summary.leftOut, static_cast<int>(files.size()) - c.entries);
        // The file that meets the limit is still counted as handled, those behind it aren't: with
        // three entries allowed and five files, the counter stops at 4.
        EXPECT_EQ(counter.load(), std::min<int>(c.entries + 1, files.size()));
        // More sources than members are passed here. The pairs still match, because the archive
        // holds the first files of the list in order.
        const PythonView view = readWithPython(native(archive), natives(files));
        ASSERT_TRUE(view.read) << view.output;
        ASSERT_EQ(view.members.size(), static_cast<size_t>(c.entries));
        for (const Member& member : view.members) EXPECT_TRUE(member.sameBytes);
    }
}

TEST_F(ZipWriterTest, FilesThatCannotBeReadAreLeftOut) {
    std::filesystem::create_directories(data() + "/config/quorvex/saves/folder");
    const std::vector<std::string> unreadable = {
        "sdmc:/config/quorvex/saves/missing.srm",
        "sdmc:/config/quorvex/saves/folder",  // opens as a file on Linux, then reading fails
        "sdmc:/",
    };
    std::atomic<int32_t> counter{0};
    std::string error;
    tools::ZipSummary summary;
    ASSERT_TRUE(tools::writeZip(archive, unreadable, error, &counter, &summary));
    // Nothing but the 22-byte end record: its signature, then zeros for the counts, size, offset
    // and comment length. Having no readable file is not an error.
    EXPECT_EQ(qxtest::readFile(native(archive)),
              std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // Files that can't be read still move the counter on, so progress reaches the end of the list.
    EXPECT_EQ(counter.load(), 3);
    EXPECT_EQ(summary.entries, 0);
    // An unreadable file counts as skipped, unlike one kept out by a limit, which counts as
    // leftOut.
    EXPECT_EQ(summary.skipped, 3);
    EXPECT_TRUE(readWithPython(native(archive), {}).read);
    const qxtest::ChildResult unzip = testWithUnzip(native(archive));
    EXPECT_NE(unzip.output.find("zipfile is empty"), std::string::npos) << unzip.output;
    EXPECT_EQ(unzip.exitCode, 1) << unzip.output;  // a warning, not an error

    const std::string good = fixture("config/quorvex/saves/good.srm", "good");
    ASSERT_TRUE(
        tools::writeZip(archive, {unreadable[0], good, unreadable[1]}, error, nullptr, &summary));
    // The summary describes this call alone: the three files skipped before are not added to these
    // two.
    EXPECT_EQ(summary.entries, 1);
    EXPECT_EQ(summary.skipped, 2);
    // The good file stood second in the list but is the first member, so it is the one source to
    // compare.
    const PythonView view = readWithPython(native(archive), {native(good)});
    ASSERT_EQ(view.members.size(), 1u) << view.output;
    EXPECT_TRUE(view.members[0].sameBytes);
}

// The second call must not add to the archive already there: its single member is the new file.
TEST_F(ZipWriterTest, NewArchiveReplacesTheOldOne) {
    const std::string first = fixture("config/quorvex/saves/first.srm", "first");
    const std::string second = fixture("config/quorvex/saves/second.srm", "second");
    std::string error;
    ASSERT_TRUE(tools::writeZip(archive, {first}, error));
    ASSERT_TRUE(tools::writeZip(archive, {second}, error));
    const PythonView view = readWithPython(native(archive), {native(second)});
    ASSERT_EQ(view.members.size(), 1u) << view.output;
    EXPECT_EQ(view.members[0].name, "config/quorvex/saves/second.srm");
    EXPECT_TRUE(view.members[0].sameBytes);
    EXPECT_FALSE(qxtest::pathExists(native(archive) + ".tmp"));
}

TEST_F(ZipWriterTest, FailuresKeepTheOldArchive) {
    // Random data is stored at its full 200000 bytes, which the limits below count on.
    const std::string save = fixture("config/quorvex/saves/a.srm", randomBytes(200000, 3));
    std::string error;
    ASSERT_TRUE(tools::writeZip(archive, {fixture("config/quorvex/saves/old.srm", "old")}, error));
    // Kept in memory, so that the old archive can be compared byte for byte after each failed
    // attempt.
    const std::string oldArchive = qxtest::readFile(native(archive));

    // No folder for the temporary file.
    EXPECT_FALSE(tools::writeZip("sdmc:/no/such/folder/b.zip", {save}, error));
    EXPECT_EQ(error, "Couldn't create the backup file");

    // A full disk: the data doesn't fit, so the temporary file goes and the old archive stays.
    error.clear();
    {
        qxtest::FileSizeLimit limit(50000);
        EXPECT_FALSE(tools::writeZip(archive, {save}, error));
    }
    EXPECT_EQ(error, "The SD card may be full");
    EXPECT_FALSE(qxtest::pathExists(native(archive) + ".tmp"));
    EXPECT_EQ(qxtest::readFile(native(archive)), oldArchive);

    // Only the central directory doesn't fit.
    error.clear();
    {
        // Room for the local header (30), the 26-byte name, the data and 10 bytes more. The
        // central directory entry and the end record need 46 + 26 + 22 = 94, so the write fails
        // after the last member is complete.
        qxtest::FileSizeLimit limit(30 + 26 + 200000 + 10);
        EXPECT_FALSE(tools::writeZip(archive, {save}, error));
    }
    EXPECT_EQ(error, "The SD card may be full");
    EXPECT_FALSE(qxtest::pathExists(native(archive) + ".tmp"));
    EXPECT_EQ(qxtest::readFile(native(archive)), oldArchive);

    // The name is taken by a folder that can't be replaced: the complete new archive stays
    // under the temporary name.
    const std::string blocked = "sdmc:/config/quorvex/backups/blocked.zip";
    // The file inside makes blocked.zip a folder that isn't empty, which a rename can't replace.
    qxtest::writeFile(native(blocked) + "/inside", "x");
    error.clear();
    EXPECT_FALSE(tools::writeZip(blocked, {save}, error));
    EXPECT_EQ(error, "Couldn't save the backup");
    EXPECT_TRUE(qxtest::pathExists(native(blocked) + "/inside"));
    EXPECT_TRUE(readWithPython(native(blocked) + ".tmp", {native(save)}).read);
}

// The date holds years since 1980 from bit 9, the month from bit 5 and the day below: 44, 3 and 5
// give 22629. The time holds hours from bit 11, minutes from bit 5 and half the seconds: 14, 7 and
// 31 / 2 = 15 give 28911.
TEST(DosDateTime, FieldsAreLaidOutAsDosExpects) {
    uint16_t date = 0;
    uint16_t time = 0;
    tools::dosDateTime(static_cast<int32_t>(localTime(2024, 3, 5, 14, 7, 31)), date, time);
    EXPECT_EQ(date, (2024 - 1980) << 9 | 3 << 5 | 5);
    EXPECT_EQ(time, 14 << 11 | 7 << 5 | 15);
}

}  // namespace
