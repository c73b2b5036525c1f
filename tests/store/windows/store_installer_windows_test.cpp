// The Windows edition's installer with the downloads that Windows releases come as: a .7z
// unpacked by 7-Zip's extractor, fetched from the 7-Zip site and run only while it matches the
// SHA-256 that is set for it, and a program that unpacks itself. A test program stands in for
// both and writes down how it was run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/byte_text.h"
#include "online/sha256.h"
#include "store/installed_cache.h"
#include "store/seven_zip.h"
#include "store/store.h"
#include "store/store_endpoints.h"
#include "tests/support/child_process.h"
#include "tests/support/store_sources.h"
#include "tests/support/test_folders.h"

using namespace store;

namespace {

using storetest::Reply;
using storetest::StoreSources;

std::string sha256Hex(const std::string& bytes) {
    uint8_t digest[32];
    online::sha256(bytes.data(), bytes.size(), digest);
    return online::lowerHex(digest, sizeof digest);
}

class WindowsInstallTest : public storetest::StoreSourcesTest {
protected:
    void SetUp() override {
        StoreSourcesTest::SetUp();
        probe_ = qxtest::readFile(qxtest::testProgram("unpack_probe"));
        ASSERT_GE(probe_.size(), leastExtractorSize);
        ASSERT_TRUE(setSevenZipSiteBase(sources_->site()));
        ASSERT_TRUE(setSevenZipExtractorSha256(sha256Hex(probe_)));
        sources_->onSite("/a/7zr.exe", {200, probe_});
    }
    void TearDown() override {
        setSevenZipSiteBase("");
        setSevenZipExtractorSha256("");
        StoreSourcesTest::TearDown();
    }
    static StoreModule emu() {
        const std::vector<StoreModule> modules = parseCatalog(
            "[emu]\nname=Emu\nkind=github\nsource=owner/emu\ndest=sdmc:/emulators/emu/emu.exe\n");
        EXPECT_EQ(modules.size(), 1u);
        return modules.empty() ? StoreModule() : modules[0];
    }
    // The release offers emu as a .7z (by its signature) whose entries, a path a line, the
    // stand-in extractor makes.
    void publishSevenZip() {
        const std::string address = sources_->site() + "/dl/v1/emu-x64.7z";
        sources_->onSite("/api/gh/owner/emu/latest", {200, StoreSources::release("v1", {address})});
        sources_->onSite("/dl/v1/emu-x64.7z",
                         {200, std::string("7z\xBC\xAF\x27\x1C\n", 7) +
                                   "Emu-1.0\\emu.exe\nEmu-1.0\\plugins\\x.dll\n"});
    }
    std::string installed(const std::string& file) const {
        return data() + "/emulators/emu/" + file;
    }
    std::string keptExtractor() const { return data() + "/emulators/.quorvex/7zr.exe"; }

    std::string probe_;
};

TEST_F(WindowsInstallTest, ASevenZipIsUnpackedByTheFetchedExtractorWhichIsKeptWhileItMatches) {
    publishSevenZip();
    Store store;
    std::string error;
    ASSERT_TRUE(store.installModule(emu(), {}, error)) << error;
    EXPECT_EQ(qxtest::readFile(installed("emu.exe")), probe_);
    EXPECT_EQ(qxtest::readFile(installed("plugins/x.dll")), probe_);
    const std::string args = qxtest::readFile(installed("args.txt"));
    EXPECT_EQ(args.substr(0, 11), "x\n-y\n-bd\n-o") << args;
    EXPECT_NE(args.find("\\emulators\\.quorvex\\emu\\files\n--\n"), std::string::npos) << args;
    EXPECT_NE(args.find("download.7z\n"), std::string::npos) << args;
    EXPECT_EQ(qxtest::readFile(keptExtractor()), probe_);
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/.quorvex/emu"));
    EXPECT_EQ(sources_->siteHits("/a/7zr.exe"), 1);

    // The kept extractor is used again; one that no longer matches is fetched anew.
    ASSERT_TRUE(store.installModule(emu(), {}, error)) << error;
    EXPECT_EQ(sources_->siteHits("/a/7zr.exe"), 1);
    qxtest::writeFile(keptExtractor(), probe_ + "changed");
    ASSERT_TRUE(store.installModule(emu(), {}, error)) << error;
    EXPECT_EQ(sources_->siteHits("/a/7zr.exe"), 2);
    EXPECT_EQ(qxtest::readFile(keptExtractor()), probe_);
}

TEST_F(WindowsInstallTest, AnExtractorThatCantBeCheckedIsNeverRun) {
    struct Case {
        const char* what;
        std::string hash;  // the setting
        Reply reply;       // the 7-Zip site's answer
        std::string error;
        int fetches;
    };
    const Case cases[] = {
        {"another checksum",
         sha256Hex("another program"),
         {200, probe_},
         "7-Zip's extractor didn't match its checksum, so it wasn't run",
         1},
        {"no checksum set",
         "",
         {200, probe_},
         "Couldn't check 7-Zip's extractor: no checksum for it is set",
         0},
        {"a reply one byte short of the least size",
         sha256Hex(probe_.substr(0, 99999)),
         {200, probe_.substr(0, 99999)},
         "Couldn't download 7-Zip's extractor",
         1},
        {"the site refuses",
         sha256Hex(probe_),
         {404, probe_},
         "Couldn't download 7-Zip's extractor",
         1},
    };
    publishSevenZip();
    for (const Case& c : cases) {
        ASSERT_TRUE(setSevenZipExtractorSha256(c.hash)) << c.what;
        // A kept extractor that doesn't match the setting is no excuse to skip the check.
        qxtest::writeFile(keptExtractor(), probe_ + "changed");
        sources_->onSite("/a/7zr.exe", c.reply);
        const int before = sources_->siteHits("/a/7zr.exe");
        Store store;
        std::string error;
        EXPECT_FALSE(store.installModule(emu(), {}, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(sources_->siteHits("/a/7zr.exe") - before, c.fetches) << c.what;
        EXPECT_FALSE(qxtest::pathExists(installed("args.txt"))) << c.what;
        EXPECT_FALSE(qxtest::pathExists(installed("emu.exe"))) << c.what;
        EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/.quorvex/emu")) << c.what;
        if (c.fetches > 0) {
            EXPECT_FALSE(qxtest::pathExists(keptExtractor())) << c.what;
        }
    }
    EXPECT_FALSE(setSevenZipExtractorSha256("abc"));
    EXPECT_FALSE(setSevenZipExtractorSha256(std::string(63, 'a') + "g"));
}

TEST_F(WindowsInstallTest, AReleasesProgramDownloadUnpacksItselfAndNoOtherProgramRuns) {
    // The release offers emu only as a program: it is saved and run to unpack itself.
    sources_->onSite("/api/gh/owner/emu/latest",
                     {200, StoreSources::release("v1", {sources_->site() + "/dl/v1/emu-x64.exe"})});
    sources_->onSite("/dl/v1/emu-x64.exe", {200, probe_});
    Store store;
    std::string error;
    ASSERT_TRUE(store.installModule(emu(), {}, error)) << error;
    EXPECT_EQ(qxtest::readFile(installed("emu.exe")), probe_);
    const std::string args = qxtest::readFile(installed("args.txt"));
    EXPECT_EQ(args.substr(0, 5), "-y\n-o") << args;
    EXPECT_NE(args.find("\\emulators\\.quorvex\\emu\\files\n"), std::string::npos) << args;
    EXPECT_EQ(sources_->siteHits("/a/7zr.exe"), 0);

    // The same program behind a direct address, with ".zip" in it or not, is never run.
    for (const std::string path : {"/dl/emu.zip?dl=1", "/dl/emu.exe"}) {
        sources_->onSite(path, {200, probe_});
        const std::vector<StoreModule> modules =
            parseCatalog("[direct]\nname=Direct\nkind=url\nsource=" + sources_->site() + path +
                         "\ndest=sdmc:/emulators/direct/EMU.EXE\n");
        ASSERT_EQ(modules.size(), 1u);
        EXPECT_FALSE(store.installModule(modules[0], {}, error)) << path;
        EXPECT_EQ(error, "The download isn't a kind Quorvex can unpack") << path;
        EXPECT_EQ(sources_->siteHits(path), 1) << path;
        EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/direct")) << path;
        EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/.quorvex/direct/files")) << path;
    }

    // A release without a Windows build says so, and nothing is downloaded.
    sources_->onSite("/api/gh/owner/emu/latest",
                     {200, StoreSources::release("v1", {sources_->site() + "/dl/emu-linux.zip"})});
    EXPECT_FALSE(store.installModule(emu(), {}, error));
    EXPECT_EQ(error, "The latest release has no Windows download Quorvex recognises");
    EXPECT_EQ(sources_->siteHits("/dl/emu-linux.zip"), 0);
}

}  // namespace
