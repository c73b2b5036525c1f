/*
 * Drives Cloud objects against the CloudTest fixture's Dropbox, Google and site servers, checking
 * the user-visible messages, the requests sent and the files left on disk. A test usually writes
 * cloud.ini or links an account, starts an operation, and waits with finished() or syncOnce()
 * before it looks at results, because linking and unlinking go on after the call returns. Token
 * ages follow fakeMillis, which tests move forward instead of sleeping. The client id and secret
 * and the server addresses are set through free functions and live outside any one Cloud object.
 */
#include "online/cloud.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "online/cloud_endpoints.h"
#include "tests/online/cloud_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/linux/unwritable_folder.h"

using namespace online;

namespace {

using cloudtest::CloudTest;
using online::Cloud;
using online::CloudProvider;

// Only the permission bits are kept, so the result compares directly with an octal mode such as
// 0600. A missing file gives -1, which no mode can equal.
int fileMode(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
}

TEST_F(CloudTest, CloudIniReadsItsKeysExactly) {
    struct Case {
        const char* file;
        CloudProvider provider;
        const char* refresh;
        const char* account;
        int32_t lastSync;
        bool linked;
    };
    // The rows fix the parsing rules. The provider must match exactly, so "GDrive" falls back to
    // Dropbox. A number is read up to its first other character, so "12x" is 12 and "nope" is 0.
    // Carriage returns are dropped. An indented key or one without "=" is ignored, which leaves
    // the fourth row with no refresh token and so not linked. Of two equal keys the later one
    // wins.
    const Case cases[] = {
        {"provider = gdrive\nrefresh = r1\naccount = a@b\nlast_sync = 1700000000\n",
         CloudProvider::googleDrive, "r1", "a@b", 1700000000, true},
        {"provider = GDrive\nrefresh = r1\n", CloudProvider::dropbox, "r1", "", 0, true},
        {"provider=gdrive\r\nrefresh=r2\r\nlast_sync = 12x\r\n", CloudProvider::googleDrive, "r2",
         "", 12, true},
        {"provider = gdrive\n refresh = indented\nrefresh\n", CloudProvider::googleDrive, "", "", 0,
         false},
        {"refresh = early\nrefresh = late\nlast_sync = nope\n", CloudProvider::dropbox, "late", "",
         0, true},
    };
    for (const Case& c : cases) {
        qxtest::writeFile(local("config/quorvex/cloud.ini"), c.file);
        // A new object for each row, since load() keeps the old value of a key that the file
        // lacks.
        Cloud fresh;
        fresh.load();
        EXPECT_EQ(fresh.provider(), c.provider) << c.file;
        EXPECT_EQ(fresh.linked(), c.linked) << c.file;
        EXPECT_EQ(fresh.account(), c.account) << c.file;
        EXPECT_EQ(fresh.lastSync(), c.lastSync) << c.file;
    }

    // The client texts outlive the object, and a file without them leaves them as they were.
    online::setCloudClient("kept-id", "kept-secret");
    qxtest::writeFile(local("config/quorvex/cloud.ini"), "refresh = r\n");
    Cloud fresh;
    fresh.load();
    EXPECT_EQ(online::cloudClientId(), "kept-id");
    EXPECT_EQ(online::cloudClientSecret(), "kept-secret");
}

TEST_F(CloudTest, CloudIniIsWrittenPrivateAndWholeAndRemovedWhenUnlinked) {
    online::setCloudClient("cid", "csecret");
    qxtest::writeFile(local("config/quorvex/cloud.ini"),
                      "provider = gdrive\nrefresh = tok\naccount = me@x\nlast_sync = 77\n");
    // Starting from a world-readable file shows that save() sets mode 0600 itself and does not
    // inherit the old mode.
    chmod(local("config/quorvex/cloud.ini").c_str(), 0644);
    // A stale ".part" that is a link must not carry the write elsewhere.
    qxtest::writeFile(local("elsewhere.txt"), "untouched");
    ASSERT_EQ(
        symlink(local("elsewhere.txt").c_str(), local("config/quorvex/cloud.ini.part").c_str()), 0);
    cloud.load();
    cloud.save();
    // The seeded file has no client id or secret, so their presence here shows that save() also
    // writes the values given to setCloudClient.
    EXPECT_EQ(read("config/quorvex/cloud.ini"),
              "# Quorvex cloud saves. Keep this file private: it lets Quorvex reach its cloud "
              "folder.\nprovider = gdrive\nrefresh = tok\nclient_id = cid\nclient_secret = "
              "csecret\naccount = me@x\nlast_sync = 77\n");
    EXPECT_EQ(fileMode(local("config/quorvex/cloud.ini")), 0600);
    EXPECT_FALSE(exists("config/quorvex/cloud.ini.part"));
    EXPECT_EQ(read("elsewhere.txt"), "untouched");

    // Saving an object without a refresh token deletes the file instead of writing an empty one.
    Cloud unlinked;
    unlinked.save();
    EXPECT_FALSE(exists("config/quorvex/cloud.ini"));
}

TEST_F(CloudTest, StatusLineAges) {
    const int64_t now = 1700000000;
    // Ages are in seconds and round down. Below 120 is "just now", then minutes up to 7199 / 60 =
    // 119, hours up to 172799 / 3600 = 47, and days from 172800 on. A sync time in the future, as
    // after a clock change, counts as just now.
    const std::pair<int64_t, const char*> ages[] = {
        {119, "synced just now"},  {120, "synced 2 min ago"},   {7199, "synced 119 min ago"},
        {7200, "synced 2 h ago"},  {172799, "synced 47 h ago"}, {172800, "synced 2 days ago"},
        {-500, "synced just now"},
    };
    for (const auto& [age, text] : ages) {
        EXPECT_EQ(online::cloudSyncAge(static_cast<int32_t>(now - age), now), text) << age;
    }
    EXPECT_EQ(cloud.statusLine(now), "Off");
    qxtest::writeFile(
        local("config/quorvex/cloud.ini"),
        "provider = gdrive\nrefresh = r\nlast_sync = " + std::to_string(now - 7200) + "\n");
    cloud.load();
    EXPECT_EQ(cloud.statusLine(now), "Google Drive, synced 2 h ago");
    // This file names neither provider nor refresh token. The status still says Google Drive,
    // because the values loaded before stay in place. A last_sync of 0 means never synced.
    qxtest::writeFile(local("config/quorvex/cloud.ini"), "account = ann@x\nlast_sync = 0\n");
    cloud.load();
    EXPECT_EQ(cloud.statusLine(now), "Google Drive (ann@x), not synced yet");
    cloud.busy = true;
    EXPECT_EQ(cloud.statusLine(now), "Syncing...");
    // Waiting takes precedence over busy: both flags are set here, and the phone prompt is shown.
    cloud.waiting = true;
    EXPECT_EQ(cloud.statusLine(now), "Waiting for your phone...");
    // The test raised these flags by hand with no job behind them, so it also has to lower them.
    cloud.busy = false;
    cloud.waiting = false;
}

TEST_F(CloudTest, AccessTokenIsRefreshedOnlyWhenNeeded) {
    linkedToDrive();
    std::string error;
    ASSERT_TRUE(cloud.ensureAccessToken(error)) << error;
    ASSERT_TRUE(cloud.ensureAccessToken(error)) << error;
    EXPECT_EQ(google->refreshes(), 1);
    const std::vector<webtest::SeenRequest> seen = google->oauthSeen();
    // A fatal check, because seen[0] is read next. One request for two calls shows that the second
    // call reused the token.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("User-Agent"), "Quorvex-Cloud/1");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_NE(seen[0].body.find("&client_secret=goog-secret"), std::string::npos);
    // An hour later (less the minute's margin) the token counts as expired.
    fakeMillis += 3540 * 1000;
    ASSERT_TRUE(cloud.ensureAccessToken(error)) << error;
    EXPECT_EQ(google->refreshes(), 2);
}

TEST_F(CloudTest, RefreshFailuresSayWhatToDo) {
    struct Case {
        const char* provider;
        const char* refresh;
        bool deadHost;
        const char* error;
    };
    // A null error marks the row where the text is not fixed. There the test only demands some
    // message that does not claim access was removed.
    const Case cases[] = {
        {"dropbox", "revoked", false, "Dropbox access was removed. Link it again in Settings"},
        {"gdrive", "revoked", false, "Google Drive access was removed. Link it again in Settings"},
        {"dropbox", "whatever", true, nullptr},
    };
    for (const Case& c : cases) {
        if (c.deadHost) {
            // Nothing in the loop points the Dropbox address back, so a Dropbox row added after
            // this one would also meet the dead port.
            online::setCloudBase(online::CloudHost::dropboxApi,
                                 "https://127.0.0.1:" + std::to_string(webtest::deadPort()));
        }
        // The client id has to belong to the provider of the row, since Dropbox and Google each
        // have their own.
        linkedTo(c.provider, c.refresh,
                 std::string(c.provider) == "gdrive" ? google->clientId : site->dropboxClientId,
                 google->clientSecret);
        Cloud fresh;
        fresh.load();
        std::string error;
        EXPECT_FALSE(fresh.ensureAccessToken(error));
        if (c.error) {
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_FALSE(error.empty());
            // An unreachable server says nothing about the token. Reporting removed access here
            // would send the user to link again for a mere network failure.
            EXPECT_EQ(error.find("access was removed"), std::string::npos) << error;
        }
    }
}

TEST_F(CloudTest, AccountDriveTokenGoesThroughTheAccountService) {
    const std::string refresh = google->grant();
    // This client id marks a refresh token that is exchanged through the Quorvex account service
    // and not directly with Google.
    linkedTo("gdrive", refresh, online::accountDriveClientId);
    std::string error;
    // Signed out: no request at all.
    EXPECT_FALSE(cloud.ensureAccessToken(error));
    EXPECT_EQ(error,
              "Sign in to your Quorvex account again (Settings), or link Google Drive there");
    EXPECT_TRUE(site->seen().empty());

    signedInToAccount("acct-9");
    ASSERT_TRUE(cloud.ensureAccessToken(error)) << error;
    const std::vector<webtest::SeenRequest> seen = site->seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/api/account/drive-token");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer acct-9");
    EXPECT_EQ(seen[0].body, "refresh_token=" + refresh);

    google->expireRefreshTokens();
    // The first object still holds a valid access token and would answer without a request. A new
    // one has to ask the service and so meets the expired refresh token.
    Cloud fresh;
    fresh.load();
    EXPECT_FALSE(fresh.ensureAccessToken(error));
    EXPECT_EQ(error, "Google Drive access was removed. Link it again in Settings");
}

TEST_F(CloudTest, DropboxLinkRunsPkceThroughThePhoneAndTheFirstSyncUploads) {
    put("config/quorvex/saves/zelda.srm", "link to the past");
    dropbox->setEmail("");
    cloud.link("dropbox");
    // Both flags are already up when link() returns, so a caller can show the pairing prompt at
    // once.
    EXPECT_TRUE(cloud.busy);
    EXPECT_TRUE(cloud.waiting);
    std::string url, code, hint;
    cloud.pairingInfo(url, code, hint);
    ASSERT_EQ(url.rfind(site->base() + "/ldb?i=", 0), 0u) << url;
    // The 7 is the length of "/ldb?i=". Checking the total catches extra or missing text anywhere
    // in the address.
    EXPECT_EQ(url.size(), site->base().size() + 7 + 24 + 3 + 43);
    EXPECT_EQ(code, "");
    EXPECT_EQ(hint, "Scan with your phone");
    cloud.cancelPairing();  // only while waiting; this one ends the link...
    ASSERT_TRUE(finished(cloud));
    // Cancelling is the user's own choice, so it ends with an empty message and not an error.
    EXPECT_EQ(cloud.message(), "");
    EXPECT_FALSE(cloud.linked());

    cloud.link("dropbox");  // ...so start again and let the phone finish
    // The address read earlier belonged to the cancelled link, so the phone needs the one from
    // this attempt.
    cloud.pairingInfo(url, code, hint);
    while (site->relayPolls() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(site->phoneLinksDropbox(url));
    ASSERT_TRUE(finished(cloud));
    // Linking goes straight on to a first sync, which finds the save file placed at the start of
    // the test.
    EXPECT_EQ(cloud.message(), "Cloud saves: 1 uploaded, 0 downloaded");
    EXPECT_TRUE(cloud.linked());
    EXPECT_EQ(cloud.account(), "Ann D");  // no e-mail: the display name
    EXPECT_EQ(online::cloudClientId(), site->dropboxClientId);
    EXPECT_EQ(dropbox->bytes("/config/quorvex/saves/zelda.srm"), "link to the past");
    EXPECT_NE(read("config/quorvex/cloud.ini").find("refresh = dbx-refresh-"), std::string::npos);
    EXPECT_EQ(fileMode(local("config/quorvex/cloud.ini")), 0600);
    // The site only relays the pairing, so no request to it may carry an access token.
    for (const webtest::SeenRequest& request : site->seen()) {
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.target;
    }
}

TEST_F(CloudTest, DropboxLinkEndings) {
    site->expireLinks();
    cloud.link("GDrive");  // anything but exactly "gdrive" is Dropbox
    ASSERT_TRUE(finished(cloud));
    EXPECT_EQ(cloud.message(), "That link expired. Try again");

    // A relay that never answers 200 gives up after ten minutes of polls.
    online::setSiteBase("https://127.0.0.1:" + std::to_string(webtest::deadPort()));
    // An empty provider name also selects Dropbox.
    cloud.link("");
    ASSERT_TRUE(finished(cloud));
    EXPECT_EQ(cloud.message(), "Linking timed out. Try again");
    EXPECT_FALSE(cloud.linked());
    // A link that fails leaves no settings file behind, so the next start does not look linked.
    EXPECT_FALSE(exists("config/quorvex/cloud.ini"));
}

TEST_F(CloudTest, GoogleDeviceFlowWaitsAsToldThenLinks) {
    google->setInterval("1");
    google->setPendingAnswer("slow_down");
    const int64_t start = fakeMillis;
    cloud.link("gdrive");
    std::string url, code, hint;
    while (google->devicePolls() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cloud.pairingInfo(url, code, hint);
    EXPECT_EQ(url, "https://www.google.com/device");
    EXPECT_EQ(code, "QRVX-WXYZ");
    EXPECT_EQ(hint, "www.google.com/device");
    google->setPendingAnswer("authorization_pending");
    google->approve();
    ASSERT_TRUE(finished(cloud));
    // There are no files on either side, so the first sync has nothing to move and reports that
    // instead of zero counts.
    EXPECT_EQ(cloud.message(), "Cloud saves are up to date");
    EXPECT_TRUE(cloud.linked());
    EXPECT_EQ(cloud.provider(), CloudProvider::googleDrive);
    EXPECT_EQ(cloud.account(), "gina@example.com");
    EXPECT_EQ(online::cloudClientSecret(), google->clientSecret);
    // An interval of 1 counts as 5 s; each slow_down adds 5: 5, 10, then 15 before the success.
    EXPECT_GE(fakeMillis - start, 30000);
    const std::string ini = read("config/quorvex/cloud.ini");
    EXPECT_NE(ini.find("provider = gdrive\nrefresh = goog-refresh-"), std::string::npos) << ini;
    EXPECT_NE(ini.find("client_secret = goog-secret\n"), std::string::npos);
}

TEST_F(CloudTest, GoogleLinkEndings) {
    struct Case {
        const char* answer;
        const char* message;
    };
    // The first two errors have wording of their own. Any other code, as in the third row, is
    // passed through in the message so that the cause is not lost.
    const Case cases[] = {
        {"access_denied", "Google sign-in was cancelled"},
        {"expired_token", "That code expired. Try again"},
        {"invalid_scope", "Couldn't link Google Drive: invalid_scope"},
    };
    // One Cloud object serves all rows, so this also shows that a failed link leaves it ready for
    // another attempt.
    for (const Case& c : cases) {
        google->setPendingAnswer(c.answer);
        cloud.link("gdrive");
        ASSERT_TRUE(finished(cloud));
        EXPECT_EQ(cloud.message(), c.message);
        EXPECT_FALSE(cloud.linked());
    }
    site->setGoogleOn(false);
    cloud.link("gdrive");
    ASSERT_TRUE(finished(cloud));
    EXPECT_EQ(cloud.message(), "Google Drive cloud saves aren't switched on yet");
    EXPECT_FALSE(exists("config/quorvex/cloud.ini"));
}

TEST_F(CloudTest, AccountHandsOverItsDriveLink) {
    put("config/quorvex/states/metroid.state", "state bytes");
    // An empty token starts no job, so there is nothing to wait for.
    cloud.useAccountDrive("");
    EXPECT_FALSE(cloud.busy);

    // Refused by the service: the handed-over token is forgotten.
    cloud.useAccountDrive(google->grant());
    ASSERT_TRUE(finished(cloud));
    EXPECT_EQ(cloud.message(),
              "Couldn't link Google Drive: Sign in to your Quorvex account again (Settings), or "
              "link Google Drive there");
    EXPECT_FALSE(cloud.linked());

    signedInToAccount();
    cloud.useAccountDrive(google->grant());
    ASSERT_TRUE(finished(cloud));
    EXPECT_EQ(cloud.message(), "Cloud saves: 1 uploaded, 0 downloaded");
    EXPECT_TRUE(cloud.linked());
    EXPECT_EQ(cloud.account(), "gina@example.com");
    // Storing this client id makes later token refreshes go through the account service again
    // after a restart.
    EXPECT_NE(read("config/quorvex/cloud.ini").find("client_id = quorvex-account\n"),
              std::string::npos);
    EXPECT_EQ(google->bytes("config/quorvex/states/metroid.state"), "state bytes");
}

TEST_F(CloudTest, UnlinkRevokesAndForgets) {
    linkedToDropbox();
    put("config/quorvex/saves/a.srm", "a");
    // A sync has to run first, because it creates cloud-sync.tsv, and the test later checks that
    // unlinking deletes that file.
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 1 uploaded, 0 downloaded");
    ASSERT_TRUE(exists("config/quorvex/cache/cloud-sync.tsv"));
    cloud.unlink();
    EXPECT_TRUE(cloud.unlinking);
    ASSERT_TRUE(finished(cloud));
    EXPECT_EQ(cloud.message(), "Cloud saves unlinked");
    EXPECT_FALSE(cloud.unlinking);
    EXPECT_EQ(dropbox->revokes(), 1);
    EXPECT_FALSE(cloud.linked());
    EXPECT_EQ(cloud.statusLine(), "Off");
    EXPECT_FALSE(exists("config/quorvex/cloud.ini"));
    EXPECT_FALSE(exists("config/quorvex/cache/cloud-sync.tsv"));
    // The user's files stay on both sides.
    EXPECT_EQ(read("config/quorvex/saves/a.srm"), "a");
    EXPECT_TRUE(dropbox->has("/config/quorvex/saves/a.srm"));

    // Google: the refresh token goes to the revoke endpoint, escaped.
    linkedTo("gdrive", "1//tok+en=", google->clientId, google->clientSecret);
    cloud.unlink();
    ASSERT_TRUE(finished(cloud));
    const std::vector<std::string> revoked = google->revoked();
    ASSERT_EQ(revoked.size(), 1u);
    EXPECT_EQ(revoked[0], "1//tok+en=");
    EXPECT_FALSE(exists("config/quorvex/cloud.ini"));

    // Nothing happens while a job runs.
    linkedToDropbox();
    cloud.busy = true;
    cloud.unlink();
    EXPECT_TRUE(cloud.linked());
    cloud.busy = false;
}

// A file size limit stands in for the full disk.
TEST_F(CloudTest, ADownloadTheDiskRefusesSaysTheDiskIsFull) {
    linkedToDropbox();
    const std::string bytes(300000, 's');
    dropbox->put("/config/quorvex/saves/a.srm", bytes);
    {
        // The 300000-byte file passes the 65536-byte limit partway, so the write fails after some
        // data has been stored. The inner block lifts the limit again before the retry.
        qxtest::FileSizeLimit full(65536);
        EXPECT_EQ(syncOnce(cloud), "Cloud sync: 1 couldn't be downloaded: the disk is full");
    }
    // Neither the save nor a partial file may remain, or the next sync could take a cut-off file
    // for the user's own.
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/saves/a.srm"));
    EXPECT_TRUE(partFiles().empty());
    fakeMillis += 60000;
    // The retry downloads the file, which shows that the failed attempt was not recorded as done.
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 0 uploaded, 1 downloaded");
    EXPECT_EQ(read("config/quorvex/saves/a.srm"), bytes);
}

// The saves folder's write bits gone, for a user who keeps to them.
TEST_F(CloudTest, ADownloadIntoAFolderTheUserMayNotWriteToSaysPermissionDenied) {
    linkedToDropbox();
    dropbox->put("/config/quorvex/saves/a.srm", "a save");
    // The folder must exist before its write permission can be taken away.
    std::filesystem::create_directories(data() + "/config/quorvex/saves");
    {
        qxtest::UnwritableFolder unwritable(data() + "/config/quorvex/saves");
        // The message names the actual cause, so the user is not told to free disk space when the
        // folder's permissions are at fault.
        EXPECT_EQ(syncOnce(cloud), "Cloud sync: 1 couldn't be downloaded: permission denied");
    }
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/saves/a.srm"));
    fakeMillis += 60000;
    EXPECT_EQ(syncOnce(cloud), "Cloud saves: 0 uploaded, 1 downloaded");
    EXPECT_EQ(read("config/quorvex/saves/a.srm"), "a save");
}

}  // namespace
