// ./run.sh, the start from the source tree, in a copy whose install and build steps only leave a
// mark that they ran.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

namespace fs = std::filesystem;

class RunScript : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(std::string(QX_SOURCE_DIR) + "/run.sh", root_.path() + "/run.sh");
        for (const char* step : {"install.sh", "build.sh", "windows/build.sh"}) {
            qxtest::writeFile(root_.path() + "/setup/" + step,
                              "#!/bin/sh\necho ran >> \"" + marks() + "\"\n");
            fs::permissions(root_.path() + "/setup/" + step, fs::perms::owner_all);
        }
    }

    qxtest::ChildResult run(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment) {
        std::vector<std::string> argv = {"/bin/bash", root_.path() + "/run.sh"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return qxtest::runChild(argv, environment, 60);
    }
    std::string marks() const { return root_.path() + "/steps-ran"; }

    qxtest::TempFolder root_;
};

const std::map<std::string, std::string> kNoDisplay = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};

// Without a display it says so and ends before it installs or builds anything.
TEST_F(RunScript, WithoutADisplayItSaysSoBeforeBuilding) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--windows"}}) {
        SCOPED_TRACE(arguments.empty() ? "Linux" : "Windows");
        fs::remove(marks());
        const qxtest::ChildResult result = run(arguments, kNoDisplay);
        EXPECT_TRUE(result.exited && result.exitCode == 1) << result.output;
        EXPECT_EQ(result.output, "Can't open a window: no display (DISPLAY is empty)\n");
        EXPECT_FALSE(qxtest::pathExists(marks()));
    }
}

// A Wayland session is a display for the Linux edition, and so is a video driver the user names.
TEST_F(RunScript, AWaylandSessionOrAChosenVideoDriverGoesOnToBuild) {
    for (const auto& [name, value] :
         {std::pair{"WAYLAND_DISPLAY", "wayland-0"}, std::pair{"SDL_VIDEODRIVER", "kmsdrm"}}) {
        SCOPED_TRACE(name);
        std::map<std::string, std::string> environment = kNoDisplay;
        environment[name] = value;
        run({}, environment);
        EXPECT_TRUE(qxtest::pathExists(marks()));
        fs::remove(marks());
    }
}

}  // namespace
