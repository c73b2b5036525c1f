/*
 * Checks what store::Store reads from and writes to the config folder, and the answers it builds
 * on that: which modules exist, what is installed and whether an update waits. The fixture maps
 * sdmc:/ paths into a test data folder, so a test sets up real files, calls the Store and then
 * reads the files back. The installed answers sit in a cache shared by the whole process, which is
 * why it is emptied before a test starts. Failed writes are provoked with a file size limit, to
 * show that old content survives them.
 */
#include "store/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/installed_cache.h"
#include "store/store_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_folders.h"

using namespace store;

namespace {

class StoreRecordTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        qxtest::FoldersTest::SetUp();
        store::clearInstalledCache();
    }
    std::string config(const std::string& name) const { return data() + "/config/quorvex/" + name; }
    static StoreModule module(const std::string& id) {
        StoreModule m;
        m.id = id;
        m.kind = "github";
        m.source = "owner/" + id;
        m.dest = "sdmc:/emulators/" + id + "/" + id;
        m.folder = "sdmc:/emulators/" + id;
        return m;
    }
    // Dropping the five characters of "sdmc:" turns sdmc:/emulators/emu/emu into
    // /emulators/emu/emu below the data folder, the place where the installed check looks.
    void install(const StoreModule& m) {
        qxtest::writeFile(data() + m.dest.substr(5), "#!/bin/sh\n");
    }
};

TEST_F(StoreRecordTest, LoadReadsTheCatalogAndThenTheRecords) {
    // The middle section has a source without a slash and is the one left out. The libretro
    // section needs neither source nor dest to be kept.
    qxtest::writeFile(config("store-pc.ini"),
                      "[emu]\nkind=github\nsource=o/emu\ndest=sdmc:/emulators/emu/emu\n"
                      "[bad]\nkind=github\nsource=nothing\ndest=sdmc:/emulators/bad/bad\n"
                      "[mgba]\nkind=libretro\n");
    qxtest::writeFile(config("store-pc-installed.tsv"), "emu\tv1\nmgba\tinstalled\n");
    store::Store store;
    ASSERT_TRUE(store.load());
    ASSERT_EQ(store.modules.size(), 2u);
    EXPECT_EQ(store.modules[0].id, "emu");
    EXPECT_EQ(store.modules[1].id, "mgba");
    EXPECT_EQ(store.installedVersion(store.modules[0]), "v1");
    EXPECT_EQ(store.installedVersion(store.modules[1]), "installed");
    EXPECT_EQ(store.installedVersion(module("other")), "");
}

TEST_F(StoreRecordTest, AMissingCatalogEmptiesTheListAndKeepsTheRecords) {
    store::Store store;
    store.modules.push_back(module("old"));
    // No records file exists either, and loadInstalled() alone would then empty this map. The
    // record survives because a load without a catalog leaves the records alone.
    store.installed["old"] = "v1";
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(store.modules.empty());
    EXPECT_EQ(store.installed.at("old"), "v1");
}

TEST_F(StoreRecordTest, TheRecordsSurviveASaveAndALoad) {
    store::Store store;
    // Given out of order, the records are written sorted by id. Their spaces, commas and colons
    // are stored as they are, with a tab between id and version.
    store.installed = {{"b", "v2@2024-03-05T10:00:00Z"}, {"a", "Tue, 05 Mar 2024 GMT"}};
    ASSERT_TRUE(store.saveInstalled());
    EXPECT_EQ(qxtest::readFile(config("store-pc-installed.tsv")),
              "a\tTue, 05 Mar 2024 GMT\nb\tv2@2024-03-05T10:00:00Z\n");
    EXPECT_FALSE(qxtest::pathExists(config("store-pc-installed.tsv.part")));

    store::Store next;
    // Loading replaces the map instead of merging into it, so this entry must be gone afterwards.
    next.installed["stale"] = "x";
    next.loadInstalled();
    EXPECT_EQ(next.installed, store.installed);
    // With no records file the map ends empty.
    std::filesystem::remove(config("store-pc-installed.tsv"));
    next.loadInstalled();
    EXPECT_TRUE(next.installed.empty());
}

// The records are replaced whole: a write that cannot finish leaves every old record.
TEST_F(StoreRecordTest, AFailedSaveKeepsTheOldRecords) {
    const std::string old = "a\tv1\nb\tv2\n";
    qxtest::writeFile(config("store-pc-installed.tsv"), old);
    store::Store store;
    // The shortest line, "module0\tv3\n", takes 11 bytes, so 200 records need at least 2200 bytes
    // and can't fit in the 64 allowed below.
    for (int i = 0; i < 200; ++i) store.installed["module" + std::to_string(i)] = "v3";
    {
        qxtest::FileSizeLimit full(64);
        EXPECT_FALSE(store.saveInstalled());
    }
    EXPECT_EQ(qxtest::readFile(config("store-pc-installed.tsv")), old);
    EXPECT_FALSE(qxtest::pathExists(config("store-pc-installed.tsv.part")));
}

TEST_F(StoreRecordTest, HasUpdateAsATable) {
    struct Case {
        const char* what;
        bool installedFile;
        const char* record;  // null: no record
        const char* newest;  // null: nothing known
        bool update;
    };
    const Case cases[] = {
        {"not installed", false, "v1", "v2", false},
        {"nothing newer known", true, "v1", nullptr, false},
        {"the check found nothing", true, "v1", "", false},
        {"the same version", true, "v1", "v1", false},
        {"a newer version", true, "v1", "v2", true},
        {"installed without a known version", true, "installed", "v2", true},
        {"no record at all", true, nullptr, "v2", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        store::Store store;
        // A new id for each row means a new path, so neither a file nor a cached answer from an
        // earlier row can decide this one.
        const StoreModule m = module("emu" + std::to_string(n++));
        if (c.installedFile) install(m);
        if (c.record) store.installed[m.id] = c.record;
        if (c.newest) store.latest[m.id] = c.newest;
        EXPECT_EQ(store.hasUpdate(m), c.update) << c.what;
    }
}

TEST_F(StoreRecordTest, TheInstalledAnswerLastsThirtySeconds) {
    const StoreModule m = module("emu");
    install(m);
    // Times are in nanoseconds. An answer is still used at 29'999'999'999 after it was taken and
    // is looked up again at exactly 30'000'000'000.
    const int64_t start = 1'000'000'000'000;
    EXPECT_TRUE(store::isInstalledAt(m.dest, start));
    std::filesystem::remove(data() + "/emulators/emu/emu");
    EXPECT_TRUE(store::isInstalledAt(m.dest, start + 29'999'999'999));
    EXPECT_FALSE(store::isInstalledAt(m.dest, start + 30'000'000'000));
    // A store change clears the cache and shows at once.
    install(m);
    // The "not installed" answer of one nanosecond earlier was cached too, so the file just put
    // back isn't noticed yet.
    EXPECT_FALSE(store::isInstalledAt(m.dest, start + 30'000'000'001));
    store::clearInstalledCache();
    EXPECT_TRUE(store::isInstalledAt(m.dest, start + 30'000'000'002));
    // The Store asks through the same cache, and load() clears it.
    store::Store store;
    EXPECT_TRUE(store.isInstalled(m));
    std::filesystem::remove(data() + "/emulators/emu/emu");
    EXPECT_TRUE(store.isInstalled(m));
    // There is no catalog here, so this load fails, yet it still clears the cache.
    store.load();
    EXPECT_FALSE(store.isInstalled(m));
}

TEST_F(StoreRecordTest, WriteFileAtomicReplacesWholeOrNotAtAll) {
    const std::string path = "sdmc:/emulators/.quorvex/emu/files/a/b.bin";
    const std::string local = data() + "/emulators/.quorvex/emu/files/a/b.bin";
    ASSERT_TRUE(store::writeFileAtomic(path, std::string("first")));
    EXPECT_EQ(qxtest::readFile(local), "first");
    // A null pointer with length 0 is valid input: it leaves an empty file, not a missing one.
    ASSERT_TRUE(store::writeFileAtomic(path, nullptr, 0));
    EXPECT_TRUE(qxtest::pathExists(local));
    EXPECT_EQ(qxtest::readFile(local), "");
    ASSERT_TRUE(store::writeFileAtomic(path, std::string("second")));
    {
        qxtest::FileSizeLimit full(1000);
        EXPECT_FALSE(store::writeFileAtomic(path, std::string(5000, 'x')));
    }
    EXPECT_EQ(qxtest::readFile(local), "second");
    EXPECT_FALSE(qxtest::pathExists(local + ".part"));
}

TEST_F(StoreRecordTest, AStoreThatRanNoJobStopsAtOnce) {
    {
        store::Store store;
        EXPECT_FALSE(store.storeCancel.load());
        // With no job to wait for, stop() just raises the cancel flag, and calling it a second
        // time does no harm.
        store.stop();
        EXPECT_TRUE(store.storeCancel.load());
        store.stop();
    }
    store::Store next;  // a stop in one session leaves the next Store able to fetch
    EXPECT_FALSE(next.storeCancel.load());
    EXPECT_EQ(next.status(), "");
    next.setStatus("Downloading Emu");
    next.setMessage("Emu installed");
    EXPECT_EQ(next.status(), "Downloading Emu");
    EXPECT_EQ(next.message(), "Emu installed");
}

}  // namespace
