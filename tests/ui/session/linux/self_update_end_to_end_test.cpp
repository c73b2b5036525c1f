// The self-update of the real program: a local update site offers a newer build, signed with a
// key made for the test and set as the program's update key.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/support/update_feed.h"
#include "tests/ui/online_end_to_end.h"

namespace {

using onlinetest::waitFor;
using qxtest::UiDriver;
using updatetest::FeedFields;

const std::string kSystems = "Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n";
const std::string kArchivePath = "/download/quorvex-halvorn-199.zip";

// The restart screen: the sparkle at (640, 240) on the plain background, and text at y 400.
bool showsRestartScreen(const qxtest::Screenshot& shot) {
    if (!qxtest::near(shot.at(640, 240), qxtest::kBuiltInAccent, 20)) return false;
    if (!qxtest::near(shot.at(560, 240), qxtest::kBuiltInTop, 12)) return false;
    for (int x = 560; x < 720; ++x) {
        for (int y = 400; y < 430; ++y) {
            if (!qxtest::near(shot.at(x, y), qxtest::kBuiltInTop, 40)) return true;
        }
    }
    return false;
}

// The newer build as a release zip: the program under the archive's top folder, runnable.
std::string newerBuildArchive(const std::string& folder) {
    const std::string path = folder + "/quorvex-halvorn-199.zip";
    const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    info = zipfile.ZipInfo("Quorvex-Halvorn/quorvex", date_time=(2024, 1, 1, 0, 0, 0))
    info.create_system = 3
    info.external_attr = 0o100755 << 16
    archive.writestr(info, open(sys.argv[2], "rb").read())
)";
    const qxtest::ChildResult made = qxtest::runChild(
        {"/usr/bin/python3", "-c", script, path, qxtest::testProgram("quorvex_newer_build")});
    EXPECT_TRUE(made.exited && made.exitCode == 0) << made.output;
    return qxtest::readFile(path);
}

// A child of this process (which adopts orphans for the test) that runs the program file.
pid_t adoptedProgram(const std::string& program) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    pid_t found = -1;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string stat = qxtest::readFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t end = stat.rfind(')');
        if (end == std::string::npos || std::atoi(stat.c_str() + end + 4) != getpid()) continue;
        std::error_code error;
        if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) ==
            program) {
            found = pid;
        }
    }
    closedir(proc);
    return found;
}

class SelfUpdateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ui_.writeSystems(kSystems);
        ui_.writeSettings(std::string(qxtest::kQuietSettings) + "auto_update=true\n");
        trust_.trustIn(ui_);
    }
    void TearDown() override {
        if (restarted_ <= 0) restarted_ = adoptedProgram(program());
        if (restarted_ > 0) {
            kill(restarted_, SIGKILL);
            waitpid(restarted_, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    void serve(const std::string& feed, const std::string& archive) {
        std::lock_guard<std::mutex> lock(mutex_);
        feed_ = feed;
        archive_ = archive;
    }
    // The feed for the newer build, signed by `signer` over the archive's digest.
    FeedFields feedFor(const std::string& archive, const updatetest::Signer& signer) const {
        FeedFields fields;
        fields.build = "199";
        fields.version = "0.20.4";
        fields.zip = kArchivePath;
        fields.sha256 = updatetest::sha256Hex(archive);
        fields.sig =
            signer.sign(updatetest::signedLines(199, fields.version, fields.zip, fields.sha256));
        return fields;
    }
    int requests(const std::string& path) {
        int count = 0;
        for (const webtest::SeenRequest& seen : server_.seen()) count += seen.target == path;
        return count;
    }
    bool start() {
        return ui_.start(
            {{"QUORVEX_SITE", server_.base()}, {"QUORVEX_UPDATE_KEY", signer_.publicHex()}});
    }
    std::string program() const { return ui_.app() + "/quorvex"; }

    onlinetest::LocalTrust trust_;
    updatetest::Signer signer_;
    std::mutex mutex_;
    std::string feed_;
    std::string archive_;
    webtest::LocalServer server_{
        trust_.certificate(), [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (request.path == "/download/latest-pc.json") {
                response.set_content(feed_, "application/json");
            } else if (request.path == kArchivePath) {
                response.set_content(archive_, "application/zip");
            } else {
                response.status = 404;
            }
        }};
    UiDriver ui_;
    pid_t restarted_ = -1;
};

TEST_F(SelfUpdateEndToEnd, ANewerSignedBuildIsInstalledAndTheProgramComesBackAsIt) {
    const std::string archive = newerBuildArchive(ui_.outputFolder());
    serve(updatetest::feedJson(feedFor(archive, signer_)), archive);
    // The restarted program is a child of the old one, which ends: this process adopts it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_TRUE(start());

    // The download and the install run at start-up; then the restart screen, and the program
    // ends its session to start again as the new build.
    EXPECT_TRUE(waitFor([&] { return showsRestartScreen(ui_.screenshot("restart")); }, 300))
        << ui_.log();
    EXPECT_EQ(ui_.waitForExit(), 0);
    EXPECT_EQ(qxtest::readFile(program()),
              qxtest::readFile(qxtest::testProgram("quorvex_newer_build")));
    EXPECT_TRUE(waitFor(
        [&] {
            return ui_.log().find("Quorvex Halvorn 0.20.4 (build 199)") != std::string::npos &&
                   ui_.log().find("main loop starting") != std::string::npos;
        },
        300))
        << ui_.log();
    const std::string previous = qxtest::readFile(ui_.configFolder() + "/logs/halvorn-prev.log");
    EXPECT_NE(previous.find("Quorvex Halvorn 0.20.3 (build 198)"), std::string::npos) << previous;
    EXPECT_NE(previous.find("restarting after the update"), std::string::npos) << previous;

    restarted_ = adoptedProgram(program());
    ASSERT_GT(restarted_, 0);
    ui_.pressKey("ctrl+q");
    int status = -1;
    ASSERT_EQ(waitpid(restarted_, &status, 0), restarted_);
    restarted_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ui_.log();
    // The new build found itself up to date; the old program file went with its start.
    EXPECT_EQ(requests("/download/latest-pc.json"), 2);
    EXPECT_EQ(requests(kArchivePath), 1);
    EXPECT_FALSE(qxtest::pathExists(program() + ".qxold"));
    EXPECT_FALSE(qxtest::pathExists(ui_.configFolder() + "/update/quorvex-halvorn.zip"));
}

// A feed signed by another key is never followed; an archive whose digest differs from the
// signed one is never installed. Either way the program stays as it was, and says so.
TEST_F(SelfUpdateEndToEnd, AFeedOrAnArchiveThatFailsItsCheckInstallsNothing) {
    const std::string archive = "a zip that is not the signed one";
    const updatetest::Signer stranger;
    struct Case {
        const char* what;
        std::string feed;
        int downloads;
    };
    const Case cases[] = {
        {"signed by another key", updatetest::feedJson(feedFor(archive, stranger)), 0},
        {"another archive", updatetest::feedJson(feedFor("the signed zip", signer_)), 1},
    };
    const std::string before = qxtest::readFile(program());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.feed, archive);
        const int downloads = requests(kArchivePath);
        ASSERT_TRUE(start());
        ASSERT_TRUE(ui_.waitForLog("first frame shown")) << ui_.log() << ui_.output();
        EXPECT_TRUE(waitFor([&] { return qxtest::toastShown(ui_.screenshot("refused")); }, 300));
        EXPECT_EQ(ui_.stop(), 0) << ui_.log();
        EXPECT_EQ(requests(kArchivePath) - downloads, c.downloads);
        EXPECT_EQ(qxtest::readFile(program()), before);
        EXPECT_EQ(ui_.log().find("restarting after the update"), std::string::npos);
        EXPECT_FALSE(qxtest::pathExists(ui_.configFolder() + "/update/quorvex-halvorn.zip"));
    }
}

}  // namespace
