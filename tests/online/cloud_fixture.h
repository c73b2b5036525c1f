/*
 * Runs cloud tests against local HTTPS fakes, inside temporary data folders. SetUp() starts the
 * fakes and points the service addresses at them; TearDown() stops both Clouds before the fakes
 * go, then clears the addresses. A test writes cloud.ini through one of the link helpers and saves
 * through put(), then calls syncOnce(), which starts a run, waits for its done flag and returns
 * its message. onOtherDevice() swaps the platform's data folder for the length of one callback, so
 * the two devices take turns. Both Clouds share one fake clock, moved on by their pauses or by the
 * test.
 */
#pragma once
// A cloud-saves test: the three fakes, every address pointed at them, a fast clock for the link
// flows, and helpers for the local side of one or two devices (data folders).
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "online/cloud.h"
#include "online/cloud_endpoints.h"
#include "online/web_service.h"
#include "platform/path_mapping.h"
#include "tests/online/cloud_fakes.h"
#include "tests/support/test_folders.h"
#include "tests/support/waits.h"

namespace cloudtest {

using online::Cloud;
using online::CloudHost;

class CloudTest : public webtest::HttpsFolderTest {
protected:
    void SetUp() override {
        HttpsFolderTest::SetUp();
        trust(trusted_);
        dropbox = std::make_unique<webtest::DropboxFake>(trusted_);
        google = std::make_unique<webtest::GoogleFake>(trusted_);
        // The site is handed the other two fakes, so it is built after them and destroyed before
        // them.
        site = std::make_unique<webtest::CloudSiteFake>(trusted_, *dropbox, *google);
        // A fatal failure in SetUp() keeps googletest from running the test body, so no test goes
        // on with an address that was refused.
        ASSERT_TRUE(online::setCloudBase(CloudHost::dropboxApi, dropbox->apiBase()));
        ASSERT_TRUE(online::setCloudBase(CloudHost::dropboxContent, dropbox->contentBase()));
        ASSERT_TRUE(online::setCloudBase(CloudHost::googleOAuth, google->oauthBase()));
        ASSERT_TRUE(online::setCloudBase(CloudHost::googleApi, google->apiBase()));
        ASSERT_TRUE(online::setSiteBase(site->base()));
        online::setCloudClient("", "");
        fastClock(cloud);
    }
    void TearDown() override {
        // Stopped first, since a run left over from a failed test may still be talking to a fake.
        cloud.stop();
        other.reset();
        site.reset();
        google.reset();
        dropbox.reset();
        // The addresses live outside the fixture and would otherwise still name the destroyed
        // fakes in the next test.
        for (CloudHost host :
             {CloudHost::dropboxApi, CloudHost::dropboxContent, CloudHost::googleOAuth,
              CloudHost::googleApi, CloudHost::googleWeb}) {
            online::setCloudBase(host, "");
        }
        online::setSiteBase("");
        online::setCloudClient("", "");
        qxtest::FoldersTest::TearDown();
    }

    // Pauses cost no real time; each moves a fake clock on by its length.
    void fastClock(Cloud& c) {
        // The clock is kept in milliseconds and read in seconds: 1700000000000 gives 1700000000.
        c.clockForTest = [this] { return fakeMillis.load() / 1000; };
        c.pauseForTest = [this](uint32_t ms) {
            fakeMillis += ms;
            // With no real wait, the yield gives other threads a turn between two polls.
            std::this_thread::yield();
        };
    }
    // Waits (generously) for the job to end and takes its done flag.
    static bool finished(Cloud& c) { return qxtest::takeWhenRaised(c.done); }
    // One whole sync run; its message.
    std::string syncOnce(Cloud& c, bool quiet = false) {
        c.sync(quiet);
        EXPECT_TRUE(finished(c));
        return c.message();
    }

    std::string local(const std::string& rel) const { return data() + "/" + rel; }
    // An mtime of 0 keeps the time of writing.
    void put(const std::string& rel, const std::string& bytes, int64_t mtime = 0) {
        qxtest::writeFile(local(rel), bytes);
        if (mtime) setTime(rel, mtime);
    }
    void setTime(const std::string& rel, int64_t mtime) {
        struct utimbuf times = {static_cast<time_t>(mtime), static_cast<time_t>(mtime)};
        ASSERT_EQ(utime(local(rel).c_str(), &times), 0);
    }
    std::string read(const std::string& rel) const { return qxtest::readFile(local(rel)); }
    bool exists(const std::string& rel) const { return qxtest::pathExists(local(rel)); }
    // Every ".part" file left anywhere below the data folder.
    std::vector<std::string> partFiles() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data())) {
            // The length check comes first because size() - 5 would wrap around on a shorter path.
            if (entry.path().string().size() >= 5 &&
                entry.path().string().compare(entry.path().string().size() - 5, 5, ".part") == 0) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    // Links the cloud as cloud.ini would after an earlier link.
    void linkedTo(const std::string& provider, const std::string& refresh,
                  const std::string& clientId, const std::string& secret = "") {
        // last_sync starts at 0, so a later value above 0 comes from a run.
        qxtest::writeFile(local("config/quorvex/cloud.ini"),
                          "# x\nprovider = " + provider + "\nrefresh = " + refresh +
                              "\nclient_id = " + clientId + "\nclient_secret = " + secret +
                              "\naccount = \nlast_sync = 0\n");
        cloud.load();
        ASSERT_TRUE(cloud.linked());
    }
    void linkedToDropbox() { linkedTo("dropbox", dropbox->grant(), site->dropboxClientId); }
    void linkedToDrive() {
        linkedTo("gdrive", google->grant(), google->clientId, google->clientSecret);
    }
    void signedInToAccount(const std::string& token = "acct-1") {
        qxtest::writeFile(local("config/quorvex/account.ini"),
                          "# x\ntoken = " + token + "\nname = Ann\nproviders = google\n");
        site->acceptAccount(token);
    }

    // A second device: its own data folder, its own Cloud, while `use` runs.
    template <typename Use>
    void onOtherDevice(Use use) {
        if (!otherRoot) otherRoot = std::make_unique<qxtest::TempFolder>();
        const std::string otherData = otherRoot->path() + "/data";
        std::filesystem::create_directories(otherData + "/config/quorvex");
        // Copied on each call, so the device follows the first one's current cacert.pem.
        std::filesystem::copy_file(data() + "/config/quorvex/cacert.pem",
                                   otherData + "/config/quorvex/cacert.pem",
                                   std::filesystem::copy_options::overwrite_existing);
        // The data folder is one setting for the whole process: the first Cloud must be idle here,
        // or its run would work in the other device's folder.
        platform::platformSetFoldersForTest(app(), otherData);
        if (!other) {
            other = std::make_unique<Cloud>();
            fastClock(*other);
        }
        use(*other, otherData);
        // Stopped before the folder is switched back, or a run still going would carry on in the
        // first device's data.
        other->stop();
        platform::platformSetFoldersForTest(app(), data());
    }

    std::unique_ptr<webtest::DropboxFake> dropbox;
    std::unique_ptr<webtest::GoogleFake> google;
    std::unique_ptr<webtest::CloudSiteFake> site;
    Cloud cloud;
    std::unique_ptr<Cloud> other;
    std::unique_ptr<qxtest::TempFolder> otherRoot;
    // Atomic because the test and a Cloud's running job both use it.
    std::atomic<int64_t> fakeMillis{1700000000000};
};

}  // namespace cloudtest
