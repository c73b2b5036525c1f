// A module's new version copied into place, on both systems: one that can't be placed whole is
// refused with the link of the user's that stands in its way, a copy that fails says why in the
// words of the other save failures, and folders of the user's under the Store's working names
// are neither deleted nor moved.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/folder_trees.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "store/store.h"
#include "tests/support/child_process.h"
#include "tests/support/store_sources.h"
#include "tests/support/test_folders.h"
#include "tests/support/unreadable_file.h"
#include "tests/support/update_archives.h"

using namespace store;

namespace {

using updatetest::ArchiveEntry;

const std::string exe = platform::kProgramSuffix;

class StorePlacementTest : public storetest::StoreSourcesTest {
protected:
    void SetUp() override {
        StoreSourcesTest::SetUp();
        platform::makeFolderPath(data() + "/config/quorvex/logs", 0755);
        platform::openLog(data() + "/config/quorvex/logs");
    }
    // The links go before the folders do: under Wine the removal of the test's folders can't
    // tell a link from a folder.
    void TearDown() override {
        for (const std::string& name : links_) qxtest::runChild({"/bin/rm", "-f", name});
        if (platform::logFile) std::fclose(platform::logFile);
        platform::logFile = nullptr;
        StoreSourcesTest::TearDown();
    }

    StoreModule emu() const {
        const std::vector<StoreModule> modules =
            parseCatalog("[emu]\nname=Emu\nkind=url\nsource=" + sources_->site() +
                         "/dl/emu.zip\ndest=sdmc:/emulators/emu/emu" + exe + "\n");
        EXPECT_EQ(modules.size(), 1u);
        return modules.empty() ? StoreModule() : modules[0];
    }
    // The module's download becomes a zip of these entries below a top folder.
    void serve(const std::vector<ArchiveEntry>& entries) {
        std::vector<ArchiveEntry> below;
        for (const ArchiveEntry& entry : entries) {
            below.push_back({"Emu-2.0/" + entry.name, entry.content, entry.deflate, entry.mode});
        }
        sources_->onSite("/dl/emu.zip", {200, zipOf(below)});
    }
    bool install(std::string& error) {
        Store store;
        return store.installModule(emu(), {}, error);
    }
    // Version 1 with its settings file, as every later failure must leave it.
    void installVersionOne() {
        serve(
            {{"emu" + exe, program("v1"), true, 0100755}, {"emu.cfg", "settings", true, 0100644}});
        std::string error;
        ASSERT_TRUE(install(error)) << error;
    }
    // A symbolic link made by the machine's own ln: under Wine on the machine underneath.
    void link(const std::string& target, const std::string& name) {
        const qxtest::ChildResult made =
            qxtest::runChild({"/bin/ln", "-s", qxtest::hostPath(target), qxtest::hostPath(name)});
        ASSERT_TRUE(made.exited && made.exitCode == 0) << made.output;
        links_.push_back(qxtest::hostPath(name));
    }
    std::string emulators() const { return data() + "/emulators"; }
    std::string records() const {
        const std::string path = config("store-pc-installed.tsv");
        return qxtest::pathExists(path) ? qxtest::readFile(path) : "";
    }
    std::string log() const {
        return qxtest::readFile(data() + "/config/quorvex/logs/halvorn.log");
    }
    static std::string shown(const std::string& sdmcPath) { return platform::shownPath(sdmcPath); }

    std::vector<std::string> links_;
};

// The user's own folder or file in the emulator's folder is a link to elsewhere, and the new
// version has files to put there: nothing goes through the link, so the update is refused and
// says which link and how many of its files, each of them logged; the old version stays whole.
TEST_F(StorePlacementTest, ANewVersionWithFilesWhereTheUserHasALinkIsRefusedAndTheOldOneStays) {
    ASSERT_NO_FATAL_FAILURE(installVersionOne());
    const std::string elsewhere = root() + "/elsewhere";
    qxtest::writeFile(elsewhere + "/data/mine.bin", "the user's");
    qxtest::writeFile(elsewhere + "/notes.txt", "the user's notes");
    const std::string rule = "nothing is written through a link, so the old version stays";

    struct Case {
        const char* what;
        std::string link;  // below the emulator's folder, to the same name below `elsewhere`
        std::vector<ArchiveEntry> version;
        std::string error;
        std::string logged;  // a file of the new version that the log names
    };
    const Case cases[] = {
        {"files for a linked folder",
         "data",
         {{"emu" + exe, program("v2"), true, 0100755},
          {"data/a.bin", "a", true, 0100644},
          {"data/b.bin", "b", true, 0100644},
          {"data/sub/c.bin", "c", true, 0100644}},
         shown("sdmc:/emulators/emu/data") +
             " is a link, and the new version has 3 files to put "
             "there: " +
             rule,
         "data/sub/c.bin"},
#ifndef _WIN32
        // Wine shows a link to a file, made on the Linux side, as the file itself.
        {"a file where the user has a link",
         "notes.txt",
         {{"emu" + exe, program("v2"), true, 0100755}, {"notes.txt", "shipped", true, 0100644}},
         shown("sdmc:/emulators/emu/notes.txt") +
             " is a link, and the new version has 1 file to put there: " + rule,
         "notes.txt"},
#endif
    };
    for (const Case& c : cases) {
        const std::string name = emulators() + "/emu/" + c.link;
        ASSERT_NO_FATAL_FAILURE(link(elsewhere + "/" + c.link, name)) << c.what;
        const auto before = updatetest::snapshot(emulators());
        const auto outside = updatetest::snapshot(elsewhere);
        const std::string recordsBefore = records();
        serve(c.version);
        std::string error;
        EXPECT_FALSE(install(error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.what << "\n" << log();
        EXPECT_EQ(updatetest::snapshot(emulators()), before) << c.what;
        EXPECT_EQ(updatetest::snapshot(elsewhere), outside) << c.what;
        EXPECT_EQ(records(), recordsBefore) << c.what;
        qxtest::runChild({"/bin/rm", "-f", qxtest::hostPath(name)});
    }
}

// A copy into place that fails says what stopped it, by the file and the cause; "is it
// running?" only where another program holds the file.
TEST_F(StorePlacementTest, ACopyIntoPlaceThatFailsSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(installVersionOne());
    const auto before = updatetest::snapshot(emulators());
    const std::string settings = shown("sdmc:/emulators/emu/emu.cfg");
    const std::string start = "Couldn't copy Emu into place: ";

    // The settings file of the old version can't be read: its bits say no on Linux; on Windows
    // another program holds it.
    serve({{"emu" + exe, program("v2"), true, 0100755}});
    std::string error;
    {
        qxtest::UnreadableFile unreadable(emulators() + "/emu/emu.cfg");
        ASSERT_TRUE(unreadable.held());
        EXPECT_FALSE(install(error));
    }
#ifdef _WIN32
    EXPECT_EQ(error, start + "another program is using " + settings + " (is it running?)");
#else
    EXPECT_EQ(error, start + settings + " can't be read: permission denied");
#endif
    EXPECT_EQ(updatetest::snapshot(emulators()), before);

    // The new version has a folder where the old one has that file.
    serve({{"emu" + exe, program("v2"), true, 0100755}, {"emu.cfg/inner", "x", true, 0100644}});
    EXPECT_FALSE(install(error));
    EXPECT_EQ(error, start + settings + " is a file, where the new version has a folder");
    EXPECT_EQ(updatetest::snapshot(emulators()), before);
}

// A folder of the user's where an install would work is left as it is and logged: in the
// Store's working place the install works beside it; under a module folder's working name the
// update is refused, the old version kept.
TEST_F(StorePlacementTest, FoldersOfTheUsersUnderTheStoresWorkingNamesAreLeftAsTheyAre) {
    const std::string work = emulators() + "/.quorvex";
    qxtest::writeFile(work + "/emu/notes.txt", "the user's");
    serve({{"emu" + exe, program("v1"), true, 0100755}, {"emu.cfg", "settings", true, 0100644}});
    std::string error;
    ASSERT_TRUE(install(error)) << error;
    EXPECT_EQ(qxtest::filesBelow(work),
              (std::map<std::string, std::string>{{"emu/notes.txt", "the user's"}}));
    EXPECT_NE(log().find(platform::nativePath("sdmc:/emulators/.quorvex/emu")), std::string::npos)
        << log();
    EXPECT_EQ(qxtest::readFile(emulators() + "/emu/emu.cfg"), "settings");

    for (const std::string name : {".emu.qxnew", ".emu.qxprev"}) {
        qxtest::writeFile(emulators() + "/" + name + "/keep.txt", "the user's");
        const auto before = updatetest::snapshot(emulators());
        serve({{"emu" + exe, program("v2"), true, 0100755}});
        EXPECT_FALSE(install(error)) << name;
        EXPECT_EQ(error, "Couldn't copy Emu into place: " + shown("sdmc:/emulators/" + name) +
                             " is in the way: it isn't the Store's, so it was left as it is")
            << name;
        EXPECT_EQ(updatetest::snapshot(emulators()), before) << name;
        EXPECT_NE(log().find(platform::nativePath("sdmc:/emulators/" + name)), std::string::npos)
            << name << "\n"
            << log();
        std::filesystem::remove_all(emulators() + "/" + name);
    }
}

}  // namespace
