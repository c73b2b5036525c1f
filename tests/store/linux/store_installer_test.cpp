// The module installer against local stand-ins of every source: release assets found through
// the release proxy or GitHub's API, direct downloads and buildbot cores, unpacked by our zip
// reader or by Debian's 7-Zip, and the installed program run as the proof.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/data_folder_reach.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "store/installed_cache.h"
#include "store/seven_zip.h"
#include "store/store.h"
#include "tests/support/child_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/local_https.h"
#include "tests/support/store_sources.h"
#include "tests/support/test_folders.h"
#include "tests/support/update_archives.h"
#include "tests/support/waits.h"

using namespace store;

namespace fs = std::filesystem;

namespace {

using storetest::Reply;
using storetest::StoreSources;
using updatetest::ArchiveEntry;

// Served as the Last-Modified header of some downloads. The tests expect the same text back as the
// installed version, so it has to be kept character for character and not parsed into a time.
const std::string stamp = "Tue, 05 Mar 2024 10:00:00 GMT";

// What running an installed program printed; "" when it couldn't run.
std::string runProgram(const std::string& path) {
    // A program that starts but exits with a non-zero code also gives "", so comparing the output
    // with a line such as "emu v1\n" checks the start, the exit code and the text in one go.
    const qxtest::ChildResult ran = qxtest::runChild({path});
    return ran.exited && ran.exitCode == 0 ? ran.output : "";
}

// The tests build a module from catalog text, publish a release or file on the local servers,
// install it, and then compare the data folder and the records file with what they expect. The
// catalog text goes through the real parser, so a module here has the same defaults as one a user
// would get.
class StoreInstallTest : public storetest::StoreSourcesTest {
protected:
    void SetUp() override {
        StoreSourcesTest::SetUp();
        const char* path = std::getenv("PATH");
        // PATH may be unset, and building a std::string from a null pointer is undefined, so that
        // case is kept as an empty string.
        oldPath_ = path ? path : "";
    }
    // PATH belongs to the whole process and some tests replace it. Putting it back here also
    // covers a test that an ASSERT ends early, before its own restoring line.
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        StoreSourcesTest::TearDown();
    }

    // One catalog section, parsed the way store-pc.ini is.
    static StoreModule catalogModule(const std::string& section) {
        const std::vector<StoreModule> modules = parseCatalog(section);
        // EXPECT is used because ASSERT can't be used in a function that returns a value. The test
        // therefore goes on after a failure here, and the empty StoreModule below keeps modules[0]
        // from being read out of an empty list.
        EXPECT_EQ(modules.size(), 1u) << section;
        return modules.empty() ? StoreModule() : modules[0];
    }
    // The extra lines come after the standard ones in the same section, so they can add a key
    // (prerelease=yes) or give one again: with "source=owner/win\n" the tests rely on the later
    // source being the one used.
    StoreModule githubEmu(const std::string& extra = "") const {
        return catalogModule(
            "[emu]\nname=Emu\nkind=github\nsource=owner/emu\n"
            "dest=sdmc:/emulators/emu/emu\n" +
            extra);
    }
    // The section is always named direct, so two different files are two sources of the same
    // module: they share one destination and one record.
    StoreModule directEmu(const std::string& file) const {
        return catalogModule("[direct]\nname=Direct Emu\nkind=url\nsource=" + sources_->site() +
                             "/dl/" + file + "\ndest=sdmc:/emulators/direct/emu\n");
    }
    // A .7z of the tree under root()/7z-tree made by Debian's 7-Zip, links kept as links.
    std::string sevenZipOfTree() {
        // The counter gives every archive a new name. 7-Zip's "a" command adds to an archive that
        // already exists, so a reused name would mix the trees of two calls.
        const std::string path = root() + "/made/archive" + std::to_string(made_++) + ".7z";
        // It runs inside 7z-tree and packs ".", so the entries get paths relative to that folder,
        // such as Emu-2.0/bin/tools/emu, and not the absolute path of the test's folder.
        const auto made = qxtest::runChild({"/usr/bin/7zz", "a", "-snl", "-bd", path, "."}, {}, 60,
                                           root() + "/7z-tree");
        EXPECT_TRUE(made.exited && made.exitCode == 0) << made.output;
        return qxtest::readFile(path);
    }
    // The release proxy offers `tag` with a Windows and a Linux download of emu.
    void publish(const std::string& tag, const std::string& linuxArchive,
                 const std::string& ending = ".zip") {
        // The tag is part of the download path, so hits can be counted per version. Calling this
        // again changes what "latest" answers, which is how the tests bring out an update.
        const std::string base = sources_->site() + "/dl/" + tag;
        // The Windows file is listed first and has no reply of its own: an installer that took the
        // first asset, and not the one for this platform, would fail the install.
        sources_->onSite("/api/gh/owner/emu/latest",
                         {200, StoreSources::release(tag, {base + "/emu-windows-x64" + ending,
                                                           base + "/emu-linux-x86_64" + ending})});
        sources_->onSite("/dl/" + tag + "/emu-linux-x86_64" + ending, {200, linuxArchive});
    }
    std::string local(const std::string& sdmcPath) const { return data() + sdmcPath.substr(5); }
    // The raw text of the records file, with "" standing for no file. A record is one line of
    // module id, tab and version, for example "emu\tv1@...\n", so a comparison also catches extra
    // or doubled lines.
    std::string records() const {
        return qxtest::pathExists(config("store-pc-installed.tsv"))
                   ? qxtest::readFile(config("store-pc-installed.tsv"))
                   : "";
    }
    // Runs the whole install on the calling thread and returns its result, so a test can check the
    // disk straight after it. The empty default catalog is enough for modules that need no runner.
    bool install(Store& store, const StoreModule& module, std::string& error,
                 const std::vector<StoreModule>& catalog = {}) {
        return store.installModule(module, catalog, error);
    }
    // A previous install of emu v1 that every failure must leave exactly as it was.
    void installVersionOne(Store& store) {
        // The settings file matters to later tests: v2 archives don't contain emu.cfg, so it shows
        // whether files missing from the new version are carried over, and one failure case puts a
        // folder in its place.
        publish("v1", zipOf({{"Emu-1.0/emu", program("v1"), true, 0100755},
                             {"Emu-1.0/emu.cfg", "settings", true, 0100644}}));
        std::string error;
        // An ASSERT in a helper leaves the helper and not the calling test. The failure is still
        // reported, but the test's next lines run without a v1 in place.
        ASSERT_TRUE(install(store, githubEmu(), error)) << error;
    }

    std::string oldPath_;
};

TEST_F(StoreInstallTest, AGithubReleaseZipWithATopFolderIsPlacedAndRuns) {
    // The entries cover the odd shapes of real zips: a folder entry of its own, a backslash as
    // separator, entries without Unix modes (-1), and a name with three dots that a careless
    // search for ".." would refuse. The top folder Emu-1.0 must disappear from the installed
    // paths.
    publish("v1", zipOf({{"Emu-1.0/emu", program("v1"), true, 0100755},
                         {"Emu-1.0/lib/", "", false, 040755},
                         {"Emu-1.0/lib\\core.dat", "core", true, 0100644},
                         {"Emu-1.0/readme.txt", "read me", false, -1},
                         {"Emu-1.0/Wait... What.txt", "dots", false, -1}}));
    // A file of the user's in the folder stays.
    qxtest::writeFile(data() + "/emulators/emu/user.ini", "mine");
    Store store;
    std::string error;
    ASSERT_TRUE(install(store, githubEmu(), error)) << error;
    EXPECT_EQ(runProgram(data() + "/emulators/emu/emu"), "emu v1\n");
    // The zip gives 0100755, a regular file with mode 0755; just the permission bits are expected
    // on the installed program.
    EXPECT_EQ(updatetest::modeOf(data() + "/emulators/emu/emu"), 0755u);
    EXPECT_EQ(qxtest::readFile(data() + "/emulators/emu/lib/core.dat"), "core");
    EXPECT_EQ(qxtest::readFile(data() + "/emulators/emu/readme.txt"), "read me");
    EXPECT_EQ(qxtest::readFile(data() + "/emulators/emu/Wait... What.txt"), "dots");
    EXPECT_EQ(qxtest::readFile(data() + "/emulators/emu/user.ini"), "mine");
    // The work folder under .quorvex must be gone after a successful install, so that the next one
    // starts from nothing.
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/.quorvex/emu"));
    // The version is the tag joined to the release's publishing time. The record, installedVersion
    // and latest must all hold this same string, as an update shows up as a difference between
    // them.
    const std::string version = "v1@" + StoreSources::publishedAt;
    EXPECT_EQ(records(), "emu\t" + version + "\n");
    EXPECT_EQ(store.installedVersion(githubEmu()), version);
    EXPECT_EQ(store.latest.at("emu"), version);
    // Only the Linux download was fetched.
    EXPECT_EQ(sources_->siteHits("/dl/v1/emu-windows-x64.zip"), 0);
    EXPECT_EQ(sources_->siteHits("/dl/v1/emu-linux-x86_64.zip"), 1);
}

// What the user put into the emulator's folder comes through an update as it was: links to
// outside the data folder, to a sibling folder and to nothing, a pipe, and the permission bits
// of the folders and files. Nothing is read or written through a link.
TEST_F(StoreInstallTest, AnUpdateKeepsTheUsersLinksPipesAndPermissionBits) {
    Store store;
    installVersionOne(store);
    const std::string emu = data() + "/emulators/emu";
    const std::string outside = root() + "/outside-saves";
    qxtest::writeFile(outside + "/slot1.sav", "slot one");
    qxtest::writeFile(data() + "/emulators/shared-bios/bios.bin", "bios");
    // The three links differ on purpose: an absolute target outside the data folder, a relative
    // one to a sibling folder, and one whose target doesn't exist. Following the last would fail,
    // and following the others would copy the files in place of the link.
    fs::create_directory_symlink(outside, emu + "/saves");
    fs::create_directory_symlink("../shared-bios", emu + "/bios");
    fs::create_symlink("nowhere", emu + "/stale");
    // Opening a pipe for reading blocks until somebody writes to it, so an update that copied this
    // like a regular file would hang. It has to be made anew as a pipe.
    ASSERT_EQ(mkfifo((emu + "/control").c_str(), 0600), 0);
    // mkfifo's mode is reduced by the umask, so the bits are set separately. 0620 is telling:
    // under the common umask 022 a newly made pipe would end up as 0600, so the copy has to set
    // the mode itself.
    chmod((emu + "/control").c_str(), 0620);
    qxtest::writeFile(emu + "/private/key", "secret");
    chmod((emu + "/private/key").c_str(), 0600);
    chmod((emu + "/private").c_str(), 0700);
    chmod(emu.c_str(), 0700);
    // Both link targets are recorded before the update, so the later comparison shows any file
    // that was written, removed or changed through a link.
    const auto outsideBefore = updatetest::snapshot(outside);
    const auto biosBefore = updatetest::snapshot(data() + "/emulators/shared-bios");

    publish("v2", zipOf({{"Emu-2.0/emu", program("v2"), true, 0100755},
                         {"Emu-2.0/lib/core.dat", "core", true, 0100644}}));
    std::string error;
    ASSERT_TRUE(install(store, githubEmu(), error)) << error;
    EXPECT_EQ(runProgram(emu + "/emu"), "emu v2\n");
    EXPECT_EQ(qxtest::readFile(emu + "/lib/core.dat"), "core");
    // read_symlink returns the stored text of the link, so this also fails when a relative target
    // was turned into an absolute one or resolved on the way.
    EXPECT_EQ(fs::read_symlink(emu + "/saves"), outside);
    EXPECT_EQ(fs::read_symlink(emu + "/bios"), "../shared-bios");
    EXPECT_EQ(fs::read_symlink(emu + "/stale"), "nowhere");
    EXPECT_EQ(updatetest::snapshot(outside), outsideBefore);
    EXPECT_EQ(updatetest::snapshot(data() + "/emulators/shared-bios"), biosBefore);
    struct stat pipe;
    // lstat looks at the entry itself. It is an ASSERT because the struct has no usable contents
    // when the call fails.
    ASSERT_EQ(lstat((emu + "/control").c_str(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
    EXPECT_EQ(pipe.st_mode & 07777, 0620u);
    EXPECT_EQ(updatetest::modeOf(emu), 0700u);
    EXPECT_EQ(updatetest::modeOf(emu + "/private"), 0700u);
    EXPECT_EQ(updatetest::modeOf(emu + "/private/key"), 0600u);
    EXPECT_EQ(qxtest::readFile(emu + "/private/key"), "secret");
    EXPECT_EQ(qxtest::readFile(emu + "/emu.cfg"), "settings");
    EXPECT_EQ(records(), "emu\tv2@" + StoreSources::publishedAt + "\n");
    // Once the update is recorded, neither the marker inside the folder nor the .emu.qxprev beside
    // it may stay behind.
    EXPECT_FALSE(qxtest::pathExists(emu + "/.qxinstalled"));
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/.emu.qxprev"));
}

// A link of the user's where the new version's program goes would lead the program's checks
// (and its run bit) out of the folder: the update is refused, says so, and the old install
// stays.
TEST_F(StoreInstallTest, AnUpdateWhoseProgramPathIsTheUsersLinkLeavesTheOldInstall) {
    // The separate folder key makes emulators/emu the installed folder while the program sits one
    // level down in bin. That leaves a folder between the two which the user can replace by a
    // link.
    const StoreModule module = catalogModule(
        "[emu]\nname=Emu\nkind=github\nsource=owner/emu\ndest=sdmc:/emulators/emu/bin/emu\n"
        "folder=sdmc:/emulators/emu\n");
    Store store;
    publish("v1", zipOf({{"bin/emu", program("v1"), true, 0100755}}));
    std::string error;
    ASSERT_TRUE(install(store, module, error)) << error;
    const std::string emu = data() + "/emulators/emu";
    // The file behind the link has the program's name and no run bit. If the installer followed
    // the link, it would find an "emu" there and could change its mode, which the last check would
    // show as something other than 0644.
    qxtest::writeFile(root() + "/elsewhere/emu", "not a program");
    chmod((root() + "/elsewhere/emu").c_str(), 0644);
    fs::rename(emu + "/bin", emu + "/bin-old");
    fs::create_directory_symlink(root() + "/elsewhere", emu + "/bin");
    // Taken after the folder was swapped for the link, as this is the state the refused update has
    // to leave: bin-old with v1 and the link in bin.
    const auto before = updatetest::snapshot(data() + "/emulators");

    publish("v2", zipOf({{"bin/emu", program("v2"), true, 0100755}}));
    // The archive has one entry below bin, which is where the "1 file" in the message comes from.
    EXPECT_FALSE(install(store, module, error));
    EXPECT_EQ(error, platform::shownPath("sdmc:/emulators/emu/bin") +
                         " is a link, and the new version has 1 file to put there: nothing is "
                         "written through a link, so the old version stays");
    EXPECT_EQ(updatetest::snapshot(data() + "/emulators"), before);
    EXPECT_EQ(updatetest::modeOf(root() + "/elsewhere/emu"), 0644u);
}

// An update swapped in whose record wasn't written (a kill before it, or records that couldn't
// be saved) is recorded by the next session's Store, which then offers no update; while the
// records can't be read, nothing is written over them.
TEST_F(StoreInstallTest, AnUpdateSwappedInWithoutItsRecordIsRecordedAtTheNextLoad) {
    // Store::load reads its modules from this file, while the installs in the other tests are
    // handed their module directly.
    qxtest::writeFile(config("store-pc.ini"),
                      "[emu]\nname=Emu\nkind=github\nsource=owner/emu\n"
                      "dest=sdmc:/emulators/emu/emu\n");
    Store store;
    installVersionOne(store);
    const std::string oldRecords = records();
    fs::remove(config("store-pc-installed.tsv"));
    // A folder at the records path makes both reading and writing the file fail, even for root,
    // whom read-only permission bits wouldn't stop.
    fs::create_directory(config("store-pc-installed.tsv"));
    publish("v2", zipOf({{"emu", program("v2"), true, 0100755}}));
    std::string error;
    // The install still counts as a success although its record can't be saved: the new version is
    // in place and runs, and the marker left in its folder lets a later load catch up.
    ASSERT_TRUE(install(store, githubEmu(), error)) << error;
    EXPECT_EQ(runProgram(data() + "/emulators/emu/emu"), "emu v2\n");
    const std::string v2 = "v2@" + StoreSources::publishedAt;

    // With the records unreadable, load still succeeds but must change nothing: the folder in
    // their place stays, and so does the marker, otherwise the next session would have nothing to
    // record the update from.
    Store blocked;
    ASSERT_TRUE(blocked.load());
    EXPECT_TRUE(fs::is_directory(config("store-pc-installed.tsv")));
    EXPECT_TRUE(qxtest::pathExists(data() + "/emulators/emu/.qxinstalled"));

    // The records a kill would have left: the old version's, or none at the first install.
    const std::string marker = qxtest::readFile(data() + "/emulators/emu/.qxinstalled");
    for (const std::string& left : {oldRecords, std::string()}) {
        // At the first round this path is the blocking folder, at the second the file written by
        // the round before; remove_all takes away either.
        fs::remove_all(config("store-pc-installed.tsv"));
        if (!left.empty()) qxtest::writeFile(config("store-pc-installed.tsv"), left);
        qxtest::writeFile(data() + "/emulators/emu/.qxinstalled", marker);
        // The next start, which never found the records.
        platform::forgetFilesFoundForTest();
        Store next;
        ASSERT_TRUE(next.load());
        // Asks with the module that load itself read from store-pc.ini, so the recovered record is
        // matched to the catalog entry by the same path a real session uses.
        EXPECT_EQ(next.installedVersion(next.modules[0]), v2) << left;
        EXPECT_EQ(records(), "emu\t" + v2 + "\n") << left;
        EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/emu/.qxinstalled")) << left;
    }
}

TEST_F(StoreInstallTest, GithubsApiStandsInForTheProxyAndPrereleasesComeFromItsList) {
    const std::string zip = zipOf({{"emu", program("v3-beta"), true, 0100755}});
    sources_->onSite("/dl/beta/emu-linux.zip", {200, zip});
    const std::string list =
        "[" + StoreSources::release("v3-beta", {sources_->site() + "/dl/beta/emu-linux.zip"}) +
        "," + StoreSources::release("v2", {}) + "]";
    sources_->onApi("/repos/owner/emu/releases?per_page=5", {200, list});
    Store store;
    std::string error;
    ASSERT_TRUE(install(store, githubEmu("prerelease=yes\n"), error)) << error;
    EXPECT_EQ(runProgram(data() + "/emulators/emu/emu"), "emu v3-beta\n");
    // One hit on the proxy's list shows that it was asked before the API, and wasn't asked again
    // after failing.
    EXPECT_EQ(sources_->siteHits("/api/gh/owner/emu/list"), 1);
    EXPECT_EQ(records(), "emu\tv3-beta@" + StoreSources::publishedAt + "\n");
}

TEST_F(StoreInstallTest, ADirectDownloadGetsItsRunBitAndItsVersionFromTheServer) {
    // Packed without Unix modes: the program still gets its run bit.
    const std::string zip = zipOf({{"emu", program("direct"), true, -1}});
    // The upper-case ending must be recognised as a zip as well.
    sources_->onSite("/dl/Emu.ZIP", {200, zip, stamp});
    sources_->onSite("/dl/plain.zip", {200, zip});
    Store store;
    std::string error;
    ASSERT_TRUE(install(store, directEmu("Emu.ZIP"), error)) << error;
    EXPECT_EQ(runProgram(data() + "/emulators/direct/emu"), "emu direct\n");
    EXPECT_EQ(store.installedVersion(directEmu("Emu.ZIP")), stamp);
    // Without a Last-Modified the address is the version.
    ASSERT_TRUE(install(store, directEmu("plain.zip"), error)) << error;
    EXPECT_EQ(store.installedVersion(directEmu("plain.zip")), sources_->site() + "/dl/plain.zip");
}

TEST_F(StoreInstallTest, ASevenZipIsUnpackedByDebiansExtractorAndItsLinksAreDropped) {
    if (findSevenZip().empty()) GTEST_SKIP() << "Debian's 7zip package is not installed";
    const std::string outside = root() + "/outside";
    qxtest::writeFile(outside + "/secret.txt", "keep");
    const std::string tree = root() + "/7z-tree/Emu-2.0";
    // The program lies below Emu-2.0/bin/tools. The folder that holds it becomes the root of the
    // install, so data.bin beside it ends up at emulators/emu/data.bin, without the folders above.
    qxtest::writeFile(tree + "/bin/tools/emu", program("7z"));
    chmod((tree + "/bin/tools/emu").c_str(), 0755);
    qxtest::writeFile(tree + "/bin/tools/data.bin", std::string(70000, 'd'));
    // The links cover a file outside, a folder outside, and a harmless one to a neighbour inside
    // the archive. All three must be dropped, not just those that lead out.
    fs::create_symlink(outside + "/secret.txt", tree + "/bin/tools/secret");
    fs::create_directory_symlink(outside, tree + "/bin/tools/out");
    fs::create_symlink("emu", tree + "/bin/tools/emu-link");
    publish("v7", sevenZipOfTree(), ".7z");
    Store store;
    std::string error;
    ASSERT_TRUE(install(store, githubEmu(), error)) << error;
    // Found three folders down, with its run bit; no link of the archive survives.
    EXPECT_EQ(runProgram(data() + "/emulators/emu/emu"), "emu 7z\n");
    EXPECT_EQ(qxtest::readFile(data() + "/emulators/emu/data.bin").size(), 70000u);
    // By default this iterator doesn't walk into linked folders, so a surviving link would be
    // reported as an entry itself and not hidden behind its target's contents.
    for (const auto& item : fs::recursive_directory_iterator(data() + "/emulators")) {
        EXPECT_FALSE(item.is_symlink()) << item.path();
    }
    EXPECT_EQ(qxtest::readFile(outside + "/secret.txt"), "keep");
    EXPECT_EQ(fs::directory_entry(outside).is_directory(), true);
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/.quorvex/emu"));
}

TEST_F(StoreInstallTest, ACoreComesOutOfTheBuildbotZipAndLoads) {
    // A real core is used so that loading it proves the unpacked file is whole; made-up bytes
    // could show just that something was copied.
    const std::string debianCore =
        std::string(platform::kDebianLibretroFolder) + "/mgba_libretro.so";
    if (access(debianCore.c_str(), R_OK) != 0) GTEST_SKIP() << "libretro-mgba is not installed";
    const std::string zipPath = root() + "/made/mgba_libretro.so.zip";
    fs::create_directories(root() + "/made");
    // The -j option drops the folder part of the path, so the zip holds mgba_libretro.so at its
    // top.
    const auto zipped = qxtest::runChild({"/usr/bin/zip", "-j", zipPath, debianCore});
    ASSERT_TRUE(zipped.exited && zipped.exitCode == 0) << zipped.output;
    sources_->onSite("/nightly/linux/x86_64/latest/mgba_libretro.so.zip",
                     {200, qxtest::readFile(zipPath), stamp});
    // The section gives neither source nor dest. Both follow from the id: mgba leads to
    // mgba_libretro.so.zip on the buildbot and to cores/mgba_libretro.so below the runner's
    // folder.
    const StoreModule core = catalogModule("[mgba]\nname=mGBA\nkind=libretro\n");
    Store store;
    std::string error;
    // No runner in the catalog: the core installs alone.
    ASSERT_TRUE(install(store, core, error, {core})) << error;
    const std::string dest = data() + "/emulators/pellion/cores/mgba_libretro.so";
    EXPECT_EQ(store.installedVersion(core), stamp);
    // RTLD_NOW resolves every function at load time, so a library with missing symbols fails here
    // with dlerror's text and not at some later call.
    void* loaded = dlopen(dest.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(loaded, nullptr) << dlerror();
    const auto apiVersion = reinterpret_cast<unsigned (*)()>(dlsym(loaded, "retro_api_version"));
    ASSERT_NE(apiVersion, nullptr);
    // The libretro interface has version 1, so this calls real code in the installed file.
    EXPECT_EQ(apiVersion(), 1u);
    dlclose(loaded);
    EXPECT_FALSE(qxtest::pathExists(dest + ".part"));
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/.quorvex/mgba"));
}

TEST_F(StoreInstallTest, AMissingRunnerIsInstalledFirstAndItsFailureStopsTheCore) {
    // The contents aren't a library, which is fine here: this test follows the order of the two
    // installs and compares bytes, and never loads the core.
    const std::string coreZip = zipOf({{"snes_libretro.so", "core bytes", true, 0100644}});
    const std::string corePath = "/nightly/linux/x86_64/latest/snes_libretro.so.zip";
    sources_->onSite(corePath, {200, coreZip});
    const StoreModule core = catalogModule("[snes]\nname=Snes\nkind=libretro\n");
    const StoreModule runner = catalogModule(
        "[pellion]\nname=Pellion\nkind=github\nsource=owner/pellion\n"
        "dest=sdmc:/emulators/pellion/pellion\n");
    Store store;
    std::string error;
    // Both sources of the runner's release fail, in different ways. The message comes from the
    // API's 403, the last one asked, and not from the proxy's 500.
    sources_->onSite("/api/gh/owner/pellion/latest", {500, "down"});
    sources_->onApi("/repos/owner/pellion/releases/latest", {403, "limit"});
    EXPECT_FALSE(install(store, core, error, {runner, core}));
    EXPECT_EQ(error,
              "GitHub's hourly download limit was reached on this network. Try again in an hour");
    // The core wasn't even asked for: without its runner it would be of no use, so the runner's
    // failure ends the job first.
    EXPECT_EQ(sources_->siteHits(corePath), 0);

    sources_->onSite(
        "/api/gh/owner/pellion/latest",
        {200, StoreSources::release("r1", {sources_->site() + "/dl/pellion-linux.zip"})});
    sources_->onSite("/dl/pellion-linux.zip",
                     {200, zipOf({{"pellion", program("runner"), true, 0100755}})});
    // The same Store tries again after the replies have changed, so the earlier failure must not
    // be remembered.
    ASSERT_TRUE(install(store, core, error, {runner, core})) << error;
    EXPECT_EQ(runProgram(data() + "/emulators/pellion/pellion"), "emu runner\n");
    EXPECT_EQ(qxtest::readFile(data() + "/emulators/pellion/cores/snes_libretro.so"), "core bytes");
    // The runner's line comes first because it was installed first. The core's reply had no
    // Last-Modified, and its version is then the plain word "installed", unlike a direct download,
    // which falls back to its address.
    EXPECT_EQ(records(), "pellion\tr1@" + StoreSources::publishedAt + "\nsnes\tinstalled\n");
}

TEST_F(StoreInstallTest, EveryFailureSaysOneThingAndLeavesThePreviousInstall) {
    Store store;
    installVersionOne(store);
    const auto before = updatetest::snapshot(data() + "/emulators");
    const std::string recordsBefore = records();
    // The false in the entry keeps the program's bytes uncompressed in the zip, so the text "emu
    // v2" can be found and changed below without disturbing the packing.
    const std::string good = zipOf({{"Emu-2.0/emu", program("v2"), false, 0100755}});

    // The same zip with its program's bytes changed after packing: the CRC no longer matches.
    std::string corrupt = good;
    const size_t at = corrupt.find("emu v2");
    ASSERT_NE(at, std::string::npos);
    // Turns "emu v2" into "emu X2". The length stays the same, so the sizes still agree and the
    // checksum alone can give the damage away.
    corrupt[at + 4] = 'X';
    // A zip whose directory claims a size the data doesn't have.
    std::string wrongSize = zipOf({{"Emu-2.0/emu", program("v2"), false, 0100755}});
    // PK\x01\x02 starts an entry in the zip's central directory, and its field at offset 24 is the
    // unpacked size, lowest byte first. Adding 1 there claims one byte more than the data holds.
    const size_t central = wrongSize.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    wrongSize[central + 24] = static_cast<char>(wrongSize[central + 24] + 1);

    // The whole Reply is kept, not just the archive, because some cases fail through the status or
    // a cut connection and not through the contents.
    struct Case {
        const char* what;
        Reply download;
        std::string error;
    };
    // The unsafe names must turn down the whole zip: in the climbing case a good ok.txt comes
    // first and still nothing may be installed. The link case stores the target /bin/sh as an
    // entry named emu, so finding the name isn't enough, it has to be a regular file.
    const Case cases[] = {
        {"a download cut short", {200, good, "", true}, "The download was cut short. Try again"},
        {"a missing download", {404, "gone"}, "Download failed (HTTP 404)"},
        {"a CRC mismatch", {200, corrupt}, "Couldn't unpack Emu-2.0/emu (the download is damaged)"},
        {"a size mismatch",
         {200, wrongSize},
         "Couldn't unpack Emu-2.0/emu (the download is damaged)"},
        {"not a zip", {200, "just some text that is no archive"}, "The download isn't a valid zip"},
        {"no program inside",
         {200, zipOf({{"Emu-2.0/readme.txt", "hi", true, 0100644}})},
         "The download doesn't have emu"},
        {"the program only as a link",
         {200, zipOf({{"emu", "/bin/sh", false, 0120777}})},
         "The download doesn't have emu"},
        {"an entry climbing out",
         {200, zipOf({{"ok.txt", "x", false, 0100644}, {"../../../x", "x", false, 0100644}})},
         "The zip has an unsafe file path"},
        {"an absolute entry",
         {200, zipOf({{"/tmp/x", "x", false, 0100644}})},
         "The zip has an unsafe file path"},
        {"a drive letter",
         {200, zipOf({{"C:x", "x", false, 0100644}})},
         "The zip has an unsafe file path"},
        {"a '..' step inside a path",
         {200, zipOf({{"Emu-2.0/../../x", "x", false, 0100644}})},
         "The zip has an unsafe file path"},
        {"a line break in a name",
         {200, zipOf({{"a\nb", "x", false, 0100644}})},
         "The zip has an unsafe file path"},
        // The program is copied, then a folder can't take the place of the kept settings file:
        // the copy fails part-way.
        {"a copy that fails part-way",
         {200, zipOf({{"Emu-2.0/emu", program("v2"), false, 0100755},
                      {"Emu-2.0/emu.cfg/inner", "x", false, 0100644}})},
         "Couldn't copy Emu into place: " + platform::shownPath("sdmc:/emulators/emu/emu.cfg") +
             " is a file, where the new version has a folder"},
        {"claimed sizes past the cap",
         {200, zipOf({{"Emu-2.0/emu", std::string(600000, 'a'), true, 0100755}})},
         "The download is too large to unpack"},
    };
    // Set after v1 is in place. The 600000 bytes of 'a' in the last case are over this limit
    // although they pack very small, so the refusal rests on the unpacked size; the other cases
    // stay far below it.
    setStoreUnpackLimit(500000);
    for (const Case& c : cases) {
        publish("v2", c.download.body);
        // Must come after publish, which has just registered the same address with a plain 200.
        // This replaces it with the case's own status, body and cut.
        sources_->onSite("/dl/v2/emu-linux-x86_64.zip", c.download);
        std::string error;
        EXPECT_FALSE(install(store, githubEmu(), error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // One Store and one folder go through all the cases, so anything a failure left behind
        // would also show up in the cases after it.
        EXPECT_EQ(updatetest::snapshot(data() + "/emulators"), before) << c.what;
        EXPECT_EQ(records(), recordsBefore) << c.what;
        EXPECT_EQ(store.installedVersion(githubEmu()), "v1@" + StoreSources::publishedAt) << c.what;
    }
    EXPECT_FALSE(qxtest::pathExists(root() + "/x"));
    // Three steps up from data()/emulators/.quorvex/emu is data()/x, so this is where "../../../x"
    // would land if it were unpacked in the work folder.
    EXPECT_FALSE(qxtest::pathExists(data() + "/x"));
}

// A full disk, whether it refuses the download or the copy of the old version's files into the
// new one's folder, is said as such.
TEST_F(StoreInstallTest, ADownloadOrACopyTheDiskRefusesSaysTheDiskIsFull) {
    Store store;
    installVersionOne(store);
    const auto before = updatetest::snapshot(data() + "/emulators");
    // The entry is stored uncompressed on purpose: 300000 repeated letters would otherwise pack
    // below the 65536 bytes allowed, and the download itself would fit.
    publish("v2",
            zipOf({{"Emu-2.0/emu", program("v2") + std::string(300000, 'x'), false, 0100755}}));
    std::string error;
    {
        // The limit holds while this object lives. The inner braces end it before the checks and
        // before the next setup, which has to write a 300000-byte file itself.
        qxtest::FileSizeLimit full(65536);
        EXPECT_FALSE(install(store, githubEmu(), error));
    }
    EXPECT_EQ(error, "Couldn't save the download: the disk is full");
    EXPECT_EQ(updatetest::snapshot(data() + "/emulators"), before);
    EXPECT_EQ(store.installedVersion(githubEmu()), "v1@" + StoreSources::publishedAt);

    // The download and what it unpacks fit; the user's large save, carried along, doesn't.
    qxtest::writeFile(data() + "/emulators/emu/saves/big.sav", std::string(300000, 's'));
    // A new snapshot is needed because the user's save has been added since the first one, and it
    // too must still be there after the failure.
    const auto withSave = updatetest::snapshot(data() + "/emulators");
    publish("v2", zipOf({{"Emu-2.0/emu", program("v2"), false, 0100755}}));
    {
        qxtest::FileSizeLimit full(65536);
        EXPECT_FALSE(install(store, githubEmu(), error));
    }
    EXPECT_EQ(error, "Couldn't copy Emu into place: the disk is full");
    EXPECT_EQ(updatetest::snapshot(data() + "/emulators"), withSave);
    EXPECT_EQ(store.installedVersion(githubEmu()), "v1@" + StoreSources::publishedAt);
}

TEST_F(StoreInstallTest, ReleasesAndDownloadsThatCantBeUsedAreRefusedBeforeAnyDownload) {
    Store store;
    installVersionOne(store);
    const auto before = updatetest::snapshot(data() + "/emulators");
    // Compared at the end to show that the refusals really came after asking the site, and not
    // from an error before any request.
    const int requestsBefore = sources_->siteRequests();
    struct Case {
        const char* what;
        StoreModule module;
        std::string error;
    };
    // The third file has "linux" in its name but ends in .exe, so the name of the platform alone
    // must not be enough to choose it.
    sources_->onSite(
        "/api/gh/owner/win/latest",
        {200, StoreSources::release("v1", {sources_->site() + "/dl/emu-windows.zip",
                                           sources_->site() + "/dl/emu-macos.zip",
                                           sources_->site() + "/dl/emu-linux-setup.exe"})});
    // Just the API is given an answer for these two repositories. The proxy knows neither, so the
    // status in each message is the API's.
    sources_->onApi("/repos/owner/gone/releases/latest", {404, "gone"});
    sources_->onApi("/repos/owner/broken/releases/latest", {502, "bad gateway"});
    // Nothing listens on this port, so a connection fails at once and no test has to wait for a
    // timeout.
    const std::string dead = "https://127.0.0.1:" + std::to_string(webtest::deadPort());
    const Case cases[] = {
        {"no Linux download", githubEmu("source=owner/win\n"),
         "The latest release has no Linux download Quorvex recognises"},
        {"releases gone", githubEmu("source=owner/gone\n"),
         "GitHub says this emulator's releases aren't there any more (HTTP 404)"},
        {"another status", githubEmu("source=owner/broken\n"), "Couldn't reach GitHub (HTTP 502)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(install(store, c.module, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    EXPECT_EQ(sources_->siteHits("/dl/emu-windows.zip") + sources_->siteHits("/dl/emu-macos.zip") +
                  sources_->siteHits("/dl/emu-linux-setup.exe"),
              0);

    // No extractor on PATH: the .7z is never fetched.
    setenv("PATH", (root() + "/empty-path").c_str(), 1);
    publish("v2", "7z bytes", ".7z");
    std::string error;
    EXPECT_FALSE(install(store, githubEmu(), error));
    EXPECT_EQ(error, "Couldn't unpack the .7z download (install the 7zip package)");
    EXPECT_EQ(sources_->siteHits("/dl/v2/emu-linux-x86_64.7z"), 0);
    setenv("PATH", oldPath_.c_str(), 1);

    // Nobody answers at all.
    online::setSiteBase(dead);
    online::setGithubApiBase(dead);
    EXPECT_FALSE(install(store, githubEmu(), error));
    EXPECT_EQ(error, "Couldn't reach GitHub. Check the internet connection");
    EXPECT_GT(sources_->siteRequests(), requestsBefore);
    EXPECT_EQ(updatetest::snapshot(data() + "/emulators"), before);
}

TEST_F(StoreInstallTest, ASevenZipBombIsEndedAtTheCap) {
    if (findSevenZip().empty()) GTEST_SKIP() << "Debian's 7zip package is not installed";
    Store store;
    installVersionOne(store);
    const auto before = updatetest::snapshot(data() + "/emulators");
    // 64 MiB of zeros pack into a few kilobytes.
    qxtest::writeFile(root() + "/7z-tree/Emu-2.0/emu", program("v2"));
    qxtest::writeFile(root() + "/7z-tree/Emu-2.0/zeros.bin", std::string(64 << 20, '\0'));
    const std::string bomb = sevenZipOfTree();
    // The archive has to stay under 1 MiB, well below the 4 MiB limit set next. The refusal can
    // then come from what is unpacked (64 MiB) and not from the size of the download.
    ASSERT_LT(bomb.size(), 1u << 20);
    setStoreUnpackLimit(4 << 20);
    publish("v2", bomb, ".7z");
    std::string error;
    EXPECT_FALSE(install(store, githubEmu(), error));
    EXPECT_EQ(error, "The download is too large to unpack");
    EXPECT_EQ(updatetest::snapshot(data() + "/emulators"), before);
}

// These tests use the Store's background job, as a stop can interrupt just an install that runs
// beside the calling thread. A stopped job must end as finished, with its own message, and leave
// the installed version alone.
class StoreStopTest : public StoreInstallTest {
protected:
    // Starts an install job and stops the Store once `started` says the job is at the step to
    // interrupt; the stop must come back long before what it stops would have ended (the stall
    // lasts until the test releases it, the extractor sleeps ten minutes).
    void stopDuring(Store& store, const std::function<void()>& started) {
        store.install(githubEmu());
        // Has to return no sooner than the job reaches the step under test; otherwise the stop
        // would hit an earlier step and the test would pass without showing anything.
        started();
        // Started after the wait above, so a slow start of the job isn't counted as time the stop
        // took.
        const auto begin = std::chrono::steady_clock::now();
        store.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60));
        // Checked without any waiting: stop must not come back before the job has really ended.
        EXPECT_FALSE(store.busy.load());
        EXPECT_TRUE(store.finished.load());
        EXPECT_EQ(store.message(), "Emu: The install was stopped");
    }
};

TEST_F(StoreStopTest, AStopEndsAStalledDownloadAndKeepsThePreviousInstall) {
    Store store;
    installVersionOne(store);
    const auto before = updatetest::snapshot(data() + "/emulators");
    // The server uses this object through a pointer while it holds back the reply, so it lives in
    // the test's own scope and is released by the test further down.
    storetest::Stall stall;
    publish("v2", "");
    // Replaces the empty archive that publish has just registered at this address.
    sources_->onSite("/dl/v2/emu-linux-x86_64.zip", {200, "", "", false, &stall});
    stopDuring(store, [&] {
        // The condition lets the wait end if the job finishes early, for example through an error;
        // the message then says why.
        EXPECT_TRUE(stall.waitUntilSent([&] { return !store.busy.load(); })) << store.message();
        // What a kill here would leave is marked as the Store's own for the start-up repair.
        EXPECT_TRUE(qxtest::pathExists(data() + "/emulators/.quorvex/emu/.qxwork"));
    });
    // Released after stopDuring has made its checks, so the stop can't have succeeded merely
    // because the server let the download go on.
    stall.release();
    EXPECT_EQ(updatetest::snapshot(data() + "/emulators"), before);

    // The next session's Store downloads as usual.
    Store next;
    publish("v2", zipOf({{"emu", program("v2"), true, 0100755}}));
    std::string error;
    EXPECT_TRUE(install(next, githubEmu(), error)) << error;
}

TEST_F(StoreStopTest, AStopEndsAnExtractorThatHangs) {
    Store store;
    installVersionOne(store);
    const auto before = updatetest::snapshot(data() + "/emulators");
    // An extractor that never finishes: it notes its pid (whole, through a rename) and sleeps.
    const std::string bin = root() + "/fake-bin";
    const std::string pidFile = root() + "/extractor.pid";
    // exec replaces the shell by sleep under the same process id, so the number noted from $$ is
    // the process that must be gone later. Renaming the finished file means that once it exists it
    // holds the whole number.
    qxtest::writeFile(bin + "/7zz", "#!/bin/sh\necho $$ > " + pidFile + ".tmp && mv " + pidFile +
                                        ".tmp " + pidFile + "\nexec sleep 600\n");
    chmod((bin + "/7zz").c_str(), 0755);
    // The fake comes first on PATH and so wins over an installed 7-Zip, while the rest stays
    // because the script needs mv and sleep.
    setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
    // The body starts with the 7z signature. The rest isn't an archive, which doesn't matter as
    // the script never opens the file.
    publish("v2", std::string("7z\xBC\xAF\x27\x1C", 6) + " and the rest", ".7z");
    pid_t extractor = 0;
    stopDuring(store, [&] {
        qxtest::waitUntil([&] { return qxtest::pathExists(pidFile); });
        extractor = std::atoi(qxtest::readFile(pidFile).c_str());
    });
    // atoi gives 0 for text without a number, and 0 is no child's process id, so this has to hold
    // before the process is looked up.
    ASSERT_GT(extractor, 0);
    EXPECT_TRUE(qxtest::processGone(extractor));
    EXPECT_EQ(updatetest::snapshot(data() + "/emulators"), before);
}

TEST_F(StoreInstallTest, AnExtractorPastItsTimeIsEndedWithEverythingItStarted) {
    const std::string script = root() + "/slow-7z";
    const std::string pidFile = root() + "/child.pid";
    // The extractor starts a helper of its own; both must go.
    qxtest::writeFile(script, "#!/bin/sh\nsleep 600 &\necho $! > " + pidFile + "\nwait\n");
    chmod(script.c_str(), 0755);
    // Stays false throughout, so the first run can end as TimedOut through its time limit alone
    // and not as a stop.
    std::atomic<bool> cancel{false};
    // Time enough for a loaded machine to start the script and its helper first.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(runSevenZip(script, root() + "/a.7z", root() + "/out", 1 << 20, 3000, cancel),
              SevenZipRun::TimedOut);
    // Half of the helper's 600 seconds: coming back sooner shows that the run was ended and didn't
    // wait for the sleep to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(300));
    const pid_t helper = std::atoi(qxtest::readFile(pidFile).c_str());
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(qxtest::processGone(helper));
    // A failing extractor is a failure, a missing one too.
    EXPECT_EQ(runSevenZip("/bin/false", "a", root() + "/out", 1 << 20, 1000, cancel),
              SevenZipRun::Failed);
    EXPECT_EQ(runSevenZip(root() + "/missing", "a", root() + "/out", 1 << 20, 1000, cancel),
              SevenZipRun::Failed);
}

}  // namespace
