// A download's kind comes from its first bytes, not from its address: a zip behind "?dl=1" is
// unpacked, and a program renamed to .zip is never run nor unpacked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform_names.h"
#include "store/download_kind.h"
#include "store/store.h"
#include "tests/support/store_sources.h"
#include "tests/support/test_folders.h"
#include "tests/support/update_archives.h"

using namespace store;

namespace {

using storetest::StoreSources;

// Judges downloads by their leading bytes, first given as strings and as files, then through whole
// installs. For the installs, sources_ answers chosen addresses with chosen bodies, the fixture
// builds modules from catalog text that leads there, and Store::installModule fetches and unpacks
// them. The refused installs and the one that succeeds share a Store and a data folder, so a
// refusal must leave nothing behind that would get in the way of a later install.
TEST(DownloadKind, TheFirstBytesTellTheKind) {
    // Heads that hold a zero byte are built with their length, because a plain literal would end
    // at the zero. A zip is known by four bytes, a 7z archive by six and a program by "MZ" alone,
    // so the four bytes of "7z\xBC\xAF" are still Other.
    const struct {
        std::string head;
        DownloadKind kind;
    } cases[] = {
        {std::string("PK\x03\x04rest", 8), DownloadKind::Zip},
        {std::string("PK\x05\x06", 4), DownloadKind::Zip},  // an empty zip
        {std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8), DownloadKind::SevenZip},
        {"MZ\x90", DownloadKind::Program},
        {std::string("PK\x01\x02", 4), DownloadKind::Other},  // a directory entry, no zip start
        {"7z\xBC\xAF", DownloadKind::Other},                  // a 7z signature cut short
        {"PK", DownloadKind::Other},
        {"M", DownloadKind::Other},
        {"", DownloadKind::Other},
        {"<html>a page</html>", DownloadKind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(downloadKindOfBytes(c.head), c.kind) << c.head;
    }
    qxtest::TempFolder folder;
    qxtest::writeFile(folder.path() + "/renamed.zip", "MZ\x90\x00program");
    EXPECT_EQ(downloadKindOf(folder.path() + "/renamed.zip"), DownloadKind::Program);
    // A file that can't be opened counts as Other, like an empty head, so a caller gets no
    // separate error.
    EXPECT_EQ(downloadKindOf(folder.path() + "/missing.zip"), DownloadKind::Other);
}

class DownloadKindInstallTest : public storetest::StoreSourcesTest {
protected:
    static StoreModule module(const std::string& section) {
        const std::vector<StoreModule> modules = parseCatalog(section);
        // An ASSERT can't be used in a function that returns a value, so the test goes on after a
        // failure here; the empty module keeps modules[0] from being read in an empty list.
        EXPECT_EQ(modules.size(), 1u) << section;
        return modules.empty() ? StoreModule() : modules[0];
    }
    // `path` is added to the site's address as it stands, so it can carry a query such as "?dl=1".
    StoreModule direct(const std::string& path) const {
        return module("[direct]\nname=Direct\nkind=url\nsource=" + sources_->site() + path +
                      "\ndest=sdmc:/emulators/direct/emu" + platform::kProgramSuffix + "\n");
    }
    // The source is only an owner and a name; the test answers for it at
    // "/api/gh/owner/emu/latest".
    static StoreModule github() {
        return module(
            "[emu]\nname=Emu\nkind=github\nsource=owner/emu\ndest=sdmc:/emulators/emu/emu" +
            std::string(platform::kProgramSuffix) + "\n");
    }
};

TEST_F(DownloadKindInstallTest,
       AProgramBehindAnArchivesNameIsRefusedAndAZipBehindAQueryIsUnpacked) {
    // A Windows program's header with some body: run, it wouldn't unpack anything.
    const std::string program = std::string("MZ\x90\x00\x03\x00\x00\x00", 8) + "a renamed program";
    const std::string releases = "/dl/v1/emu-";
    sources_->onSite(
        "/api/gh/owner/emu/latest",
        {200, StoreSources::release("v1", {sources_->site() + releases + "windows-x64.zip",
                                           sources_->site() + releases + "linux-x86_64.zip"})});
    // Both systems' archives hold the program, so whichever one the edition under test picks, it
    // meets the same refusal.
    sources_->onSite(releases + "windows-x64.zip", {200, program});
    sources_->onSite(releases + "linux-x86_64.zip", {200, program});
    sources_->onSite("/dl/emu.zip", {200, program});
    sources_->onSite("/dl/emu-setup.exe", {200, program});

    // The last row is a program under its true name: it is refused as well, though the module's
    // dest names a program file.
    const struct {
        const char* what;
        StoreModule module;
        std::string error;
    } refused[] = {
        {"a release's zip that is a program", github(),
         "The download isn't a kind Quorvex can unpack"},
        {"a direct zip that is a program", direct("/dl/emu.zip"),
         "The download isn't a kind Quorvex can unpack"},
        {"a direct program", direct("/dl/emu-setup.exe"),
         "The download isn't a kind Quorvex can unpack"},
    };
    Store store;
    for (const auto& c : refused) {
        std::string error;
        EXPECT_FALSE(store.installModule(c.module, {}, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // A refusal may leave neither the emulator's folder nor the module's own folder under
        // ".quorvex", and no version, or the module would pass for installed.
        EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/direct")) << c.what;
        EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/emu")) << c.what;
        EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/.quorvex/" + c.module.id)) << c.what;
        EXPECT_EQ(store.installedVersion(c.module), "") << c.what;
    }
    // One request: the kind is known only after the fetch, and a refusal isn't followed by a
    // second try.
    EXPECT_EQ(sources_->siteHits("/dl/emu.zip"), 1);

    const std::string emu = std::string("emu") + platform::kProgramSuffix;
    // The address doesn't end in ".zip", so only the bytes can tell the kind. The archive's top
    // folder is dropped on unpacking: "Emu/emu" lands as "emulators/direct/emu", plus the
    // platform's suffix. Mode 0100755 is a regular file that may be run.
    sources_->onSite("/dl/emu.zip?dl=1",
                     {200, zipOf({{"Emu/" + emu, "the program", true, 0100755}}),
                      "Tue, 05 Mar 2024 10:00:00 GMT"});
    std::string error;
    ASSERT_TRUE(store.installModule(direct("/dl/emu.zip?dl=1"), {}, error)) << error;
    EXPECT_EQ(qxtest::readFile(data() + "/emulators/direct/" + emu), "the program");
}

}  // namespace
