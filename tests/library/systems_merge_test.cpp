/*
 * Checks how an update brings a newly shipped systems.ini into the user's copy without losing the
 * user's edits. mergeSystemsText compares three texts, the user's, the shipped and the previously
 * shipped one: a line still equal to a previous one is replaced, an edited line stays, and systems
 * the user lacks are added under a banner. It returns nothing when there is nothing to write.
 * mergeSystemsIni does the same on files, with a size bound and a rename, and the remaining tests
 * cover the line keys, the blanks and the ROM folders.
 */
#include "library/systems_merge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>

#include "library/systems_file.h"
#include "platform/text_utils.h"
#include "tests/support/test_folders.h"

namespace {

using library::mergeSystemsText;

// Begins with a line end, which leaves an empty line before the banner. After a copy whose last
// line is not ended, the same CR LF ends that line instead.
const std::string kBanner = "\r\n# ---- Added by a Quorvex update ----\r\n";

// The previous release shipped GBA and SNES; this one changes both and adds NES.
const std::string kGbaOld = "GBA|sdmc:/roms/gba|/usr/bin/retroarch|gba|rom|#6A5ACD|core=mgba";
const std::string kGbaNew = "GBA|sdmc:/roms/gba|/usr/bin/retroarch|gba,zip|rom|#6A5ACD|core=mgba";
const std::string kSnesOld = "SNES|sdmc:/roms/snes|/usr/bin/snes9x|sfc|rom|#112233|args=-a -b";
// Adds smc and also has blanks around the first bar; the merge has to copy the shipped line as it
// is, blanks included.
const std::string kSnesNew =
    "SNES | sdmc:/roms/snes|/usr/bin/snes9x|sfc,smc|rom|#112233|args=-a -b";
const std::string kNes = "NES|sdmc:/roms/nes|/usr/bin/fceux|nes|rom|#AA0000";
const std::string kPrevious = "# shipped\n" + kGbaOld + "\n" + kSnesOld + "\n";
// Ends its lines with CR LF while kPrevious uses LF, so lines must be compared without their line
// ends.
const std::string kShipped = "# shipped\r\n" + kGbaNew + "\r\n" + kSnesNew + "\r\n" + kNes + "\r\n";

struct MergeCase {
    const char* what;
    std::string user, shipped, previous;
    std::optional<std::string> expected;  // nothing: the user's copy is not written
};

TEST(SystemsMerge, MergesTheShippedCopyIntoTheUsersCopy) {
    // Only the emulator differs from kGbaOld, which is enough to make it the user's own line.
    const std::string gbaMine = "GBA|sdmc:/roms/gba|/usr/bin/mgba-qt|gba|rom|#6A5ACD|core=mgba";
    const std::string twoSystems = "# shipped\n" + kGbaNew + "\n" + kSnesNew + "\n";
    // In the first case "GBA \| sdmc:/roms/gba \|  /usr/bin/retroarch" equals kGbaOld once its
    // blanks are evened out, so kGbaNew takes its place. The note stays where it is, and NES,
    // whose key the user does not have, follows the banner. With an empty previous copy no line
    // can be shown to be unedited, so nothing is replaced and systems are only added.
    const MergeCase cases[] = {
        {"blank-only edits count as unedited; LF lines come back as CR LF",
         "# shipped\nGBA | sdmc:/roms/gba |  /usr/bin/retroarch|gba|rom|#6A5ACD|core=mgba \n"
         "\tSNES|sdmc:/roms/snes|/usr/bin/snes9x|sfc|rom|#112233|args=-a    -b\n"
         "# my note\n",
         kShipped, kPrevious,
         "# shipped\r\n" + kGbaNew + "\r\n" + kSnesNew + "\r\n# my note\r\n" + kBanner + kNes +
             "\r\n"},
        {"a changed emulator is kept, while the unedited line is replaced",
         gbaMine + "\r\n" + kSnesOld + "\r\n" + kNes + "\r\n", kShipped, kPrevious,
         gbaMine + "\r\n" + kSnesNew + "\r\n" + kNes + "\r\n"},
        {"an added option is kept and nothing else changes",
         kGbaOld + "|fast=1\r\n" + kSnesNew + "\r\n" + kNes + "\r\n", kShipped, kPrevious,
         std::nullopt},
        {"no previous copy: no replacement, only the new system",
         kGbaOld + "\r\n" + kSnesOld + "\r\n", kShipped, "",
         kGbaOld + "\r\n" + kSnesOld + "\r\n" + kBanner + kNes + "\r\n"},
        {"a copy without a final line end gets the banner's CR LF as its end",
         gbaMine + "\r\n" + kSnesNew, kShipped, kPrevious,
         gbaMine + "\r\n" + kSnesNew + kBanner + kNes + "\r\n"},
        {"keys differ by case and by inner blanks",
         "gba|sdmc:/roms/gba|x|gba|rom|#000000\r\nSNES  |a|b\r\nN ES|sdmc:/roms/nes|y\r\n",
         "GBA|s1\r\nSNES|s2\r\nN  ES|s3\r\n", "",
         "gba|sdmc:/roms/gba|x|gba|rom|#000000\r\nSNES  |a|b\r\nN ES|sdmc:/roms/nes|y\r\n" +
             kBanner + "GBA|s1\r\nN  ES|s3\r\n"},
        {"a commented system line keeps its key; a comment without '|' keeps none",
         "#" + kGbaOld + "\r\n  # SNES is gone\r\n" + kNes + "\r\n", kShipped, kPrevious,
         "#" + kGbaOld + "\r\n  # SNES is gone\r\n" + kNes + "\r\n" + kBanner + kSnesNew + "\r\n"},
        {"a shipped key held twice is appended once", kGbaNew + "\r\n",
         kGbaNew + "\r\n" + kNes + "\r\nNES|other\r\n", "",
         kGbaNew + "\r\n" + kBanner + kNes + "\r\n"},
        {"an empty user copy turns the merge off", "", kShipped, kPrevious, std::nullopt},
        {"an empty shipped copy turns the merge off", kGbaOld + "\r\n", "", kPrevious,
         std::nullopt},
        {"the user's copy equal to this release changes nothing", twoSystems + kNes + "\n",
         kShipped, kPrevious, std::nullopt},
    };
    for (const MergeCase& c : cases) {
        EXPECT_EQ(mergeSystemsText(c.user, c.shipped, c.previous), c.expected) << c.what;
    }
}

TEST(SystemsMerge, ANewSystemIsAddedOnceAndTwoReleasesLeaveTwoBanners) {
    const std::string first = kPrevious;
    const std::optional<std::string> afterFirst = mergeSystemsText(first, kShipped, kPrevious);
    ASSERT_TRUE(afterFirst);
    // Merging the result once more must find nothing to do, or every start would write the file
    // and could add NES again.
    EXPECT_EQ(mergeSystemsText(*afterFirst, kShipped, kPrevious), std::nullopt);

    const std::string psx = "PSX|sdmc:/roms/psx|/usr/bin/duckstation|cue|rom|#333333";
    const std::optional<std::string> afterSecond =
        mergeSystemsText(*afterFirst, kShipped + psx + "\r\n", kShipped);
    ASSERT_TRUE(afterSecond);
    // The shipped copy of the first update is now the previous one. Only PSX is new, so the
    // earlier text stays whole, its old banner included, and a second banner follows.
    EXPECT_EQ(*afterSecond, *afterFirst + kBanner + psx + "\r\n");
    size_t banners = 0;
    for (size_t at = afterSecond->find(kBanner); at != std::string::npos;
         at = afterSecond->find(kBanner, at + 1)) {
        ++banners;
    }
    EXPECT_EQ(banners, 2u);
}

TEST(SystemsMerge, AUsersCopyBeyondTheSizeBoundIsLeftAsItIs) {
    qxtest::TempFolder folder;
    const std::string user = folder.path() + "/systems.ini";
    const std::string shipped = folder.path() + "/shipped.ini";
    const std::string previous = folder.path() + "/previous.ini";
    qxtest::writeFile(shipped, kShipped);
    qxtest::writeFile(previous, kPrevious);
    // A file of the bound's size is merged; one byte more and it is left as it is.
    for (const size_t size : {library::kMaxSystemsFileBytes, library::kMaxSystemsFileBytes + 1}) {
        SCOPED_TRACE(size);
        // One unedited system line gives the merge something to replace. The rest is filler of 80
        // bytes a line without a bar, so it holds no keys.
        std::string text = kGbaOld + "\r\n";
        while (text.size() + 80 <= size) text += "# " + std::string(76, '-') + "\r\n";
        // Fills up the remainder, less two bytes for the CR LF, so that the text has exactly the
        // wanted size; the assertion below makes sure of it.
        text += std::string(size - text.size() - 2, '#') + "\r\n";
        ASSERT_EQ(text.size(), size);
        qxtest::writeFile(user, text);
        library::mergeSystemsIni(user, shipped, previous);
        const std::string after = qxtest::readFile(user);
        // Must be unchanged only above the bound. At the bound GBA is replaced and SNES and NES
        // are added, so the text differs.
        EXPECT_EQ(after == text, size > library::kMaxSystemsFileBytes);
    }
}

TEST(SystemsMerge, LineKeysAndBlanks) {
    // The key is the trimmed text before the first bar, with its case and inner blanks kept. A
    // commented line has no key here, although the merge above still counts "#GBA\|..." as a
    // system the user has.
    const struct {
        const char* line;
        const char* key;
    } keys[] = {{"  GBA \t|x", "GBA"},
                {"Game  Boy|x", "Game  Boy"},
                {"|x", ""},
                {"# GBA|x", ""},
                {"   ", ""},
                {"no bar", ""}};
    for (const auto& c : keys) EXPECT_EQ(library::systemsLineKey(c.line), c.key) << c.line;

    // Blanks at the ends and next to a bar go, and a run inside a field shrinks to one space: "A
    // b \| c" becomes "A b\|c".
    EXPECT_EQ(library::normaliseBlanks(" \tA  b | c\t|\t d  e  "), "A b|c|d e");
}

TEST(SystemsMerge, RomFoldersComeFromTheRomFolderField) {
    using Folders = std::vector<std::string>;
    // The folders come with the parent first, so they can be made in this order. The field has to
    // be closed by a second bar, which is why "A\|sdmc:/roms/x" gives none. The prefix is matched
    // with its case, a doubled slash counts as one, and a ".." step anywhere refuses the whole
    // path.
    const struct {
        const char* line;
        Folders folders;
    } cases[] = {
        {"GBA|sdmc:/roms/gba|x", {"/d/roms", "/d/roms/gba"}},
        {"GBA| \tsdmc:/roms/gba/sub \t|x\r\n", {"/d/roms", "/d/roms/gba", "/d/roms/gba/sub"}},
        {"A|sdmc:/roms//snes/|x", {"/d/roms", "/d/roms/snes"}},
        {"A|SDMC:/roms/x|x", {}},
        {"A|sdmc:/roms/../x|x", {}},
        {"A|sdmc:/roms/a/..|x", {}},
        {"A|sdmc:/roms/a..b|x", {"/d/roms", "/d/roms/a..b"}},
        {"#A|sdmc:/roms/x|x", {}},
        {"A|sdmc:/roms/x", {}},
        {"A|sdmc:/rom/x|y", {}},
        {"A|/srv/roms/x|y", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library::romFoldersFor(c.line, "/d"), c.folders) << c.line;
    }
    qxtest::TempFolder folder;
    qxtest::writeFile(folder.path() + "/systems.ini", "A|sdmc:/roms/a b|x\nB|sdmc:/roms/b|y\n");
    library::createRomFolders(folder.path() + "/systems.ini", folder.path());
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "/roms/a b"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "/roms/b"));
}

TEST(SystemsMerge, TheUsersCopyIsReplacedThroughARenameAndKeepsItsLink) {
    qxtest::TempFolder folder;
    const std::string dotfiles = folder.path() + "/dotfiles/systems.ini";
    const std::string user = folder.path() + "/config/systems.ini";
    const std::string shipped = folder.path() + "/shipped.ini";
    const std::string previous = folder.path() + "/previous.ini";
    qxtest::writeFile(dotfiles, kPrevious);
    chmod(dotfiles.c_str(), 0640);
    std::filesystem::create_directories(folder.path() + "/config");
    // The user's path is a link to a file in another folder. A rename onto the link itself would
    // replace it with a plain file, so the merge has to work on the link's target.
    std::filesystem::create_symlink(dotfiles, user);
    qxtest::writeFile(shipped, kShipped);
    qxtest::writeFile(previous, kPrevious);
    struct stat before;
    ASSERT_EQ(stat(dotfiles.c_str(), &before), 0);

    library::mergeSystemsIni(user, shipped, previous);
    EXPECT_EQ(qxtest::readFile(user), *mergeSystemsText(kPrevious, kShipped, kPrevious));
    EXPECT_TRUE(std::filesystem::is_symlink(user));
    struct stat after;
    ASSERT_EQ(stat(dotfiles.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over, not rewritten in place
    // The new file has to take over the mode of the old one; the access chosen by the user would
    // otherwise be lost with the rename.
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_FALSE(qxtest::pathExists(dotfiles + ".tmp"));

    // A missing user copy is not created.
    library::mergeSystemsIni(folder.path() + "/none.ini", shipped, previous);
    EXPECT_FALSE(qxtest::pathExists(folder.path() + "/none.ini"));
}

TEST(SystemsMerge, AnUneditedCopyOfAnEarlierReleaseTakesTheRetroArchSettings) {
    const std::string folder = std::string(QX_SOURCE_DIR) + "/data/config/quorvex/";
    const std::string shipped = qxtest::readFile(folder + "systems.ini");
    const std::string previous = qxtest::readFile(folder + "systems-previous.ini");
    const std::string option = " | args=--appendconfig=sdmc:/retroarch/quorvex.cfg";
    // The release before this one shipped the same lines without the option; the release before
    // that one is the head of systems-previous.ini.
    std::string lastRelease = shipped;
    // Searches from the start each time, as erasing moves the rest of the text forward; the loop
    // ends when no option is left.
    for (size_t at = lastRelease.find(option); at != std::string::npos;
         at = lastRelease.find(option)) {
        lastRelease.erase(at, option.size());
    }
    // Cuts after the first DOS line. The inner +1 steps past the line break in front of DOS, which
    // the search for the line's end would otherwise find at once; the outer +1 keeps that end.
    const std::string earlierRelease =
        previous.substr(0, previous.find('\n', previous.find("\nDOS |") + 1) + 1);
    // A line the user changed stays as it is.
    const std::string edited =
        "Game Boy | sdmc:/roms/gb | /usr/bin/retroarch | gb | rom | #8B956D | core=gambatte";
    std::string editedRelease = lastRelease;
    // The blank and bar after the name keep Game Boy Color and Game Boy Advance from matching. The
    // +1 leaves the line break in front in place.
    const size_t gameBoy = editedRelease.find("\nGame Boy |") + 1;
    editedRelease.replace(gameBoy, editedRelease.find('\n', gameBoy) - gameBoy, edited);
    // Copies of two different releases are merged with the same previous text, so a line counts as
    // unedited if it equals any line held there for its system.
    for (const std::string& user : {lastRelease, earlierRelease, editedRelease}) {
        const std::optional<std::string> merged = mergeSystemsText(user, shipped, previous);
        ASSERT_TRUE(merged);
        int retroArchLines = 0;
        for (const std::string& line : platform::splitLines(*merged)) {
            if (line.find("| /usr/bin/retroarch |") == std::string::npos) continue;
            if (line == edited) continue;
            ++retroArchLines;
            EXPECT_NE(line.find(option), std::string::npos) << line;
        }
        // The shipped list has eleven RetroArch systems. The edited Game Boy line is skipped
        // above, which leaves ten in that copy.
        EXPECT_EQ(retroArchLines, user == editedRelease ? 10 : 11);
        EXPECT_EQ(merged->find(edited) != std::string::npos, user == editedRelease);
    }
}

}  // namespace
