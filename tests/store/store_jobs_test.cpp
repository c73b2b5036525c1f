// The Store's jobs end to end against the local stand-ins: catalog refresh, install, check,
// update-all and removal, with the flags and messages the interface reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_names.h"
#include "store/installed_cache.h"
#include "store/store.h"
#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/store_sources.h"
#include "tests/support/test_folders.h"
#include "tests/support/update_archives.h"
#include "tests/support/waits.h"

using namespace store;

namespace fs = std::filesystem;

namespace {

// The ending of a program file on this system.
const std::string exe = platform::kProgramSuffix;

using storetest::Reply;
using storetest::StoreSources;

// Each test drives one Store through jobs that end by raising `finished`. Taking that flag clears
// it, so the next wait can't be satisfied by the job before. Messages and files are compared only
// after the flag was taken.
class StoreJobsTest : public storetest::StoreSourcesTest {
protected:
    // Waits for the job's end the way the frame loop takes it: `finished` exchanged.
    static bool takeFinished(Store& store) { return qxtest::takeWhenRaised(store.finished); }
    // Three modules for three cases: emu is the one the tests install, other stays uninstalled so
    // that counts and checks have something to pass over, and mgba is a libretro core without a
    // dest line.
    std::string catalogText() const {
        return "[emu]\nname=Emu\nkind=github\nsource=owner/emu\ndest=sdmc:/emulators/emu/emu" +
               exe +
               "\n[other]\nname=Other\nkind=github\nsource=owner/other\n"
               "dest=sdmc:/emulators/other/other" +
               exe + "\n[mgba]\nname=mGBA\nkind=libretro\n";
    }
    // Sets up the release answer and the zip it links to under one tag. Calling it again with a
    // new tag replaces the latest release, which is how v2 becomes an update over an installed v1.
    // The zip's top folder Emu isn't kept: its program ends up at emulators/emu/emu.
    void publish(const std::string& tag) {
        const std::string address = sources_->site() + "/dl/" + tag + "/emu-linux.zip";
        sources_->onSite("/api/gh/owner/emu/latest", {200, StoreSources::release(tag, {address})});
        sources_->onSite("/dl/" + tag + "/emu-linux.zip",
                         {200, zipOf({{"Emu/emu", program(tag), true, 0100755}})});
    }
    // Returns a reference into store.modules, so it holds only as long as that list is left alone.
    // An unknown id fails the test but still needs something to return, hence front(), which needs
    // a loaded catalog with at least one module.
    const StoreModule& named(Store& store, const std::string& id) {
        for (const StoreModule& module : store.modules) {
            if (module.id == id) return module;
        }
        ADD_FAILURE() << "no module " << id;
        return store.modules.front();
    }
};

TEST_F(StoreJobsTest, RefreshInstallCheckUpdateAndRemove) {
    sources_->onSite("/store-pc.ini", {200, catalogText()});
    Store store;
    EXPECT_FALSE(store.load());
    // With no saved catalog the first load() fails. The refresh is a quiet job that writes the
    // file and raises catalogChanged, and the load() after it reads the three modules from that
    // file.
    store.refresh(sources_->site() + "/store-pc.ini");
    EXPECT_TRUE(store.busy.load());
    EXPECT_TRUE(store.quiet.load());
    ASSERT_TRUE(takeFinished(store));
    EXPECT_TRUE(store.catalogChanged.exchange(false));
    EXPECT_EQ(qxtest::readFile(config("store-pc.ini")), catalogText());
    ASSERT_TRUE(store.load());
    ASSERT_EQ(store.modules.size(), 3u);

    publish("v1");
    store.install(named(store, "emu"));
    // An install is a job the user asked for, so it clears quiet, unlike the refresh before it.
    EXPECT_FALSE(store.quiet.load());
    ASSERT_TRUE(takeFinished(store));
    EXPECT_FALSE(store.busy.load());
    EXPECT_EQ(store.message(), "Emu installed");
    EXPECT_EQ(qxtest::runChild({data() + "/emulators/emu/emu"}).output, "emu v1\n");
    EXPECT_TRUE(store.isInstalled(named(store, "emu")));
    EXPECT_FALSE(store.hasUpdate(named(store, "emu")));

    // The installed record still names v1, so the check finds a different version. The other two
    // modules aren't installed and don't count, which makes the message say 1.
    publish("v2");
    store.checkUpdates();
    ASSERT_TRUE(takeFinished(store));
    EXPECT_EQ(store.message(), "1 update available");
    EXPECT_FLOAT_EQ(store.progress.load(), 1.0f);
    EXPECT_TRUE(store.hasUpdate(named(store, "emu")));

    store.updateAll();
    ASSERT_TRUE(takeFinished(store));
    // updateAll clears quiet once it has something to install; with nothing to do it stays raised,
    // as NothingToDoStaysQuietAndShowsNoProgressLine expects.
    EXPECT_FALSE(store.quiet.load());
    EXPECT_EQ(store.message(), "Updated Emu");
    EXPECT_EQ(qxtest::runChild({data() + "/emulators/emu/emu"}).output, "emu v2\n");
    EXPECT_FALSE(store.hasUpdate(named(store, "emu")));
    // For a GitHub release the recorded version is the tag joined with the publishing time by an
    // @, so the file holds one line: the id, a tab, then v2@ and that time.
    EXPECT_EQ(qxtest::readFile(config("store-pc-installed.tsv")),
              "emu\tv2@" + StoreSources::publishedAt + "\n");

    // Removal isn't a job: it returns its result directly and there is no `finished` to wait for.
    // The whole emulator folder moves to the trash as files/emu with a matching info entry, and
    // the module's record goes with it.
    ASSERT_TRUE(store.removeModule(named(store, "emu")));
    EXPECT_FALSE(store.isInstalled(named(store, "emu")));
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/emu"));
    EXPECT_TRUE(qxtest::pathExists(root() + "/xdg/Trash/files/emu/emu"));
    EXPECT_TRUE(qxtest::pathExists(root() + "/xdg/Trash/info/emu.trashinfo"));
    EXPECT_EQ(qxtest::readFile(config("store-pc-installed.tsv")), "");
    EXPECT_EQ(store.installedVersion(named(store, "emu")), "");
    // Nothing left to remove.
    EXPECT_FALSE(store.removeModule(named(store, "emu")));
}

TEST_F(StoreJobsTest, ACoreIsMovedToTheTrash) {
    qxtest::writeFile(config("store-pc.ini"), catalogText());
    // A core is a single file in a folder it can share with other cores, so the file alone is
    // moved and the trash entry is mgba_libretro.so itself, not a folder as for emu.
    qxtest::writeFile(data() + "/emulators/pellion/cores/mgba_libretro.so", "core");
    qxtest::writeFile(config("store-pc-installed.tsv"), "mgba\tinstalled\n");
    Store store;
    ASSERT_TRUE(store.load());
    EXPECT_TRUE(store.removeModule(named(store, "mgba")));
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/pellion/cores/mgba_libretro.so"));
    EXPECT_EQ(qxtest::readFile(root() + "/xdg/Trash/files/mgba_libretro.so"), "core");
    EXPECT_TRUE(qxtest::pathExists(root() + "/xdg/Trash/info/mgba_libretro.so.trashinfo"));
    EXPECT_EQ(qxtest::readFile(config("store-pc-installed.tsv")), "");
}

TEST_F(StoreJobsTest, ACatalogReplyThatDoesntLookLikeOneChangesNothing) {
    qxtest::writeFile(config("store-pc.ini"), catalogText());
    // The two opening lines take 4 and 9 bytes, 13 together, so the filler brings the body to
    // exactly 524288 bytes, or 512 KB. It has a section and a kind, which leaves its size as the
    // reason to refuse it.
    const std::string tooLarge = "[x]\nkind=url\n" + std::string(524288 - 13, '#');
    ASSERT_EQ(tooLarge.size(), 524288u);
    // One reason for refusal in each: a byte too short, too large, no kind line, and a good
    // catalog under a failing status.
    const Reply replies[] = {{200, "[a]\nkind=github\n1234"},  // 20 bytes
                             {200, tooLarge},
                             {200, "[emu]\nname=Emu\nsource=owner/emu\n"},
                             {404, catalogText()}};
    Store store;
    for (const Reply& reply : replies) {
        sources_->onSite("/store-pc.ini", reply);
        store.refresh(sources_->site() + "/store-pc.ini");
        ASSERT_TRUE(takeFinished(store));
        // Read without clearing, as no reply in this loop may raise it; the same Store is used
        // throughout, so the last refresh below starts from a lowered flag.
        EXPECT_FALSE(store.catalogChanged.load()) << reply.body.size();
        EXPECT_EQ(qxtest::readFile(config("store-pc.ini")), catalogText());
    }
    // The smallest accepted reply is 21 bytes; an address that isn't https starts nothing.
    sources_->onSite("/store-pc.ini", {200, "[a]\nkind=github\n12345"});
    // Dropping the first five characters, "https", and putting "http" in front gives the same
    // server and path under the other scheme. The job must not start at all, so busy is already
    // false on return and there is no `finished` to take.
    store.refresh("http" + sources_->site().substr(5) + "/store-pc.ini");
    EXPECT_FALSE(store.busy.load());
    // One request for each of the four replies in the loop, and none for the http address.
    EXPECT_EQ(sources_->siteHits("/store-pc.ini"), 4);
    store.refresh(sources_->site() + "/store-pc.ini");
    ASSERT_TRUE(takeFinished(store));
    EXPECT_TRUE(store.catalogChanged.load());
}

// Servers that never stop sending: the catalog's transfer ends at the most a catalog may hold and
// the missing catalog's line says so, the saved catalog as it was; a release lookup ends at its
// own bound, and the install and the check say why.
TEST_F(StoreJobsTest, RepliesWithoutEndStopAtTheirBoundsAndAreTold) {
    const std::string larger = "the server's answer was larger than ";
    webtest::EndlessBody catalog;
    // The endless reply opens like a valid catalog, so it is the size limit, not the look of the
    // text, that has to end it.
    sources_->onSite("/store-pc.ini", {200, "[emu]\nkind=github\n", "", false, nullptr, &catalog});
    Store store;
    store.refresh(sources_->site() + "/store-pc.ini");
    ASSERT_TRUE(takeFinished(store));
    EXPECT_FALSE(store.catalogChanged.load());
    EXPECT_FALSE(qxtest::pathExists(config("store-pc.ini")));
    EXPECT_EQ(store.catalogFailure(), larger + "512 KB");
    EXPECT_TRUE(catalog.cutShort());
    EXPECT_LT(catalog.sent(), int64_t{16} << 20);  // the bound, and what the socket held

    // An installed v1 is put together by hand from catalog, program and record, so the check has a
    // module to ask about and the install has an old version to keep.
    qxtest::writeFile(config("store-pc.ini"), catalogText());
    qxtest::writeFile(data() + "/emulators/emu/emu" + exe, program("v1"));
    qxtest::writeFile(config("store-pc-installed.tsv"), "emu\tv1\n");
    ASSERT_TRUE(store.load());
    webtest::EndlessBody release;
    sources_->onSite("/api/gh/owner/emu/latest", {200, "{", "", false, nullptr, &release});
    // The release can be asked for at two addresses, the site's and GitHub's own API, and both are
    // endless here so that neither can answer for the other. Two addresses in two jobs make four
    // lookups of 4 MB, about 16 MB, well under the 64 MB allowed below.
    sources_->onApi("/repos/owner/emu/releases/latest", {200, "{", "", false, nullptr, &release});
    store.install(named(store, "emu"));
    ASSERT_TRUE(takeFinished(store));
    EXPECT_EQ(store.message(), "Emu: Couldn't ask GitHub for the release: " + larger + "4 MB");
    store.checkUpdates();
    ASSERT_TRUE(takeFinished(store));
    EXPECT_EQ(store.message(), "Couldn't check for updates: " + larger + "4 MB");
    EXPECT_TRUE(release.cutShort());
    EXPECT_LT(release.sent(), int64_t{64} << 20);  // four lookups at their bound, and the sockets
    EXPECT_EQ(qxtest::readFile(data() + "/emulators/emu/emu" + exe), program("v1"));
}

// A Store whose servers cacert.pem doesn't vouch for: the catalog refresh keeps why for the
// missing catalog's line, and each install and the check say why in their messages, the
// servers asked nothing; a refresh that reaches no server keeps no reason, the missing
// catalog's own words being true.
TEST_F(StoreJobsTest, AServerThatCantBeVerifiedIsToldByTheRefreshEachInstallAndTheCheck) {
    const std::string untrusted = "the server's certificate isn't trusted by cacert.pem";
    qxtest::writeFile(config("store-pc.ini"), catalogText());
    qxtest::writeFile(data() + "/emulators/emu/emu" + exe, program("v1"));
    qxtest::writeFile(config("store-pc-installed.tsv"), "emu\tv1\n");
    sources_->onSite("/store-pc.ini", {200, catalogText()});
    publish("v2");
    Store store;
    ASSERT_TRUE(store.load());
    // Switched after the servers are set up and the Store is loaded: the replies are all in place,
    // and the certificate is the one thing that can fail.
    trust(stranger_);

    store.refresh(sources_->site() + "/store-pc.ini");
    ASSERT_TRUE(takeFinished(store));
    EXPECT_FALSE(store.catalogChanged.load());
    EXPECT_EQ(store.catalogFailure(), untrusted);
    // The two modules fail at different steps: emu while looking up its release, mgba while
    // downloading its core, so the same reason follows different words.
    const std::pair<const char*, std::string> installs[] = {
        {"emu", "Emu: Couldn't ask GitHub for the release: " + untrusted},
        {"mgba", "mGBA: Download failed: " + untrusted},
    };
    for (const auto& [id, message] : installs) {
        store.install(named(store, id));
        ASSERT_TRUE(takeFinished(store));
        EXPECT_EQ(store.message(), message);
    }
    store.checkUpdates();
    ASSERT_TRUE(takeFinished(store));
    EXPECT_EQ(store.message(), "Couldn't check for updates: " + untrusted);
    // The TLS handshake fails before an HTTP request is sent, so the server counts none.
    EXPECT_EQ(sources_->siteRequests(), 0);

    // Nothing listens on this port. The empty result also shows that the reason kept from the
    // earlier refresh is dropped by a new one.
    store.refresh("https://127.0.0.1:" + std::to_string(webtest::deadPort()) + "/store-pc.ini");
    ASSERT_TRUE(takeFinished(store));
    EXPECT_EQ(store.catalogFailure(), "");
}

TEST_F(StoreJobsTest, AStartWhileAJobRunsIsIgnored) {
    storetest::Stall stall;
    // The stalled reply keeps the catalog job running for as long as the test needs. The wait
    // below also gives up if the job ends early, rather than hanging.
    sources_->onSite("/store-pc.ini", {200, "", "", false, &stall});
    qxtest::writeFile(config("store-pc.ini"), catalogText());
    Store store;
    ASSERT_TRUE(store.load());
    store.refresh(sources_->site() + "/store-pc.ini");
    ASSERT_TRUE(stall.waitUntilSent([&] { return !store.busy.load(); })) << store.message();
    // The release is really there, so zero lookups at the end means the install never started, not
    // that it had nothing to find.
    publish("v1");
    store.install(named(store, "emu"));
    store.checkUpdates();
    store.updateAll();
    EXPECT_TRUE(store.quiet.load());  // still the catalog job
    // Stopped while the reply is still held back, so the catalog job ends by being cancelled; only
    // then is the server let go.
    store.stop();
    stall.release();
    EXPECT_EQ(sources_->siteHits("/api/gh/owner/emu/latest"), 0);
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/emu"));
}

// A job's start clears neither the cancel flag nor the message: a stopped Store's later jobs
// start no transfer, and a quiet job leaves the last message as it was.
TEST_F(StoreJobsTest, AStoppedStoreFetchesNothingAgainAndAQuietJobKeepsTheMessage) {
    qxtest::writeFile(config("store-pc.ini"), catalogText());
    sources_->onSite("/store-pc.ini", {200, catalogText()});
    publish("v1");
    Store store;
    ASSERT_TRUE(store.load());
    store.checkUpdates();  // nothing installed
    ASSERT_TRUE(takeFinished(store));
    store.refresh(sources_->site() + "/store-pc.ini");
    ASSERT_TRUE(takeFinished(store));
    // Cleared here so that the check after stop() can tell whether the later refresh raised it
    // again.
    EXPECT_TRUE(store.catalogChanged.exchange(false));
    EXPECT_EQ(store.message(), "Everything is up to date");

    store.stop();
    store.refresh(sources_->site() + "/store-pc.ini");
    // A job started after stop() still raises `finished`, so whoever waits for its end isn't left
    // waiting.
    ASSERT_TRUE(takeFinished(store));
    EXPECT_FALSE(store.catalogChanged.load());
    store.install(named(store, "emu"));
    ASSERT_TRUE(takeFinished(store));
    EXPECT_NE(store.message(), "Emu installed");
    // The one hit is the refresh made before stop().
    EXPECT_EQ(sources_->siteHits("/store-pc.ini"), 1);
    EXPECT_EQ(sources_->siteHits("/api/gh/owner/emu/latest"), 0);
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/emu"));
}

// Direct-download modules whose server names their newest version in Last-Modified.
class UpdateAllTest : public StoreJobsTest {
protected:
    // Adds a module to the catalog and record texts, which runUpdateAll later saves. `installed`
    // decides whether a program file exists and `record` whether a version is recorded,
    // independently, so a program without a record is possible. The server's version is "new": a
    // record of "old" makes an update, "new" makes the module current.
    void addModule(const std::string& id, bool installed, const char* record, bool downloads) {
        catalog_ += "[" + id + "]\nname=" + id + "\nkind=url\nsource=" + sources_->site() + "/dl/" +
                    id + ".zip\ndest=sdmc:/emulators/" + id + "/" + id + exe + "\n";
        if (installed) {
            qxtest::writeFile(data() + "/emulators/" + id + "/" + id + exe, program("old"));
        }
        if (record) records_ += id + "\t" + record + "\n";
        // The failing kind still serves a zip with status 200, but there is no program in it, so
        // the install has nothing to put at dest.
        const std::string zip = downloads ? zipOf({{id, program("new"), true, 0100755}})
                                          : zipOf({{"readme.txt", "no program", true, 0100644}});
        sources_->onSite("/dl/" + id + ".zip", {200, zip, "new"});
    }
    // Both files are written before load(), which reads them. On return the job has ended, so the
    // message can be compared at once.
    void runUpdateAll(Store& store) {
        qxtest::writeFile(config("store-pc.ini"), catalog_);
        qxtest::writeFile(config("store-pc-installed.tsv"), records_);
        ASSERT_TRUE(store.load());
        store.updateAll();
        ASSERT_TRUE(takeFinished(store));
    }
    std::string catalog_;
    std::string records_;
};

TEST_F(UpdateAllTest, MessagesAsATable) {
    struct Case {
        int updated;
        int failed;
        const char* message;
    };
    // Up to three names are listed, and four become a count. A failure is told only when nothing
    // was updated: one updated and one failed gives just "Updated m0".
    const Case cases[] = {
        {4, 0, "Updated 4 emulators"},
        {3, 0, "Updated m0, m1, m2"},
        {1, 1, "Updated m0"},
        {0, 1, "Some emulator updates didn't download. Try again from the Store"},
    };
    for (const Case& c : cases) {
        // The fixture's texts outlive a case, as does the emulators folder removed at its end;
        // without clearing both, modules of one case would reach the next.
        catalog_.clear();
        records_.clear();
        for (int i = 0; i < c.updated; ++i) addModule("m" + std::to_string(i), true, "old", true);
        for (int i = 0; i < c.failed; ++i) addModule("f" + std::to_string(i), true, "old", false);
        // Not installed, and up to date: neither counts.
        addModule("absent", false, "old", true);
        addModule("current", true, "new", true);
        Store store;
        runUpdateAll(store);
        EXPECT_EQ(store.message(), c.message) << c.message;
        EXPECT_FALSE(store.quiet.load()) << c.message;
        // It has a record but no program file, so it isn't even asked for its version.
        EXPECT_EQ(sources_->siteHits("/dl/absent.zip"), 0);
        fs::remove_all(data() + "/emulators");
    }
}

TEST_F(UpdateAllTest, NothingToDoStaysQuietAndShowsNoProgressLine) {
    addModule("current", true, "new", true);
    addModule("absent", false, nullptr, true);
    qxtest::writeFile(config("store-pc.ini"), catalog_);
    qxtest::writeFile(config("store-pc-installed.tsv"), records_);
    Store store;
    ASSERT_TRUE(store.load());
    store.updateAll();
    bool everShown = false;
    // Polls instead of using runUpdateAll, because the progress line shows while busy is up and
    // quiet is down, and that has to be watched during the job. The quiet check afterwards covers
    // a change between the last sample and the end.
    while (!store.finished.load()) {
        if (store.busy.load() && !store.quiet.load()) everShown = true;
        std::this_thread::yield();
    }
    EXPECT_FALSE(everShown);
    EXPECT_TRUE(store.quiet.load());
    EXPECT_EQ(store.message(), "");
}

// A version swapped into its folder whose record a kill cut off (an old one, or none at the
// first install) is recorded when the Store loads, so it isn't downloaded and installed again.
TEST_F(UpdateAllTest, AVersionSwappedInWithoutItsRecordIsRecordedAndNotFetchedAgain) {
    addModule("stale", true, "old", true);
    addModule("bare", true, nullptr, true);
    for (const char* id : {"stale", "bare"}) {
        // The marker in the module's folder names the id and the version swapped in. The program
        // text stays "old" on purpose: a download would replace it with "new", so the unchanged
        // file proves that none was installed.
        qxtest::writeFile(data() + "/emulators/" + id + "/.qxinstalled",
                          std::string(id) + "\tnew\n");
    }
    Store store;
    runUpdateAll(store);
    EXPECT_EQ(store.message(), "");
    for (const char* id : {"stale", "bare"}) {
        EXPECT_EQ(qxtest::readFile(data() + "/emulators/" + id + "/" + id + exe), program("old"))
            << id;
    }
    // Both records now say new, the one that said old and the one that was missing. They are
    // written in order of id, though the catalog lists stale first.
    EXPECT_EQ(qxtest::readFile(config("store-pc-installed.tsv")), "bare\tnew\nstale\tnew\n");
    // The marker goes once its version is in the records.
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/stale/.qxinstalled"));
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/bare/.qxinstalled"));
}

// Without a record the check has no version to compare and reports nothing, while updateAll takes
// the missing record as a reason to install. Afterwards the module has a record like the others.
TEST_F(UpdateAllTest, AModuleWithoutARecordIsUpdatedButNotCountedByTheCheck) {
    addModule("bare", true, nullptr, true);
    qxtest::writeFile(config("store-pc.ini"), catalog_);
    Store store;
    ASSERT_TRUE(store.load());
    store.checkUpdates();
    ASSERT_TRUE(takeFinished(store));
    EXPECT_EQ(store.message(), "Everything is up to date");
    store.updateAll();
    ASSERT_TRUE(takeFinished(store));
    EXPECT_EQ(store.message(), "Updated bare");
    EXPECT_EQ(qxtest::runChild({data() + "/emulators/bare/bare"}).output, "emu new\n");
    EXPECT_EQ(qxtest::readFile(config("store-pc-installed.tsv")), "bare\tnew\n");
}

}  // namespace
