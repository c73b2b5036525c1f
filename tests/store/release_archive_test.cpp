// The release archive that the build makes installs through the update installer: the program
// and its shipped data land in the app folder byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "store/update_installer.h"
#include "tests/support/test_folders.h"

namespace {

TEST(ReleaseArchive, TheUpdateInstallerInstallsThisBuild) {
    ASSERT_TRUE(std::filesystem::exists(QX_RELEASE_ARCHIVE)) << QX_RELEASE_ARCHIVE;
    qxtest::TempFolder root;
    const std::string app = root.path() + "/app";
    std::filesystem::create_directories(app);
    qxtest::writeFile(app + "/" + platform::kProgramFileName, "the old program");
    platform::platformSetFoldersForTest(app, root.path() + "/data");
    std::string error;
    std::atomic<float> progress{0.0f};
    const bool installed = store::installProgramFiles(QX_RELEASE_ARCHIVE, error, progress);
    platform::platformSetFoldersForTest("", "");
    ASSERT_TRUE(installed) << error;
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(qxtest::readFile(app + "/" + platform::kProgramFileName),
              qxtest::readFile(QX_QUORVEX_BINARY));
    EXPECT_EQ(qxtest::readFile(app + "/data/config/quorvex/systems.ini"),
              qxtest::readFile(std::string(QX_SHIPPED_DATA_DIR) + "/config/quorvex/systems.ini"));
}

}  // namespace
