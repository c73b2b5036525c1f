// Crash reports and usage counts from the real program to a local report endpoint, with and
// without the user's consent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/json_text.h"
#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/online_end_to_end.h"

namespace {

using onlinetest::waitFor;
using qxtest::UiDriver;

const std::string kSystems = "Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n";

class ReportsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ui_.writeSystems(kSystems);
        trust_.trustIn(ui_);
        // The runner stopped without quitting: a crash. Its log names folders of this machine
        // three ways: the console form, the data folder and the home folder.
        ui_.writeAppFile("config/quorvex-pellion/last-run.log",
                         "starting\nload result: ok\nopened sdmc:/roms/test/Game One.bin\n"
                         "saves in " +
                             ui_.app() +
                             "/config/quorvex-pellion/saves/Game One.srm\n"
                             "shaders in " +
                             home() + "/.config/shaders/crt.glsl\nsegfault\n");
        ui_.writeAppFile("config/quorvex/cache/usage.tsv", "retroarch\t3\n");
    }
    std::string home() const {
        return std::filesystem::path(ui_.app()).parent_path().string() + "/home";
    }
    std::map<std::string, std::string> environment() const {
        return {{"QUORVEX_SITE", server_.base()}};
    }
    std::vector<webtest::SeenRequest> reports(const std::string& kind) {
        std::vector<webtest::SeenRequest> matching;
        for (const webtest::SeenRequest& seen : server_.seen()) {
            if (seen.target == "/api/report/" + kind) matching.push_back(seen);
        }
        return matching;
    }
    std::string cacheFile(const std::string& name) const {
        return ui_.configFolder() + "/cache/" + name;
    }
    int64_t runnerLogTime() const {
        struct stat status {};
        stat((ui_.configFolder() + "-pellion/last-run.log").c_str(), &status);
        return status.st_mtime;
    }
    // One session that shows its first frame and is closed again.
    qxtest::Screenshot runSession(const std::string& name) {
        EXPECT_TRUE(ui_.start(environment()));
        EXPECT_TRUE(ui_.waitForLog("first frame shown")) << ui_.log() << ui_.output();
        qxtest::Screenshot shot = ui_.screenshot(name);
        EXPECT_EQ(ui_.stop(), 0) << ui_.log();
        return shot;
    }

    onlinetest::LocalTrust trust_;
    webtest::LocalServer server_{
        trust_.certificate(),
        [](const httplib::Request&, httplib::Response& response) { response.status = 200; }};
    UiDriver ui_;
};

TEST_F(ReportsEndToEnd, WithConsentTheCrashAndTheWeeksCountsAreSentOnce) {
    ui_.writeSettings(std::string(qxtest::kQuietSettings) +
                      "crash_reports=true\nusage_stats=true\n");
    runSession("first");

    const std::vector<webtest::SeenRequest> crashes = reports("crash");
    const std::vector<webtest::SeenRequest> usage = reports("usage");
    ASSERT_EQ(crashes.size(), 1u);
    ASSERT_EQ(usage.size(), 1u);
    const std::string& crash = crashes[0].body;
    EXPECT_EQ(crashes[0].header("User-Agent"), "Quorvex-Reports");
    EXPECT_EQ(platform::jsonValue(crash, "source"), "quorvex-pellion");
    EXPECT_EQ(platform::jsonValue(crash, "build"), "198");
    EXPECT_EQ(platform::jsonValue(crash, "version"), "0.20.3");
    const std::string log = platform::jsonValue(crash, "log");
    EXPECT_NE(log.find("opened Game One.bin\nsaves in Game One.srm\nshaders in crt.glsl\n"),
              std::string::npos)
        << log;
    // No folder of this machine: neither the data folder nor the home folder, in any form.
    const std::string root = std::filesystem::path(ui_.app()).parent_path().string();
    for (const std::string& folder : {root, std::string("sdmc:/")}) {
        EXPECT_EQ(crash.find(folder), std::string::npos) << folder << "\n" << crash;
    }
    EXPECT_EQ(usage[0].body,
              "{\"build\":198,\"version\":\"0.20.3\",\"launches\":{\"retroarch\":3}}");

    // The markers say what went: the crash is reported, the counts are taken out.
    EXPECT_EQ(qxtest::readFile(cacheFile("crash-reported.txt")), std::to_string(runnerLogTime()));
    EXPECT_EQ(qxtest::readFile(cacheFile("usage.tsv")), "");
    EXPECT_TRUE(qxtest::pathExists(cacheFile("usage-sent.txt")));

    // The next start has nothing left to send.
    runSession("second");
    EXPECT_EQ(reports("crash").size(), 1u);
    EXPECT_EQ(reports("usage").size(), 1u);
}

TEST_F(ReportsEndToEnd, WithoutConsentNothingIsSentAndTheCrashIsHintedOnce) {
    ui_.writeSettings();
    const qxtest::Screenshot first = runSession("first");
    EXPECT_TRUE(qxtest::toastShown(first)) << first.path;
    EXPECT_EQ(qxtest::readFile(cacheFile("crash-reported.txt")), std::to_string(runnerLogTime()));

    const qxtest::Screenshot second = runSession("second");
    EXPECT_FALSE(qxtest::toastShown(second)) << second.path;
    EXPECT_TRUE(server_.seen().empty());
    // Counted all the same, for a week with consent.
    EXPECT_EQ(qxtest::readFile(cacheFile("usage.tsv")), "retroarch\t3\n");
}

}  // namespace
