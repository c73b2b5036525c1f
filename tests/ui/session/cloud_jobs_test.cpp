// The cloud saves in a session: the end of a sync in the frame loop and the two settings rows,
// against the local Dropbox and Google fakes.
#include "ui/session/cloud_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "library/collections.h"
#include "library/play_records.h"
#include "library/rom_scan.h"
#include "platform/file_walk.h"
#include "tests/online/cloud_fixture.h"
#include "tests/support/waits.h"
#include "ui/overlays/qr_overlay.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/frame_input.h"
#include "ui/session/shelf_entry.h"
#include "ui/settings/cloud_rows.h"

namespace {

using namespace ui;

// The tests follow one pattern: link, start a job by a sync or a row press, wait for its done
// flag, then call collectCloudResult as the frame loop would and read the toast.
class CloudJobsTest : public cloudtest::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        fastClock(app_.cloud);
        // The built-in engine keeps resume states, so a played game with one is in Continue.
        qxtest::writeFile(app() + "/cores/eng", "#!/bin/sh\n");
        // Two games in one system, so that a test can tell records brought by the sync (Game One)
        // from the session's own (Game Two).
        put("roms/gba/Game One.gba", "1");
        put("roms/gba/Game Two.gba", "2");
        library::System gba;
        gba.name = "GBA";
        gba.romFolder = "sdmc:/roms/gba";
        gba.emulator = "sdmc:/switch/quorvex/cores/eng.nro";
        gba.extensions = {"gba"};
        app_.systems.push_back(gba);
        // The order matters: the scan finds the games, the collections are built from them, and
        // the shelf is built from the collections and systems that have something to show.
        library::scanSystem(app_.systems[0], 0);
        rebuildCollections(app_);
        rebuildShelf(app_);
    }
    void TearDown() override {
        // The job is stopped before the base teardown, so that it doesn't go on working while the
        // fixture is taken down.
        app_.cloud.stop();
        CloudTest::TearDown();
    }
    // Links without the pairing steps by writing cloud.ini and having the App load it. The secret
    // stays empty for Dropbox; the Google test passes one.
    void linkApp(const std::string& provider, const std::string& refresh,
                 const std::string& clientId, const std::string& secret = "") {
        put("config/quorvex/cloud.ini", "provider = " + provider + "\nrefresh = " + refresh +
                                            "\nclient_id = " + clientId +
                                            "\nclient_secret = " + secret + "\n");
        app_.cloud.load();
        ASSERT_TRUE(app_.cloud.linked());
    }
    // Waits for the cloud job to end, leaving its done flag to the frame loop.
    void waitForTheJob() {
        qxtest::waitUntil([this] { return app_.cloud.done.load(); });
        ASSERT_TRUE(app_.cloud.done);
    }
    // The play records' file as the other device wrote it: Game One a favourite, played.
    std::string otherDevicesRecords() {
        // The file is made by the real save in this device's own data folder, read back as bytes
        // and then removed, so that this device starts without it and has to download it.
        library::Library records;
        library::LibraryEntry& one = records.entries["sdmc:/roms/gba/Game One.gba"];
        one.fav = true;
        one.fav_changed = 1600000000;
        one.plays = 4;
        one.last_played = 1600000000;
        EXPECT_TRUE(records.save());
        const std::string bytes = read("config/quorvex/library.tsv");
        std::filesystem::remove(local("config/quorvex/library.tsv"));
        return bytes;
    }

    App app_;
};

// Puts another device's records, a resume state and the note of where it came from in the cloud,
// then syncs and checks that the loop reloads the records, rebuilds the collections and shelf, and
// words the toast from them.
TEST_F(CloudJobsTest, DownloadedPlayRecordsAreReadAgainBeforeAnySaveAndContinueSaysWhereToPickUp) {
    dropbox->put("/config/quorvex/library.tsv", otherDevicesRecords());
    dropbox->put("/config/quorvex/states/eng/Game One.auto", "state");
    dropbox->put("/config/quorvex/states/eng/Game One.auto.from", "Switch\tdevice 2\n");
    // The session's own records, read before the sync brought the other device's.
    app_.library.entries["sdmc:/roms/gba/Game Two.gba"].plays = 1;
    // Selects by shelf id, not by place: id 0 is the GBA system, the first in app_.systems.
    selectShelfEntry(app_, 0);
    linkApp("dropbox", dropbox->grant(), site->dropboxClientId);

    app_.cloud.sync(true);
    waitForTheJob();
    collectCloudResult(app_);

    EXPECT_TRUE(app_.library.entries["sdmc:/roms/gba/Game One.gba"].fav);
    // Game Two's play count was only in memory. The downloaded file replaces the records as a
    // whole instead of being merged into them, so the entry is gone.
    EXPECT_EQ(app_.library.entries.count("sdmc:/roms/gba/Game Two.gba"), 0u);
    // Game One qualifies through both downloads: the records say it was played, and its .auto file
    // is the state to resume.
    ASSERT_EQ(app_.collections[library::kContinueCollection].games.size(), 1u);
    EXPECT_EQ(app_.collections[library::kFavouritesCollection].games.size(), 1u);
    EXPECT_EQ(app_.toastText,
              "Pick up Game One where you left off on your Switch: it's in Continue");
    // The shelf gained collections before the system; the system stays selected.
    EXPECT_EQ(selectedShelfId(app_), 0);
    // A quiet run with nothing new says nothing.
    app_.toastText.clear();
    // Nothing changed on either side since the first run, and Game One is still in Continue, so
    // this also shows that the pick-up hint isn't repeated.
    app_.cloud.sync(true);
    waitForTheJob();
    collectCloudResult(app_);
    EXPECT_EQ(app_.toastText, "");
    EXPECT_FALSE(app_.cloud.done);
    // A save now writes what the other device synced, not the records read at the start.
    ASSERT_TRUE(app_.library.save());
    // A second Library loaded from the file shows what was really written, apart from the records
    // in memory.
    library::Library saved;
    saved.load();
    EXPECT_TRUE(saved.entries["sdmc:/roms/gba/Game One.gba"].fav);
    EXPECT_EQ(saved.entries["sdmc:/roms/gba/Game One.gba"].plays, 4);
}

// The first sync puts Game One in Continue and gives the hint. The second has a failure to report
// while the game is still there, and the failure must win the toast.
TEST_F(CloudJobsTest, AFailedDownloadIsToldEvenWhileContinueHasAGameToPickUp) {
    dropbox->put("/config/quorvex/library.tsv", otherDevicesRecords());
    dropbox->put("/config/quorvex/states/eng/Game One.auto", "state");
    dropbox->put("/config/quorvex/states/eng/Game One.auto.from", "Switch\tdevice 2\n");
    linkApp("dropbox", dropbox->grant(), site->dropboxClientId);
    app_.cloud.sync(true);
    waitForTheJob();
    collectCloudResult(app_);
    ASSERT_EQ(app_.toastText,
              "Pick up Game One where you left off on your Switch: it's in Continue");

    dropbox->put("/config/quorvex/saves/Game One.srm", "a save from elsewhere");
    // The fault is set only after the first sync, which needs its downloads to succeed.
    dropbox->setDownloadFault(webtest::DownloadFault::shortAnnounced);
    app_.toastText.clear();
    app_.cloud.sync(true);
    waitForTheJob();
    collectCloudResult(app_);
    EXPECT_EQ(app_.toastText,
              "Cloud sync: 1 couldn't be downloaded: the connection to the server failed");
    // A failed download must not leave a partial save under the real name, where it could be taken
    // for the player's own.
    EXPECT_FALSE(exists("config/quorvex/saves/Game One.srm"));
}

TEST_F(CloudJobsTest, ARunThatOnlyUploadedShowsItsSummary) {
    put("config/quorvex/saves/Game One.srm", "save");
    linkApp("dropbox", dropbox->grant(), site->dropboxClientId);
    app_.cloud.sync(true);
    waitForTheJob();
    collectCloudResult(app_);
    EXPECT_EQ(app_.toastText, "Cloud saves: 1 uploaded, 0 downloaded");
    // Dropbox ignores case in paths, so the file uploaded as Game One.srm is looked up here in
    // lower case.
    EXPECT_TRUE(dropbox->has("/config/quorvex/saves/game one.srm"));
}

TEST_F(CloudJobsTest, SavesTooDeepToBeWalkedAreNamedInTheSummary) {
    std::string deep = "config/quorvex/saves";
    // Counting from 0 up to and including kDeepestWalkedLevel nests one folder more than that
    // number, just past the limit. The summary counts the folder left out, and the save near the
    // top is still uploaded.
    for (int level = 0; level <= platform::kDeepestWalkedLevel; ++level) deep += "/d";
    put(deep + "/Far.srm", "far");
    put("config/quorvex/saves/Game One.srm", "save");
    linkApp("dropbox", dropbox->grant(), site->dropboxClientId);
    app_.cloud.sync(true);
    waitForTheJob();
    collectCloudResult(app_);
    EXPECT_EQ(app_.toastText,
              "Cloud saves: 1 uploaded, 0 downloaded; 1 folder more than 64 levels deep was left "
              "out");
}

TEST_F(CloudJobsTest, TheFirstRowLinksDropboxWithTheQrOverlayThenSyncs) {
    EXPECT_EQ(cloudRowLabel(app_), "Cloud saves with Dropbox");
    EXPECT_EQ(cloudRowValue(app_), "Not linked");
    EXPECT_EQ(cloudRowsHelp(app_),
              "Keeps saves and save states in your own Dropbox or Google Drive.");
    // Text left from an earlier overlay must be cleared on opening, or the old link would be shown
    // until the new one is ready.
    app_.qrOverlayText = "an earlier link";
    app_.pressCloudRow();
    EXPECT_TRUE(app_.cloud.waiting);
    EXPECT_TRUE(app_.qrOverlayOpen);
    EXPECT_EQ(qrPanel(app_), QrPanel::Cloud);
    EXPECT_EQ(app_.qrOverlayText, "");
    EXPECT_EQ(app_.overlayQr.size, 0);
    // While the pairing waits for the phone the job counts as running, so both rows refuse to
    // start another.
    app_.pressCloudRow();
    EXPECT_EQ(app_.toastText, "Cloud sync is already running");
    app_.pressCloudSecondRow(1000);
    EXPECT_EQ(app_.toastText, "Cloud sync is already running");

    // The phone links the app folder; the overlay closes once the token is stored.
    std::string url, code, hint;
    // The job supplies the link some time after the press, so the test asks until the address is
    // no longer empty.
    qxtest::waitUntil([&] {
        app_.cloud.pairingInfo(url, code, hint);
        return !url.empty();
    });
    ASSERT_TRUE(site->phoneLinksDropbox(url));
    // One wait is enough: the same job stores the token and runs the first sync, hence the "synced
    // just now" below.
    waitForTheJob();
    // Input with no button pressed shows that the overlay closes by itself once the pairing is
    // over.
    qrOverlayInput(app_, FrameInput{});
    EXPECT_FALSE(app_.qrOverlayOpen);
    collectCloudResult(app_);
    EXPECT_EQ(app_.toastText, "Cloud saves are up to date");

    EXPECT_EQ(cloudRowLabel(app_), "Cloud saves: sync now");
    EXPECT_EQ(cloudRowValue(app_), "Dropbox (ann@example.com), synced just now");
    EXPECT_EQ(cloudSecondRowLabel(app_), "Unlink Dropbox");
    EXPECT_EQ(cloudSecondRowValue(app_), "Linked");
    EXPECT_EQ(cloudRowsHelp(app_), "Your saves and save states sync with your own cloud storage.");
    // The closed gate holds the sync at its listing, so it is surely still busy when the second
    // row is pressed. It has to open again before the wait, or the job could not end.
    dropbox->listingGate.close();
    app_.pressCloudRow();
    EXPECT_EQ(app_.toastText, "Syncing saves with Dropbox...");
    EXPECT_TRUE(app_.cloud.busy);
    app_.pressCloudSecondRow(2000);
    EXPECT_EQ(app_.toastText, "Wait for the cloud sync to finish");
    dropbox->listingGate.open();
    waitForTheJob();
    collectCloudResult(app_);
    EXPECT_EQ(app_.toastText, "Cloud saves are up to date");
}

// The first press only arms the unlink, for 3000 ms. Armed at 1000, it has lapsed at 4001, and
// that press arms it anew; 7001 is exactly 3000 later and still counts.
TEST_F(CloudJobsTest, TheSecondRowUnlinksOnlyOnItsOwnSecondPress) {
    const std::string refresh = google->grant();
    linkApp("gdrive", refresh, google->clientId, google->clientSecret);
    EXPECT_EQ(cloudSecondRowLabel(app_), "Unlink Google Drive");
    // A press armed on another row is no confirmation of this one.
    app_.confirmAction = ConfirmAction::SignOut;
    // The other row's deadline of 5000 is still ahead at 1000, so only the kind of action can keep
    // this press from confirming.
    app_.confirmDeadline = 5000;
    app_.pressCloudSecondRow(1000);
    EXPECT_EQ(app_.toastText,
              "Press A again to unlink. Your saves stay on this console and in Google Drive");
    EXPECT_TRUE(app_.cloud.linked());
    app_.pressCloudSecondRow(4001);  // too late: armed again
    EXPECT_TRUE(app_.cloud.linked());
    app_.pressCloudSecondRow(7001);
    // The unlink runs on the cloud's worker; its message comes back as the toast.
    waitForTheJob();
    collectCloudResult(app_);
    EXPECT_EQ(app_.toastText, "Cloud saves unlinked");
    EXPECT_FALSE(app_.cloud.linked());
    EXPECT_FALSE(exists("config/quorvex/cloud.ini"));
    // Unlinking also revokes the refresh token at Google, once, besides deleting the local file.
    EXPECT_EQ(google->revoked(), std::vector<std::string>{refresh});
    EXPECT_EQ(cloudSecondRowLabel(app_), "Cloud saves with Google Drive");
    EXPECT_EQ(cloudSecondRowValue(app_), "Not linked");

    // Unlinked, the same row links Google Drive.
    app_.pressCloudSecondRow(8000);
    EXPECT_TRUE(app_.cloud.busy);
    EXPECT_EQ(qrPanel(app_), QrPanel::Cloud);
}

}  // namespace
