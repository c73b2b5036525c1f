/*
 * Checks the two texts the store reads back, the catalog and the install records, by feeding small
 * literals to the parsers and comparing what comes out. Catalog tests run a section through
 * parseCatalog, which reads its keys, fills defaults and leaves out a module that breaks a rule,
 * so a missing module is the sign of a refusal. They share a process-wide list of allowed download
 * prefixes, which the fixture sets before each test and clears after it. Expected paths are built
 * from the platform's own suffixes, so one table serves both systems. The record tests need no
 * such setup and check that formatting and parsing undo each other.
 */
#include "store/store_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform_names.h"
#include "store/store_endpoints.h"

using namespace store;

namespace {

const std::string downloadSite = "https://dl.emu.test/";
// The ending of a program file on this system: ".exe" on Windows, none on Linux.
const std::string exe = platform::kProgramSuffix;
// Changes ASCII letters only, whatever the locale. With ".exe" it gives ".EXE"; with the empty
// suffix it gives an empty text, so the row that uses it is then an ordinary program name.
std::string capitals(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}
// A core library of the other system.
const std::string otherCoreSuffix =
    std::string(platform::kLibretroSuffix) == "_libretro.dll" ? "_libretro.so" : "_libretro.dll";

// Catalog tests that parse modules with kind=url depend on this prefix list, so tests using
// parseCatalog or isInvalidModule belong on this fixture and not on a plain TEST.
class CatalogTest : public ::testing::Test {
protected:
    // The setter reports whether it took the list. A refused list ends the test here, before every
    // url row fails for a reason that has nothing to do with its rule.
    void SetUp() override { ASSERT_TRUE(store::setAllowedDownloadPrefixes({downloadSite})); }
    // The list outlives the fixture object, so it is emptied for whichever test runs next in the
    // process.
    void TearDown() override { store::setAllowedDownloadPrefixes({}); }
};

// Keeps the catalog's order and its duplicates, so a comparison also catches reordered or merged
// sections: two "[emu]" sections must give {"emu", "emu"}.
std::vector<std::string> ids(const std::vector<store::StoreModule>& modules) {
    std::vector<std::string> all;
    for (const StoreModule& module : modules) all.push_back(module.id);
    return all;
}

// A section that passes every rule, with its body lines given.
std::string github(const std::string& id, const std::string& extra = "") {
    // The extra lines come last on purpose: a repeated key keeps its last value, so a caller can
    // override a line written here. The program sits directly in a folder named after the id,
    // which lets the section pass without a folder key.
    return "[" + id + "]\nkind=github\nsource=owner/" + id + "\ndest=sdmc:/emulators/" + id + "/" +
           id + exe + "\n" + extra;
}

TEST_F(CatalogTest, EveryFieldIsReadFromItsKey) {
    // The text mixes the forms a hand-written catalog may have: CR LF line ends, spaces around "="
    // in the name line, and a desc value holding both ";" and "=". The value must lose its padding
    // and its CR, yet keep everything after the first "=".
    const std::vector<store::StoreModule> modules = store::parseCatalog(
        "# the store's catalog\r\n"
        "[dolphin]\r\n"
        "name = Dolphin\r\n"
        "kind=github\r\n"
        "source=dolphin-emu/dolphin\r\n"
        "dest=sdmc:/emulators/dolphin/bin/dolphin-emu" +
        exe +
        "\r\n"
        "folder=sdmc:/emulators/dolphin\r\n"
        "desc=GameCube; and Wii = fun\r\n"
        "license=GPL-2.0\r\n"
        "systems=GameCube, Wii\r\n"
        "homepage=https://dolphin-emu.org\r\n"
        "asset=x86_64 Linux\r\n"
        "skip=nightly\r\n"
        "prerelease=yes\r\n");
    // An assertion and not an expectation, because the next line indexes the first element, which
    // an empty result doesn't have.
    ASSERT_EQ(modules.size(), 1u);
    const StoreModule& m = modules[0];
    EXPECT_EQ(m.id, "dolphin");
    EXPECT_EQ(m.name, "Dolphin");
    EXPECT_EQ(m.kind, "github");
    EXPECT_EQ(m.source, "dolphin-emu/dolphin");
    // This dest lies one level deeper than the emulator's own folder, so the module passes only
    // because the folder key names that folder.
    EXPECT_EQ(m.dest, "sdmc:/emulators/dolphin/bin/dolphin-emu" + exe);
    EXPECT_EQ(m.folder, "sdmc:/emulators/dolphin");
    EXPECT_EQ(m.desc, "GameCube; and Wii = fun");
    EXPECT_EQ(m.license, "GPL-2.0");
    EXPECT_EQ(m.systems, "GameCube, Wii");
    EXPECT_EQ(m.homepage, "https://dolphin-emu.org");
    EXPECT_EQ(m.asset, "x86_64 Linux");
    EXPECT_EQ(m.skip, "nightly");
    EXPECT_TRUE(m.prerelease);
}

TEST_F(CatalogTest, ALibretroSectionWithOnlyItsKindGetsEveryDefault) {
    // With nothing but a kind, the id "mgba" stands in for the name, the source and the file name
    // in dest. The folder is then the one that holds dest.
    const std::vector<store::StoreModule> modules = store::parseCatalog("[mgba]\nkind=libretro\n");
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].name, "mgba");
    EXPECT_EQ(modules[0].source, "mgba");
    EXPECT_EQ(modules[0].dest,
              std::string("sdmc:/emulators/pellion/cores/mgba") + platform::kLibretroSuffix);
    EXPECT_EQ(modules[0].folder, "sdmc:/emulators/pellion/cores");
    EXPECT_FALSE(modules[0].prerelease);
}

// Each row is parsed as a whole catalog and judged by the ids that survive. Where a broken section
// could swallow its neighbour, a valid one follows it to show that parsing recovers.
TEST_F(CatalogTest, TheGrammarAsATable) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> kept;
    };
    // In the byte-order mark row the three extra bytes stand before "[", so the line opens no
    // section. The keys after it then count as lines before the first section, and only "second"
    // is left. In the indented comment row, reading either line as a key would change the kind to
    // url and drop the module, so a kept "emu" proves they were skipped.
    const Case cases[] = {
        {"key lines before the first section are ignored",
         "kind=github\nsource=a/b\n" + github("emu"),
         {"emu"}},
        {"a byte-order mark turns the first section line into a key line",
         "\xEF\xBB\xBF" + github("first") + github("second"),
         {"second"}},
        {"an indented comment is a comment",
         github("emu", "   # kind=url\n\t;kind=url\n"),
         {"emu"}},
        {"a key with a capital letter matches nothing",
         "[emu]\nKind=github\nsource=owner/emu\ndest=sdmc:/emulators/emu/emu" + exe + "\n",
         {}},
        {"a section without keys has no kind", "[empty]\n" + github("emu"), {"emu"}},
        {"an unclosed bracket with '=' is a key line that changes nothing",
         github("emu", "[kind=url\n[stray\n"),
         {"emu"}},
        {"a repeated key keeps its last value",
         github("emu", "kind=nothing\nkind=github\n"),
         {"emu"}},
        {"kinds are compared exactly",
         "[a]\nkind=GitHub\nsource=o/a\ndest=sdmc:/emulators/a/a" + exe + "\n",
         {}},
        {"two sections with one id give two modules",
         github("emu") + github("emu"),
         {"emu", "emu"}},
        {"empty brackets give an empty id, which is refused", github("") + github("emu"), {"emu"}},
        {"lines end in LF or CR LF, and the last needs no line end",
         "[emu]\r\nkind=github\nsource=owner/emu\r\ndest=sdmc:/emulators/emu/emu" + exe + "",
         {"emu"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(store::parseCatalog(c.text)), c.kept) << c.what;
}

TEST_F(CatalogTest, PrereleaseIsTrueOnlyForThreeWords) {
    // The match is exact: neither another letter case nor a longer text that begins with "yes"
    // counts, and an empty value is false.
    const std::pair<const char*, bool> cases[] = {
        {"yes", true}, {"true", true}, {"1", true},     {"Yes", false},
        {"on", false}, {"", false},    {"TRUE", false}, {"yes please", false},
    };
    for (const auto& [value, expected] : cases) {
        const auto modules =
            store::parseCatalog(github("emu", std::string("prerelease=") + value + "\n"));
        // The module must survive each value. An unknown word means false and is no reason to drop
        // the section.
        ASSERT_EQ(modules.size(), 1u) << value;
        EXPECT_EQ(modules[0].prerelease, expected) << value;
    }
}

// Each row changes little from a module that passes, so the result points at one rule. Many
// refused rows have an accepted twin that marks where the rule stops.
TEST_F(CatalogTest, ModulesThatBreakARuleAreDropped) {
    struct Case {
        const char* what;
        std::string body;  // the lines of one section "[emu]"
        bool kept;
    };
    // A dest that passes the path rules, for the rows that test only the kind or the source.
    const std::string dest = "dest=sdmc:/emulators/emu/emu" + exe + "\n";
    // The ".." rules look at whole path steps, not at the characters: "o/.." is refused while
    // "o/..emu" passes, and "emu..1.zip" passes in an address. The folder rows work in the same
    // way: the dest "sdmc:/emulators/emu/bin/emu" is dropped alone and kept once the folder
    // "sdmc:/emulators/emu" is named. The row without this system's ending expects exe.empty(),
    // since a system with no program suffix has no ending to miss.
    const Case cases[] = {
        // kinds
        {"no kind", "source=o/emu\n" + dest, false},
        {"an unknown kind", "kind=zip\nsource=o/emu\n" + dest, false},
        // github sources
        {"a github repository", "kind=github\nsource=o-1/e_m.u\n" + dest, true},
        {"a github source without '/'", "kind=github\nsource=emu\n" + dest, false},
        {"a github source with two '/'", "kind=github\nsource=o/e/mu\n" + dest, false},
        {"a github source with a '..' step", "kind=github\nsource=o/..\n" + dest, false},
        {"a github source with '..' in a name", "kind=github\nsource=o/..emu\n" + dest, true},
        {"a github source with a space", "kind=github\nsource=o/e mu\n" + dest, false},
        {"a github source with a query", "kind=github\nsource=o/emu?x\n" + dest, false},
        // install paths (rule P)
        {"dest in a subfolder, no folder key",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/emu/bin/emu" +
             exe + "\n",
         false},
        {"dest in a subfolder under its folder",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/emu/bin/emu" +
             exe +
             "\n"
             "folder=sdmc:/emulators/emu\n",
         true},
        {"a folder whose name begins with '.'",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/.quorvex/emu" +
             exe + "\n",
         false},
        {"the emulators folder itself",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/emu\nfolder=sdmc:/emulators/\n",
         false},
        {"dest outside its folder",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/other/emu" +
             exe +
             "\n"
             "folder=sdmc:/emulators/emu\n",
         false},
        {"dest climbing out with '..'",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/emu/../../config/x" +
             exe +
             "\n"
             "folder=sdmc:/emulators/emu\n",
         false},
        {"'...' in the folder and program names",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/emu.../emu..." +
             exe + "\n",
         true},
        {"a hidden program file",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/emu/.emu" +
             exe + "\n",
         false},
        {"a dest that is a folder",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/emu/\nfolder=sdmc:/emulators/emu\n",
         false},
        {"a dest outside sdmc:/emulators",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/config/emu/emu\n",
         false},
        {"a program file without this system's ending",
         "kind=github\nsource=o/emu\ndest=sdmc:/emulators/emu/emu\n", exe.empty()},
        {"the ending in capitals",
         "kind=github\nsource=o/emu\ndest=sdmc:/emulators/emu/emu" + capitals(exe) + "\n", true},
        {"a program file with an extension",
         "kind=github\nsource=o/emu\n"
         "dest=sdmc:/emulators/emu/Emu.AppImage" +
             exe + "\n",
         true},
        // url sources
        {"an allowed address", "kind=url\nsource=https://dl.emu.test/emu-1.zip\n" + dest, true},
        {"another site", "kind=url\nsource=https://evil.test/emu-1.zip\n" + dest, false},
        {"plain http on the allowed host", "kind=url\nsource=http://dl.emu.test/emu.zip\n" + dest,
         false},
        {"a prefix that only looks alike",
         "kind=url\nsource=https://dl.emu.test.evil/x.zip\n" + dest, false},
        {"a space", "kind=url\nsource=https://dl.emu.test/e mu.zip\n" + dest, false},
        {"a double quote", "kind=url\nsource=https://dl.emu.test/e\"mu.zip\n" + dest, false},
        {"an apostrophe", "kind=url\nsource=https://dl.emu.test/e'mu.zip\n" + dest, false},
        {"a backslash", "kind=url\nsource=https://dl.emu.test/e\\mu.zip\n" + dest, false},
        {"a '..' step", "kind=url\nsource=https://dl.emu.test/../x.zip\n" + dest, false},
        {"'..' in a name", "kind=url\nsource=https://dl.emu.test/emu..1.zip\n" + dest, true},
        // libretro cores
        {"a core with its default dest", "kind=libretro\nsource=mgba_2\n", true},
        {"a core named with '-'", "kind=libretro\nsource=mgba-2\n", false},
        {"a core named with '.'", "kind=libretro\nsource=mgba.2\n", false},
        {"a core with a dest of its own",
         "kind=libretro\nsource=mgba\n"
         "dest=sdmc:/emulators/pellion/cores/x" +
             std::string(platform::kLibretroSuffix) + "\n",
         false},
        {"a core with the other system's library name",
         "kind=libretro\nsource=mgba\ndest=sdmc:/emulators/pellion/cores/mgba" + otherCoreSuffix +
             "\n",
         false},
        // The folder rule holds for cores as well: their folder is the shared cores folder.
        {"a core with its folder given", "kind=libretro\nfolder=sdmc:/emulators/pellion/cores\n",
         true},
        {"a core whose folder climbs out", "kind=libretro\nfolder=sdmc:/../../etc\n", false},
        {"a core with another folder", "kind=libretro\nfolder=sdmc:/emulators/mgba\n", false},
    };
    // The section is named "[emu]" for every row, so a libretro row without a source is about a
    // core called "emu". One section can give at most one module, which makes the count a plain
    // kept or dropped.
    for (const Case& c : cases) {
        EXPECT_EQ(store::parseCatalog("[emu]\n" + c.body).size(), c.kept ? 1u : 0u) << c.what;
    }
}

// The id names the staging folder and the install record's key, so only a plain name passes.
TEST_F(CatalogTest, AnIdThatIsNoPlainNameIsDropped) {
    // The pair of 64 and 65 letters marks the longest id allowed. A "-" is accepted inside an id,
    // as in "Emu_2-x", but not as its first character.
    const std::pair<std::string, bool> cases[] = {
        {"emu", true},
        {"Emu_2-x", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"../../../x", false},
        {"a/b", false},
        {"a b", false},
        {"a\tb", false},
        {"-emu", false},
        {".emu", false},
        {"emu;rm", false},
    };
    // The module is filled by hand, with no parser to supply defaults, so its folder has to be set
    // as well. Everything but the id is valid, which leaves the id as the one possible reason for
    // a refusal.
    for (const auto& [id, kept] : cases) {
        store::StoreModule module;
        module.id = id;
        module.kind = "github";
        module.source = "owner/emu";
        module.dest = "sdmc:/emulators/emu/emu" + exe;
        module.folder = "sdmc:/emulators/emu";
        // The function answers true for a module to be refused, hence the negation.
        EXPECT_EQ(store::isInvalidModule(module), !kept) << id;
    }
}

TEST(InstallRecordsTest, TheRecordsFileAsATable) {
    struct Case {
        const char* what;
        std::string text;
        std::map<std::string, std::string> records;
    };
    // A line is split at its first tab, so "a\tv\t1" is the id "a" with the version "v\t1". A tab
    // with nothing after it still makes a record, with an empty version, whereas a line with no
    // tab makes none and doesn't disturb the lines around it.
    const Case cases[] = {
        {"empty", "", {}},
        {"one line per module",
         "a\tv1\nb\tv2@2024-01-01T00:00:00Z\n",
         {{"a", "v1"}, {"b", "v2@2024-01-01T00:00:00Z"}}},
        {"a line without a tab is skipped",
         "a\tv1\nbroken line\nb\tv2",
         {{"a", "v1"}, {"b", "v2"}}},
        {"the first tab splits", "a\tv\t1\n", {{"a", "v\t1"}}},
        {"CR LF line ends", "a\tv1\r\nb\tinstalled\r\n", {{"a", "v1"}, {"b", "installed"}}},
        {"the later line wins", "a\tv1\na\tv2\n", {{"a", "v2"}}},
        {"an empty version", "a\t\n", {{"a", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::parseInstalledRecords(c.text), c.records) << c.what;
}

TEST(InstallRecordsTest, FormattingIsTheInverseAndKeepsOneRecordPerLine) {
    // The ids are listed out of order, but std::map sorts them, so the text begins with "a". One
    // version holds a tab, which must survive the round trip.
    const std::map<std::string, std::string> records = {
        {"b", "Tue, 05 Mar 2024 10:00:00 GMT"}, {"a", "v1\t@x"}, {"c", "installed"}};
    const std::string text = store::formatInstalledRecords(records);
    // The exact text is compared besides the round trip, since a matching mistake in both
    // functions would cancel out there.
    EXPECT_EQ(text, "a\tv1\t@x\nb\tTue, 05 Mar 2024 10:00:00 GMT\nc\tinstalled\n");
    EXPECT_EQ(store::parseInstalledRecords(text), records);
    // A line break inside a version text would start a record of its own.
    EXPECT_EQ(store::formatInstalledRecords({{"a", "v1\r\nz\tevil"}}), "a\tv1  z\tevil\n");
}

}  // namespace
