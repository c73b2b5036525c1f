#include "library/retroarch_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "library/systems_file.h"

#include "platform/log.h"
#include "platform/path_mapping.h"
#include "tests/support/test_folders.h"

namespace {

using RetroArchConfigTest = qxtest::FoldersTest;

TEST_F(RetroArchConfigTest, IsWrittenOnceWithTheDataFoldersRealPaths) {
    library::writeRetroArchConfig();
    const std::string file = data() + "/retroarch/quorvex.cfg";
    const std::string saves = platform::nativePath("sdmc:/retroarch/saves");
    const std::string states = platform::nativePath("sdmc:/retroarch/states");
    const std::string seeded = qxtest::readFile(file);
    EXPECT_NE(seeded.find("\nsavefile_directory = \"" + saves + "\"\n"), std::string::npos)
        << seeded;
    EXPECT_NE(seeded.find("\nsavestate_directory = \"" + states + "\"\n"), std::string::npos)
        << seeded;
    EXPECT_NE(seeded.find("\nsavefiles_in_content_dir = \"false\"\n"), std::string::npos);
    EXPECT_NE(seeded.find("\nsavestates_in_content_dir = \"false\"\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(saves));
    EXPECT_TRUE(std::filesystem::is_directory(states));
    EXPECT_FALSE(qxtest::pathExists(file + ".tmp"));

    // The user's own edits stay.
    qxtest::writeFile(file, "savefile_directory = \"/elsewhere\"\n");
    library::writeRetroArchConfig();
    EXPECT_EQ(qxtest::readFile(file), "savefile_directory = \"/elsewhere\"\n");
}

// The data folder on a stick mounted at another path, or on another drive letter: the file the
// program wrote there names folders that aren't this data folder's, and is written again for
// the data folder where it is now. The user's edit of it, and a file that can't be read, stay.
TEST_F(RetroArchConfigTest, TheProgramsOwnFileFollowsTheDataFolderToAnotherPath) {
    const std::string file = data() + "/retroarch/quorvex.cfg";
    const std::string saves = platform::nativePath("sdmc:/retroarch/saves");
    const std::string states = platform::nativePath("sdmc:/retroarch/states");
    const std::string current = library::retroArchConfigText(saves, states);
#if defined(_WIN32)
    const std::string other = "R:\\Quorvex\\retroarch\\";
#else
    const std::string other = "/media/usb0/Quorvex/retroarch/";
#endif
    const std::string elsewhere = library::retroArchConfigText(other + "saves", other + "states");
    platform::openLog(data());
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"the program's own, for another path", elsewhere, current},
        {"the program's own, for this path", current, current},
        {"the user's edit of the program's own", elsewhere + "sort_savefiles_enable = \"true\"\n",
         elsewhere + "sort_savefiles_enable = \"true\"\n"},
        {"the user's own folders", "savefile_directory = \"" + other + "saves\"\n",
         "savefile_directory = \"" + other + "saves\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::writeFile(file, c.before);
        library::writeRetroArchConfig();
        EXPECT_EQ(qxtest::readFile(file), c.after);
    }
    const std::string log = qxtest::readTextFile(data() + "/halvorn.log");
    EXPECT_EQ(qxtest::occurrences(log, "retroarch/quorvex.cfg named the data folder at " + other +
                                           "saves: it names " + saves + " now"),
              1)
        << log;

    // A folder in the file's place can't be read: it stays.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    library::writeRetroArchConfig();
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// What the Store's RetroArch kept beside its program moves into the data folder's RetroArch
// folders once the shipped list hands it the settings file, and only once; a name that is taken
// there keeps its file where it is.
TEST_F(RetroArchConfigTest, SavesBesideTheStoresRetroArchMoveIntoTheDataFolderOnce) {
    const std::string shipped =
        qxtest::readFile(std::string(QX_SOURCE_DIR) + "/data/windows/config/quorvex/systems.ini");
    const std::string beside = data() + "/emulators/retroarch";
    const std::map<std::string, std::string> files = {
        {"saves/zz_001.srm", "save"},
        {"saves/Gambatte/zz_002.srm", "core's save"},
        {"saves/gba/mGBA/zz_003.srm", "content folder's core's save"},
        {"states/zz_001.state", "state"},
        {"saves/taken.srm", "beside"},
    };
    for (const auto& [path, bytes] : files) qxtest::writeFile(beside + "/" + path, bytes);
    qxtest::writeFile(data() + "/retroarch/saves/taken.srm", "the data folder's");
    library::writeRetroArchConfig();
    const auto systemsOf = [this](const std::string& text) {
        qxtest::writeFile(data() + "/config/quorvex/systems.ini", text);
        return library::readSystems();
    };

    // A line that starts it without the settings: it keeps using its own folders.
    std::string unedited = shipped;
    const std::string option = " --appendconfig=sdmc:/retroarch/quorvex.cfg";
    unedited.erase(unedited.find(option), option.size());
    library::moveStoreRetroArchSaves(systemsOf(unedited));
    EXPECT_EQ(qxtest::filesBelow(beside), files);
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/retroarch-saves-moved.txt"));

    library::moveStoreRetroArchSaves(systemsOf(shipped));
    EXPECT_EQ(qxtest::filesBelow(beside),
              (std::map<std::string, std::string>{{"saves/taken.srm", "beside"}}));
    EXPECT_EQ(
        qxtest::filesBelow(data() + "/retroarch/saves"),
        (std::map<std::string, std::string>{{"zz_001.srm", "save"},
                                            {"Gambatte/zz_002.srm", "core's save"},
                                            {"gba/mGBA/zz_003.srm", "content folder's core's save"},
                                            {"taken.srm", "the data folder's"}}));
    EXPECT_EQ(qxtest::readFile(data() + "/retroarch/states/zz_001.state"), "state");

    // Once: what a RetroArch started by hand puts there later stays.
    qxtest::writeFile(beside + "/saves/later.srm", "later");
    library::moveStoreRetroArchSaves(systemsOf(shipped));
    EXPECT_EQ(qxtest::readFile(beside + "/saves/later.srm"), "later");
    EXPECT_FALSE(qxtest::pathExists(data() + "/retroarch/saves/later.srm"));
}

TEST(RetroArchConfig, APathThatCantBeAQuotedValueGivesNoText) {
    EXPECT_EQ(library::retroArchConfigText("/a\"b/saves", "/a/states"), "");
    EXPECT_EQ(library::retroArchConfigText("/a/saves", "/a\nb/states"), "");
    EXPECT_NE(library::retroArchConfigText("/a b/saves", "/a b/states"), "");
}

}  // namespace
