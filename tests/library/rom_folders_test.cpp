/*
 * Checks how ensureRomFolders makes the ROM folders of a list of systems and does nothing when the
 * list is unchanged. romFoldersHash turns the folders, in their order, into a hash;
 * ensureRomFolders compares it with the one stored in the marker file and, where they differ,
 * makes the folders and stores the new hash. The tests work in the fixture's data folder, delete
 * or block something between two calls, and tell from the disk whether the second call did any
 * work.
 */
#include "library/rom_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/fnv1a.h"
#include "tests/support/test_folders.h"

namespace {

using namespace library;

TEST(Fnv1a, KnownValues) {
    EXPECT_EQ(fnv1aText(""), "14650fb0739d0383");
    EXPECT_EQ(fnv1aText("abc"), "e16801510db89efd");
    EXPECT_EQ(fnv1aText("sdmc:/roms/nes|"), "e9cfef49d4f648e3");
    EXPECT_EQ(fnv1a(""), 0x14650FB0739D0383ULL);
    // Bytes above 0x7F count as unsigned bytes.
    EXPECT_NE(fnv1a("\xE9"), fnv1a("\x69"));
}

// Sets romFolder and nothing else, so the hash and the folder creation have to manage with that
// one field.
std::vector<System> systemsWithFolders(const std::vector<std::string>& folders) {
    std::vector<System> systems;
    for (const std::string& folder : folders) {
        System system;
        system.romFolder = folder;
        systems.push_back(system);
    }
    return systems;
}

class RomFoldersTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        qxtest::FoldersTest::SetUp();
        std::filesystem::create_directories(data() + "/config/quorvex");
    }
    std::string marker() const { return data() + "/config/quorvex/rom-folders"; }
    bool isFolder(const std::string& path) const {
        return std::filesystem::is_directory(data() + "/" + path);
    }
};

TEST_F(RomFoldersTest, HashOfTheFolderList) {
    EXPECT_EQ(romFoldersHash({}), "14650fb0739d0383");
    EXPECT_EQ(romFoldersHash(systemsWithFolders({"sdmc:/roms/nes"})), "e9cfef49d4f648e3");
    // Each folder is followed by a bar, the last one too, so a list hashes like the single joined
    // text.
    EXPECT_EQ(romFoldersHash(systemsWithFolders({"sdmc:/roms/nes", "sdmc:/roms/snes"})),
              fnv1aText("sdmc:/roms/nes|sdmc:/roms/snes|"));
}

TEST_F(RomFoldersTest, CreatesEveryLevelBelowRomsOnly) {
    // sdmc:/ stands for the data folder here. Three of the seven entries give folders, and
    // gb/hacks needs its parent gb made first. Dots at the end of a name are no parent step,
    // whereas "/../" rules an entry out.
    const auto systems =
        systemsWithFolders({"sdmc:/roms/gb/hacks", "", "sdmc:/games/x", "sdmc:/roms/../escape",
                            "sdmc:/ROMS/y", "sdmc:/roms/nes", "sdmc:/roms/Sega CD..."});
    ensureRomFolders(systems);
    EXPECT_TRUE(isFolder("roms/gb/hacks"));
    EXPECT_TRUE(isFolder("roms/nes"));
    EXPECT_TRUE(isFolder("roms/Sega CD..."));
    EXPECT_FALSE(qxtest::pathExists(data() + "/games"));
    EXPECT_FALSE(qxtest::pathExists(data() + "/escape"));
    // Compared case-sensitively, also where the file system takes ROMS for roms.
    EXPECT_FALSE(qxtest::pathExists(data() + "/ROMS/y"));
    EXPECT_FALSE(qxtest::pathExists(root() + "/escape"));
    // Folders outside sdmc:/roms/ still count in the hash.
    EXPECT_EQ(qxtest::readFile(marker()), romFoldersHash(systems));
    EXPECT_FALSE(qxtest::pathExists(marker() + ".tmp"));
}

TEST_F(RomFoldersTest, AnUnchangedListLeavesEverythingAlone) {
    const auto systems = systemsWithFolders({"sdmc:/roms/nes", "sdmc:/roms/snes"});
    ensureRomFolders(systems);
    // The folder stays gone only if the second call stops at the matching hash.
    std::filesystem::remove(data() + "/roms/snes");
    // A stored hash with a line break and blanks still matches.
    qxtest::writeFile(marker(), " " + romFoldersHash(systems) + "\r\nmore");
    ensureRomFolders(systems);
    EXPECT_FALSE(qxtest::pathExists(data() + "/roms/snes"));
    EXPECT_EQ(qxtest::readFile(marker()), " " + romFoldersHash(systems) + "\r\nmore");
}

TEST_F(RomFoldersTest, AChangedListRecreatesAndRewrites) {
    const auto systems = systemsWithFolders({"sdmc:/roms/nes", "sdmc:/roms/snes"});
    ensureRomFolders(systems);
    std::filesystem::remove_all(data() + "/roms");
    // The same folders in another order give another joined text, so the hash differs and the work
    // is done again.
    const auto reordered = systemsWithFolders({"sdmc:/roms/snes", "sdmc:/roms/nes"});
    ensureRomFolders(reordered);
    EXPECT_TRUE(isFolder("roms/nes"));
    EXPECT_TRUE(isFolder("roms/snes"));
    EXPECT_EQ(qxtest::readFile(marker()), romFoldersHash(reordered));
    EXPECT_NE(romFoldersHash(reordered), romFoldersHash(systems));
}

TEST_F(RomFoldersTest, AnUnwritableMarkerIsTriedAgainNextTime) {
    const auto systems = systemsWithFolders({"sdmc:/roms/nes"});
    // A folder in the way of the temporary file makes the write fail, even for root.
    std::filesystem::create_directories(marker() + ".tmp");
    ensureRomFolders(systems);
    EXPECT_TRUE(isFolder("roms/nes"));
    EXPECT_FALSE(qxtest::pathExists(marker()));
    std::filesystem::remove(marker() + ".tmp");
    // Without a marker the next call starts over; the folder's return proves it.
    std::filesystem::remove(data() + "/roms/nes");
    ensureRomFolders(systems);
    EXPECT_TRUE(isFolder("roms/nes"));
    EXPECT_EQ(qxtest::readFile(marker()), romFoldersHash(systems));
}

}  // namespace
