/*
 * Tests cloud syncing in two layers. The CloudSyncRules tests call the plain functions that choose
 * a step, map remote names, word the summary, hash files and store state. The CloudTest ones run a
 * whole Cloud against the fakes and judge it by its message, the files on both ends and the
 * requests the servers saw. The state saved by one run decides what counts as changed in the next,
 * so the order of puts and syncs within a test matters: the first sync usually sets the baseline.
 * The last tests cover an unknown certificate, endless replies and stopping in mid-transfer.
 */
#include "online/cloud_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "online/cloud_transfers.h"
#include "tests/online/cloud_fixture.h"
#include "tests/support/hostile_replies.h"
#include "tests/support/waits.h"

using namespace online;

namespace {

using cloudtest::CloudTest;
using online::Cloud;
using online::RemoteFile;
using online::SyncState;
using online::SyncStep;

// Each row sets a local file and a remote entry against the state of the last sync. The local side
// counts as changed when its size or mtime differs from the state, the remote side when its rev
// does. If both changed, equal hashes settle it, and otherwise the later time wins.
TEST(CloudSyncRules, DecisionTable) {
    platform::FileStat local;
    local.isFile = true;
    local.size = 10;
    local.mtime = 1000;
    RemoteFile remote;
    remote.rev = "r1";
    remote.size = 10;
    remote.hash = "same";
    remote.modified = 1000;
    // The local file has 10 bytes at time 1000 and the remote rev is r1. So synced matches both
    // sides, localChanged differs in time (999), sizeChanged in size (9), remoteChanged in rev
    // (r0), and bothChanged in size and rev.
    const SyncState synced{"k", 10, 1000, "r1"};
    const SyncState localChanged{"k", 10, 999, "r1"};
    const SyncState sizeChanged{"k", 9, 1000, "r1"};
    const SyncState remoteChanged{"k", 10, 1000, "r0"};
    const SyncState bothChanged{"k", 9, 1000, "r0"};
    // newer lies one second past the local 1000. older keeps the remote's 1000, so it tests the
    // tie, which goes to the local copy as conflictUpload.
    RemoteFile newer = remote;
    newer.modified = 1001;
    newer.hash = "other";
    RemoteFile older = remote;
    older.hash = "other";
    struct Case {
        const char* name;
        const platform::FileStat* local;
        const RemoteFile* remote;
        const SyncState* state;
        SyncStep step;
    };
    // A file that the state knows but the remote no longer lists is uploaded again, not deleted
    // here. Without any state both sides count as changed, so hash and time decide as in a
    // conflict.
    const Case cases[] = {
        {"only remote", nullptr, &remote, nullptr, SyncStep::download},
        {"only local", &local, nullptr, &synced, SyncStep::upload},
        {"unchanged", &local, &remote, &synced, SyncStep::nothing},
        {"local time changed", &local, &remote, &localChanged, SyncStep::upload},
        {"local size changed, same time", &local, &remote, &sizeChanged, SyncStep::upload},
        {"remote changed", &local, &remote, &remoteChanged, SyncStep::download},
        {"both changed, same bytes", &local, &remote, &bothChanged, SyncStep::sameContent},
        {"both changed, remote newer", &local, &newer, &bothChanged, SyncStep::conflictDownload},
        {"both changed, same second", &local, &older, &bothChanged, SyncStep::conflictUpload},
        {"no state, same bytes", &local, &remote, nullptr, SyncStep::sameContent},
        {"no state, remote newer", &local, &newer, nullptr, SyncStep::conflictDownload},
    };
    for (const Case& c : cases) {
        // The local hash is passed as a callable, which lets decideSync() ask for it just where it
        // matters. It returns "same" here, equal to the hash of remote but not to the "other" of
        // newer and older.
        EXPECT_EQ(
            online::decideSync(c.local, c.remote, c.state, [] { return std::string("same"); }),
            c.step)
            << c.name;
    }
}

TEST(CloudSyncRules, RemoteNamesLandOnlyInTheSyncedFolders) {
    // An empty result means the name is refused. The synced folder is matched without regard to
    // letter case and comes out in the local spelling, while the rest keeps its own:
    // /Config/Quorvex/Saves/gba/Zelda.srm becomes saves/gba/Zelda.srm. Refused are names outside
    // the synced places, a folder without a file name, "." and ".." or empty parts, backslashes
    // and control characters, a missing leading slash, and the endings .part, .conflict and .tmp.
    const std::pair<const char*, const char*> signedOut[] = {
        {"/config/quorvex/saves/zelda.srm", "sdmc:/config/quorvex/saves/zelda.srm"},
        {"/Config/Quorvex/Saves/gba/Zelda.srm", "sdmc:/config/quorvex/saves/gba/Zelda.srm"},
        {"/retroarch/states/a.state1", "sdmc:/retroarch/states/a.state1"},
        {"/config/quorvex/journal/e16801510db89efd/note.txt",
         "sdmc:/config/quorvex/journal/e16801510db89efd/note.txt"},
        {"/config/quorvex/library.tsv", "sdmc:/config/quorvex/library.tsv"},
        {"/config/quorvex/systems.ini", ""},
        {"/config/quorvex/cacert.pem", ""},
        {"/config/quorvex/cloud.ini", ""},
        {"/switch/quorvex/cores/x.nro", ""},
        {"/../x", ""},
        {"/config/quorvex/saves/../../systems.ini", ""},
        {"/config/quorvex/saves/./a.srm", ""},
        {"/config/quorvex/saves//a.srm", ""},
        {"/config/quorvex/saves", ""},
        {"/config/quorvex/saves/", ""},
        {"/config/quorvex/savesx/a.srm", ""},
        {"/config/quorvex/saves/a\\b.srm", ""},
        {"/config/quorvex/saves/a\nb.srm", ""},
        {"/config/quorvex/saves/a.srm.part", ""},
        {"/config/quorvex/saves/a.srm.conflict", ""},
        {"/config/quorvex/saves/a.tmp", ""},
        {"config/quorvex/saves/a.srm", ""},
    };
    for (const auto& [remote, expected] : signedOut) {
        EXPECT_EQ(online::localPathForRemote(remote, false), expected) << remote;
    }
    // The second argument says whether the user is signed in. That takes library.tsv out of the
    // sync, but leaves saves where they were.
    EXPECT_EQ(online::localPathForRemote("/config/quorvex/library.tsv", true), "");
    EXPECT_EQ(online::localPathForRemote("/config/quorvex/saves/a.srm", true),
              "sdmc:/config/quorvex/saves/a.srm");
}

TEST(CloudSyncRules, SummaryTexts) {
    struct Case {
        int32_t u, d, c, f;
        const char* error;
        bool quiet;
        const char* message;
        int foldersLeftOut = 0;
        int32_t downloadsFailed = 0;
        const char* downloadError = "";
    };
    // The fourth number counts failures of both kinds, and downloadsFailed is the share of them
    // that were downloads. In the row with 3 failures and 2 failed downloads, the text therefore
    // names 2 downloads and 1 other file. A quiet run leaves out just the "up to date" text:
    // transfers, failures and left-out folders are still told.
    const Case cases[] = {
        {3, 0, 0, 0, "", false, "Cloud saves: 3 uploaded, 0 downloaded"},
        {0, 0, 1, 0, "", false,
         "Cloud saves: 1 changed in two places (older copy kept as .conflict)"},
        {1, 2, 1, 0, "", true,
         "Cloud saves: 1 uploaded, 2 downloaded, 1 changed in two places (older copy kept as "
         ".conflict)"},
        {0, 2, 0, 1, "server said 507", false,
         "Cloud sync: 1 file failed (server said 507). Cloud saves: 0 uploaded, 2 downloaded"},
        {0, 0, 0, 2, "download incomplete", true,
         "Cloud sync: 2 files failed (download incomplete)"},
        // Failed downloads are told apart from the other failures, each by its first reason.
        {0, 0, 0, 1, "", false,
         "Cloud sync: 1 couldn't be downloaded: the connection to the server failed", 0, 1,
         "the connection to the server failed"},
        {1, 0, 1, 3, "server said 507", false,
         "Cloud sync: 2 couldn't be downloaded: download incomplete; 1 file failed (server said "
         "507). Cloud saves: 1 uploaded, 0 downloaded, 1 changed in two places (older copy kept "
         "as .conflict)",
         0, 2, "download incomplete"},
        {0, 0, 0, 0, "", false, "Cloud saves are up to date"},
        {0, 0, 0, 0, "", true, ""},
        {1, 0, 0, 0, "", true,
         "Cloud saves: 1 uploaded, 0 downloaded; 1 folder more than 64 levels deep was left out",
         1},
        {0, 0, 0, 0, "", false,
         "Cloud saves are up to date; 2 folders more than 64 levels deep were left out", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(online::syncSummary(c.u, c.d, c.c, c.f, c.error, c.quiet, c.foldersLeftOut,
                                      c.downloadsFailed, c.downloadError),
                  c.message);
    }
}

TEST(CloudSyncRules, HashesAndTimes) {
    qxtest::TempFolder folder;
    // Dropbox's content hash works on blocks of 4 MiB, so the sizes are an empty file, one byte,
    // exactly one block (4194304), and one block plus a byte that falls into a second block.
    for (size_t size : {size_t{0}, size_t{1}, size_t{4194304}, size_t{4194305}}) {
        std::string bytes(size, '\0');
        // The bytes vary with their position, so blocks read in the wrong order would show up in
        // the hash.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
        const std::string path = folder.path() + "/f" + std::to_string(size);
        qxtest::writeFile(path, bytes);
        EXPECT_EQ(online::contentHash(path), webtest::dropboxContentHash(bytes)) << size;
    }
    // A file that can't be read gives an empty hash, which can't be mistaken for the hash of an
    // empty file.
    EXPECT_EQ(online::contentHash(folder.path() + "/missing"), "");
    // The fraction is dropped: 19787 days of 86400 seconds plus 45296 seconds for 12:34:56 make
    // 1709642096. A date without a time of day gives 0, the same value as the epoch itself.
    EXPECT_EQ(online::parseIsoTime("2024-03-05T12:34:56.789Z"), 1709642096);
    EXPECT_EQ(online::parseIsoTime("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(online::parseIsoTime("2024-03-05"), 0);
}

TEST(CloudSyncRules, StateFileReadsBothLineEndsAndSkipsShortLines) {
    qxtest::TempFolder folder;
    const std::string path = folder.path() + "/cloud-sync.tsv";
    // The first line ends in CRLF, the second has three fields and is dropped, and the third has
    // an empty fourth field after its last tab, which still counts as a field.
    qxtest::writeFile(path,
                      "config/quorvex/saves/A.srm\t12\t1700\tr1\r\nthree\tfields\tonly\n"
                      "retroarch/saves/b.srm\t5\t9\t\n");
    online::StateMap state = online::readSyncState(path);
    ASSERT_EQ(state.size(), 2u);
    // The map is looked up by the lower-case path, while the entry's key keeps the spelling A.srm,
    // so that writing the state back doesn't change the name.
    EXPECT_EQ(state["config/quorvex/saves/a.srm"].key, "config/quorvex/saves/A.srm");
    EXPECT_EQ(state["config/quorvex/saves/a.srm"].rev, "r1");
    EXPECT_EQ(state["retroarch/saves/b.srm"].size, 5);
    EXPECT_EQ(state["retroarch/saves/b.srm"].rev, "");
    ASSERT_TRUE(online::writeSyncState(path, state));
    // Written back, the lines end in a plain newline, and the short line is gone.
    EXPECT_EQ(qxtest::readTextFile(path),
              "config/quorvex/saves/A.srm\t12\t1700\tr1\nretroarch/saves/b.srm\t5\t9\t\n");
}

TEST_F(CloudTest, TwoDevicesShareTheirSavesThroughDropbox) {
    linkedToDropbox();
    put("config/quorvex/saves/Zelda.srm", std::string(70000, 'z'));
    put("config/quorvex/states/gba/metroid.state", "state");
    put("config/quorvex/journal/e16801510db89efd/note.txt", "a note");
    put("retroarch/saves/mario.srm", "mario");
    put("config/quorvex/saves/half.srm.part", "skipped");
    put("config/quorvex/saves/old.srm.conflict", "skipped");
    put("config/quorvex/settings.ini", "not synced");
    // Seven files were put and four go up: the .part and .conflict files and settings.ini stay on
    // this device.
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 4 uploaded, 0 downloaded");
    EXPECT_GT(cloud.lastSync(), 0);
    EXPECT_EQ(dropbox->files().size(), 4u);
    // The fake lists its files by lower-case path, so Zelda.srm is found as zelda.srm. The hash is
    // taken through the sdmc: name, which path mapping leads to the test's data folder.
    EXPECT_EQ(dropbox->files()["/config/quorvex/saves/zelda.srm"].hash,
              online::contentHash("sdmc:/config/quorvex/saves/Zelda.srm"));
    EXPECT_EQ(syncOnce(cloud), "Cloud saves are up to date");
    EXPECT_EQ(syncOnce(cloud, true), "");

    dropbox->setPageSize(2);  // the listing now takes continuations
    onOtherDevice([&](Cloud& device, const std::string& otherData) {
        qxtest::writeFile(otherData + "/config/quorvex/cloud.ini",
                          "provider = dropbox\nrefresh = " + dropbox->grant() +
                              "\nclient_id = " + site->dropboxClientId + "\n");
        device.load();
        // This device has neither files nor state, so each remote entry is a plain download.
        // Zelda.srm must arrive with its capital Z, although Dropbox compares paths without regard
        // to case.
        EXPECT_EQ(syncOnce(device), "Cloud saves: 0 uploaded, 4 downloaded");
        EXPECT_EQ(qxtest::readFile(otherData + "/config/quorvex/saves/Zelda.srm"),
                  std::string(70000, 'z'));
        EXPECT_EQ(qxtest::readFile(otherData + "/config/quorvex/journal/e16801510db89efd/note.txt"),
                  "a note");
        EXPECT_EQ(qxtest::readFile(otherData + "/retroarch/saves/mario.srm"), "mario");
        // True only after a run that brought down library.tsv, and none was uploaded here.
        EXPECT_FALSE(device.libraryDownloaded());
        EXPECT_EQ(syncOnce(device), "Cloud saves are up to date");
    });
    int continuations = 0;
    for (const webtest::SeenRequest& request : dropbox->apiSeen()) {
        if (request.target == "/2/files/list_folder/continue") ++continuations;
    }
    // Four files at two to a page need at least one continuation per listing, and the second
    // device listed twice.
    EXPECT_GE(continuations, 2);
    // The test put this file there itself. With it gone, any .part file still found was left by a
    // run.
    std::filesystem::remove(local("config/quorvex/saves/half.srm.part"));
    EXPECT_TRUE(partFiles().empty());
}

TEST_F(CloudTest, ChangedOnBothSidesKeepsBothCopies) {
    linkedToDropbox();
    const int64_t t = 1710000000;
    put("config/quorvex/saves/game.srm", "first", t);
    // The fake's clock is set to the save's own time, so the times in the later steps can be
    // compared with t.
    dropbox->setNow(t);
    ASSERT_EQ(syncOnce(cloud), "Cloud saves: 1 uploaded, 0 downloaded");

    // Another device uploads a newer save while this one plays: the remote copy wins and the
    // local one is kept aside.
    dropbox->put("/config/quorvex/saves/game.srm", "theirs, newer", t + 200);
    // Both sides now differ from the state of the first sync. The remote time t + 200 beats the
    // local t + 100, so the local bytes move to .conflict and the remote ones take their place.
    put("config/quorvex/saves/game.srm", "mine, older", t + 100);
    EXPECT_EQ(syncOnce(cloud),
              "Cloud saves: 0 uploaded, 1 downloaded, 1 changed in two places "
              "(older copy kept as .conflict)");
    EXPECT_EQ(read("config/quorvex/saves/game.srm"), "theirs, newer");
    EXPECT_EQ(read("config/quorvex/saves/game.srm.conflict"), "mine, older");

    // Now this device's copy is the newer one: it goes up, and the remote copy comes down
    // beside it first.
    dropbox->put("/config/quorvex/saves/game.srm", "theirs, older", t + 300);
    put("config/quorvex/saves/game.srm", "mine, newer", t + 400);
    // The upload is to be stamped later than both copies, t + 300 and t + 400.
    dropbox->setNow(t + 500);
    EXPECT_EQ(syncOnce(cloud),
              "Cloud saves: 1 uploaded, 0 downloaded, 1 changed in two places "
              "(older copy kept as .conflict)");
    EXPECT_EQ(dropbox->bytes("/config/quorvex/saves/game.srm"), "mine, newer");
    EXPECT_EQ(read("config/quorvex/saves/game.srm"), "mine, newer");
    EXPECT_EQ(read("config/quorvex/saves/game.srm.conflict"), "theirs, older");
    // The run that settled the conflict must also have recorded the new local time and remote rev,
    // or this one would transfer the file again.
    EXPECT_EQ(syncOnce(cloud), "Cloud saves are up to date");

    // The first sync of a new device has no state: equal bytes are only recorded.
    onOtherDevice([&](Cloud& device, const std::string& otherData) {
        // Written without a set time, so its mtime is far from the remote's. Equal hashes must
        // settle it before the times are looked at.
        qxtest::writeFile(otherData + "/config/quorvex/saves/game.srm", "mine, newer");
        qxtest::writeFile(otherData + "/config/quorvex/cloud.ini",
                          "refresh = " + dropbox->grant() + "\nclient_id = dbx-client\n");
        device.load();
        EXPECT_EQ(syncOnce(device), "Cloud saves are up to date");
        EXPECT_FALSE(
            std::filesystem::exists(otherData + "/config/quorvex/saves/game.srm.conflict"));
    });
}

TEST_F(CloudTest, RemoteEntriesOutsideTheSyncedFoldersAreNeverWritten) {
    linkedToDropbox();
    put("config/quorvex/systems.ini", "[gba]\nemulator = retroarch\n");
    // Kept to compare with later: a replaced cacert.pem would change which servers the device
    // accepts.
    const std::string trust = read("config/quorvex/cacert.pem");
    for (const char* hostile :
         {"/config/quorvex/systems.ini", "/config/quorvex/cacert.pem", "/../x",
          "/config/quorvex/saves/../../account.ini", "/switch/quorvex/cores/mgba.nro",
          "/config/quorvex/saves/a.srm.part", "/config/quorvex/cloud.ini"}) {
        dropbox->put(hostile, "hostile");
    }
    dropbox->put("/config/quorvex/Saves/Fine.srm", "fine");
    // Of the eight remote entries one is taken, and the refused ones aren't counted as failures.
    // Zero uploads also show that the local systems.ini isn't synced.
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 0 uploaded, 1 downloaded");
    EXPECT_EQ(read("config/quorvex/saves/Fine.srm"), "fine");
    EXPECT_EQ(read("config/quorvex/systems.ini"), "[gba]\nemulator = retroarch\n");
    EXPECT_EQ(read("config/quorvex/cacert.pem"), trust);
    // This would lie beside the data folder, where "/../x" leads if it is joined to the folder
    // unchecked.
    EXPECT_FALSE(exists("../x"));
    EXPECT_FALSE(exists("config/quorvex/account.ini"));
    EXPECT_FALSE(exists("switch"));
    EXPECT_FALSE(exists("config/quorvex/saves/a.srm.part"));
    // cloud.ini can't be compared whole, as a run may save to it, so it is searched for the
    // planted bytes.
    EXPECT_EQ(read("config/quorvex/cloud.ini").find("hostile"), std::string::npos);
    // Into the synced folder, not a new one of the remote's spelling: compared by the names the
    // folder lists, which also holds where the file system ignores letter case.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(local("config/quorvex"))) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "Saves"), 0);
}

TEST_F(CloudTest, BrokenDownloadsLeaveTheLocalFileAndNoPartFile) {
    linkedToDropbox();
    put("config/quorvex/saves/a.srm", "old bytes");
    ASSERT_EQ(syncOnce(cloud), "Cloud saves: 1 uploaded, 0 downloaded");
    // A run with a failure must leave this time as it is, so that the last sync shown stays the
    // last good one.
    const int32_t synced = cloud.lastSync();
    struct Case {
        webtest::DownloadFault fault;
        const char* reason;  // null: the transfer's own error text
    };
    const Case cases[] = {
        {webtest::DownloadFault::shortAnnounced, nullptr},
        {webtest::DownloadFault::shortChunked, "download incomplete"},
        {webtest::DownloadFault::wrongBytes, "download didn't match its content hash"},
    };
    for (const Case& c : cases) {
        // Put again for each case, so the remote rev differs from the recorded one and the run has
        // something to download.
        dropbox->put("/config/quorvex/saves/a.srm", "new bytes from elsewhere");
        dropbox->setDownloadFault(c.fault);
        // Moves the clock on a minute, so that a newly recorded time would differ from the earlier
        // one.
        fakeMillis += 60000;
        const std::string message = syncOnce(cloud);
        // rfind() with position 0 looks at the start alone, so this checks the message's
        // beginning.
        EXPECT_EQ(message.rfind("Cloud sync: 1 couldn't be downloaded: ", 0), 0u) << message;
        if (c.reason) {
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        EXPECT_EQ(read("config/quorvex/saves/a.srm"), "old bytes");
        EXPECT_TRUE(partFiles().empty());
        EXPECT_EQ(cloud.lastSync(), synced);
    }
    dropbox->setDownloadFault(webtest::DownloadFault::none);
    // The failed runs must not have recorded the new rev. If they had, the file would look
    // unchanged and this run would leave the old bytes in place.
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 0 uploaded, 1 downloaded");
    EXPECT_EQ(read("config/quorvex/saves/a.srm"), "new bytes from elsewhere");
}

TEST_F(CloudTest, AConflictWhoseDownloadFailedIsToldByItsCauseAndKeepsBothSides) {
    linkedToDropbox();
    const int64_t t = 1710000000;
    put("config/quorvex/saves/game.srm", "first", t);
    dropbox->setNow(t);
    ASSERT_EQ(syncOnce(cloud), "Cloud saves: 1 uploaded, 0 downloaded");
    const int32_t synced = cloud.lastSync();
    struct Case {
        const char* name;
        int64_t remoteTime;  // against the local save's t + 100
        webtest::DownloadFault fault;
        const char* message;
    };
    // Both outcomes of a conflict need the remote bytes first: a newer remote replaces the local
    // save, and an older one is stored as .conflict before the local save goes up. So a cut or
    // altered download has to stop either of them, with t + 200 and t + 50 lying on the two sides
    // of the local t + 100.
    const Case cases[] = {
        {"remote newer, cut", t + 200, webtest::DownloadFault::shortAnnounced,
         "Cloud sync: 1 couldn't be downloaded: the connection to the server failed"},
        {"remote newer, altered", t + 200, webtest::DownloadFault::wrongBytes,
         "Cloud sync: 1 couldn't be downloaded: download didn't match its content hash"},
        {"local newer, cut", t + 50, webtest::DownloadFault::shortAnnounced,
         "Cloud sync: 1 couldn't be downloaded: the connection to the server failed"},
        {"local newer, altered", t + 50, webtest::DownloadFault::wrongBytes,
         "Cloud sync: 1 couldn't be downloaded: download didn't match its content hash"},
    };
    for (const Case& c : cases) {
        // Both sides are written anew, while the state still dates from the first sync because
        // failed runs don't update it. Each case therefore begins as a conflict.
        dropbox->put("/config/quorvex/saves/game.srm", "theirs", c.remoteTime);
        put("config/quorvex/saves/game.srm", "mine", t + 100);
        dropbox->setNow(t + 300);
        dropbox->setDownloadFault(c.fault);
        fakeMillis += 60000;
        EXPECT_EQ(syncOnce(cloud), c.message) << c.name;
        // Nothing was kept aside, and nothing went up over the copy that didn't come down.
        EXPECT_EQ(read("config/quorvex/saves/game.srm"), "mine") << c.name;
        EXPECT_FALSE(exists("config/quorvex/saves/game.srm.conflict")) << c.name;
        EXPECT_EQ(dropbox->bytes("/config/quorvex/saves/game.srm"), "theirs") << c.name;
        EXPECT_TRUE(partFiles().empty()) << c.name;
        EXPECT_EQ(cloud.lastSync(), synced) << c.name;
    }

    // A folder where the local copy would be kept aside: the local save stays in its place.
    dropbox->setDownloadFault(webtest::DownloadFault::none);
    dropbox->put("/config/quorvex/saves/game.srm", "theirs", t + 200);
    // A folder already has the name the local save would be moved to, so the move fails after a
    // good download. The remote bytes must then not replace the save, as no copy of it would be
    // left.
    std::filesystem::create_directories(local("config/quorvex/saves/game.srm.conflict"));
    const std::string message = syncOnce(cloud);
    EXPECT_EQ(message.rfind("Cloud sync: 1 couldn't be downloaded: couldn't keep "
                            "config/quorvex/saves/game.srm as .conflict: ",
                            0),
              0u)
        << message;
    EXPECT_EQ(read("config/quorvex/saves/game.srm"), "mine");
    EXPECT_TRUE(partFiles().empty());
    std::filesystem::remove_all(local("config/quorvex/saves/game.srm.conflict"));
    // With the folder gone the same conflict is met again and settled, so the failed attempt
    // recorded nothing that would hide it.
    EXPECT_EQ(syncOnce(cloud),
              "Cloud saves: 0 uploaded, 1 downloaded, 1 changed in two places "
              "(older copy kept as .conflict)");
    EXPECT_EQ(read("config/quorvex/saves/game.srm"), "theirs");
    EXPECT_EQ(read("config/quorvex/saves/game.srm.conflict"), "mine");
}

TEST_F(CloudTest, PlayRecordsTravelOnlyWhileSignedOut) {
    linkedToDropbox();
    put("config/quorvex/library.tsv", "records of this device\n");
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 1 uploaded, 0 downloaded");
    EXPECT_FALSE(cloud.libraryDownloaded());

    dropbox->put("/config/quorvex/library.tsv", "records from elsewhere\n");
    put("config/quorvex/saves/a.srm", "a");
    signedInToAccount("acct-7");
    // Both files differ from the state, yet only a.srm moves: signed in, library.tsv is left out
    // in both directions. The Cloud isn't loaded again, so the run itself must notice account.ini.
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 1 uploaded, 0 downloaded");
    EXPECT_EQ(read("config/quorvex/library.tsv"), "records of this device\n");
    EXPECT_FALSE(cloud.libraryDownloaded());
    const std::vector<std::string> indexes = site->savesIndexes();
    // A signed-in run sends the site an index of the saves: a provider line, then tab-separated
    // rows with path and size, here 1 for the single byte "a".
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].rfind("#provider\tdropbox\n", 0), 0u);
    EXPECT_NE(indexes[0].find("\nconfig/quorvex/saves/a.srm\t1\t"), std::string::npos);

    std::filesystem::remove(local("config/quorvex/account.ini"));
    // Signed out again, the remote change passed over earlier is still seen as new, so leaving a
    // file out must not record its rev.
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 0 uploaded, 1 downloaded");
    EXPECT_EQ(read("config/quorvex/library.tsv"), "records from elsewhere\n");
    EXPECT_TRUE(cloud.libraryDownloaded());
    // Still one index: the signed-out run sent none.
    EXPECT_EQ(site->savesIndexes().size(), 1u);
}

TEST_F(CloudTest, TwoDevicesThroughDriveWithPagesAndUpdates) {
    linkedToDrive();
    put("config/quorvex/saves/a.srm", "aaa");
    put("config/quorvex/saves/sub/b.srm", "bbb");
    put("config/quorvex/states/c.state", "ccc");
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 3 uploaded, 0 downloaded");
    std::vector<std::string> metadata = google->uploadMetadata();
    ASSERT_EQ(metadata.size(), 3u);
    // A first upload names the file by its whole path and puts it in Drive's app data folder. The
    // content hash travels along as the property lh, in the same format as Dropbox's.
    EXPECT_EQ(metadata[0], "{\"appProperties\":{\"lh\":\"" + webtest::dropboxContentHash("aaa") +
                               "\"},\"name\":\"config/quorvex/saves/a.srm\",\"parents\":["
                               "\"appDataFolder\"]}");

    // One entry to a page, so listing the three files takes several pages.
    google->setPageSize(1);
    onOtherDevice([&](Cloud& device, const std::string& otherData) {
        qxtest::writeFile(otherData + "/config/quorvex/cloud.ini",
                          "provider = gdrive\nrefresh = " + google->grant() + "\n");
        device.load();
        EXPECT_EQ(syncOnce(device), "Cloud saves: 0 uploaded, 3 downloaded");
        EXPECT_EQ(qxtest::readFile(otherData + "/config/quorvex/saves/sub/b.srm"), "bbb");
        // The size goes from 3 to 12 bytes, so the change is seen even if the file is written
        // within the same second as the download.
        qxtest::writeFile(otherData + "/config/quorvex/saves/a.srm", "a, played on");
        EXPECT_EQ(syncOnce(device), "Cloud saves: 1 uploaded, 0 downloaded");
    });
    metadata = google->uploadMetadata();
    ASSERT_EQ(metadata.size(), 4u);
    // An update sends just the new hash. Name and parent stay as they were set when the file was
    // created.
    EXPECT_EQ(metadata[3], "{\"appProperties\":{\"lh\":\"" +
                               webtest::dropboxContentHash("a, played on") + "\"}}");
    size_t patches = 0;
    for (const webtest::SeenRequest& request : google->apiSeen()) {
        if (request.method == "PATCH") ++patches;
    }
    // Drive allows several files of the same name, so the change has to go to the existing file by
    // PATCH. A second create would leave four files.
    EXPECT_EQ(patches, 1u);
    EXPECT_EQ(google->files().size(), 3u);
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 0 uploaded, 1 downloaded");
    EXPECT_EQ(read("config/quorvex/saves/a.srm"), "a, played on");
}

TEST_F(CloudTest, RefusedAccessTokenIsRefreshedOnceThenTheUserIsToldToLinkAgain) {
    linkedToDrive();
    put("config/quorvex/saves/a.srm", "a");
    ASSERT_EQ(syncOnce(cloud), "Cloud saves: 1 uploaded, 0 downloaded");
    // One refresh for the whole first run: the access token it brings is used for the listing and
    // the upload alike.
    ASSERT_EQ(google->refreshes(), 1);

    google->expireAccessTokens();
    // The refused token is replaced within the same run, so the user sees a normal result and only
    // the refresh count tells.
    EXPECT_EQ(syncOnce(cloud), "Cloud saves are up to date");
    EXPECT_EQ(google->refreshes(), 2);

    google->expireRefreshTokens();
    EXPECT_EQ(syncOnce(cloud),
              "Cloud sync failed: Google Drive access was removed. Link it again in Settings");
    // The count goes up by one, so a refused refresh is tried once and not repeated.
    EXPECT_EQ(google->refreshes(), 3);
    EXPECT_TRUE(cloud.linked());  // the link stays; the message says what to do
}

}  // namespace

namespace {

// Cloud servers that cacert.pem doesn't vouch for: the run says so, once it has the access token
// and when it can't even get one.
TEST_F(CloudTest, AServerThatCantBeVerifiedIsTheSyncsReason) {
    linkedToDropbox();
    ASSERT_EQ(syncOnce(cloud), "Cloud saves are up to date");  // the access token, fetched once
    // From here on cacert.pem vouches for another certificate than the one the fakes present.
    trust(stranger_);
    const std::string told =
        "Cloud sync failed: the server's certificate isn't trusted by cacert.pem";
    EXPECT_EQ(syncOnce(cloud), told);
    // This Cloud reads the same cloud.ini but holds no access token yet, so it already fails when
    // asking for one. Both paths must give the same reason.
    Cloud fresh;
    fresh.load();
    EXPECT_EQ(syncOnce(fresh), told);
}

// A reply that never ends is stopped at the cap: the listing fails and the run says so, and
// the server saw the client go long before it had sent the rest. Pages without end stop at
// the most files a listing may name.
TEST_F(CloudTest, HostileListingsStopAtTheirCaps) {
    linkedToDropbox();
    ASSERT_EQ(syncOnce(cloud), "Cloud saves are up to date");  // the access token, fetched once
    webtest::EndlessBody endless;
    // The reply opens a JSON string that isn't closed, so the parser has nothing complete to work
    // on and the size cap has to end the transfer.
    webtest::LocalServer hostile(trusted_, [&](const httplib::Request&, httplib::Response& r) {
        endless.answer(r, "application/json", R"({"entries":[{"name":")");
    });
    ASSERT_TRUE(online::setCloudBase(CloudHost::dropboxApi, hostile.base()));
    const std::string message = syncOnce(cloud);
    EXPECT_NE(message.find("the server's answer was larger than 4 MB"), std::string::npos)
        << message;
    EXPECT_TRUE(endless.cutShort());
    EXPECT_LT(endless.sent(), 4 * online::jsonReplyLimit);  // the cap, and what the socket held

    // The same server asked directly: the result tells tooLarge apart from other endings, and the
    // body kept is no longer than the limit.
    const online::HttpResult direct = online::cloudRequest(hostile.base() + "/x", {}, nullptr, 60);
    EXPECT_EQ(direct.end, online::HttpEnd::tooLarge);
    EXPECT_LE(static_cast<int64_t>(direct.body.size()), online::jsonReplyLimit);

    std::atomic<int> pages{0};
    webtest::LocalServer paging(trusted_, [&](const httplib::Request&, httplib::Response& r) {
        // The page number goes into each path, giving /p0-0, /p0-1 and so on to /p20-4999, so no
        // two entries are alike. None lies in a synced folder, so the limit counts what is listed,
        // not what would be downloaded.
        const std::string page = std::to_string(pages++);
        std::string body = R"({"entries":[)";
        for (int i = 0; i < 5000; ++i) {
            body += std::string(i ? "," : "") + R"({".tag":"file","path_display":"/p)" + page +
                    "-" + std::to_string(i) + R"(","size":1})";
        }
        // has_more stays true, so the listing can't end by itself.
        r.set_content(body + R"(],"cursor":"c","has_more":true})", "application/json");
    });
    ASSERT_TRUE(online::setCloudBase(CloudHost::dropboxApi, paging.base()));
    EXPECT_EQ(syncOnce(cloud), "Cloud sync failed: the cloud folder lists too many files");
    // Twenty pages of 5,000 make exactly 100,000, which still passes.
    EXPECT_EQ(pages.load(), 21);  // 105,000 files: the first page past 100,000
}

// Quit stops the cloud while its listing is held by the server: stop() returns once the stop
// flag reaches the transfer, with the listing still held.
TEST_F(CloudTest, StopEndsATransferTheServerHolds) {
    // Only the stop may end the held listing, not the low-speed limit.
    online::setLowSpeedLimit(1, 3600);
    linkedToDropbox();
    // With the gate closed the fake keeps the listing request waiting, and held() counts the
    // requests that wait there.
    dropbox->listingGate.close();
    cloud.sync(false);
    // sync() returns while its job goes on, so the test waits until the request has reached the
    // server. Stopping earlier could end the run before any transfer began.
    qxtest::waitUntil([&] { return dropbox->listingGate.held() > 0; });
    ASSERT_GT(dropbox->listingGate.held(), 0);
    // Run on another thread, so that a stop() that hangs shows up as a time-out of wait_for() and
    // doesn't block the test.
    auto stopped = std::async(std::launch::async, [&] { cloud.stop(); });
    // A safety bound only, below the listing's own 60 s time-out: without the stop flag in the
    // request, stop() waits for the gate or that time-out.
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The request is still held, so it wasn't an answer from the server that let stop() return.
    EXPECT_GT(dropbox->listingGate.held(), 0);
    // Opened before get(), which waits for stop() without a limit. If stop() were still waiting
    // for the listing, this lets it finish.
    dropbox->listingGate.open();
    stopped.get();
    online::setLowSpeedLimit(0, 0);
    EXPECT_FALSE(cloud.busy);
}

}  // namespace
