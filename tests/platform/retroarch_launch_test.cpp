// One launch with a real emulator: Debian's RetroArch with its mGBA core on a tiny GBA ROM.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/platform_names.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/tiny_roms.h"
#include "tests/support/xvfb_server.h"

namespace {

TEST(RetroArchLaunch, RunsTheGameAndReturnsWhenItExits) {
    const std::string retroarch = "/usr/bin/retroarch";
    const std::string core = std::string(platform::kDebianLibretroFolder) + "/mgba_libretro.so";
    if (access(retroarch.c_str(), X_OK) != 0 || access(core.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "RetroArch or its mGBA core is not installed";
    }
    qxtest::TempFolder root;
    const std::string app = root.path() + "/app", data = root.path() + "/data";
    qxtest::writeFile(app + "/quorvex", "");
    qxtest::writeFile(data + "/roms/gba/test.gba", qxtest::tinyGbaRom());
    // Null drivers: the run needs no screen, sound or pad, only the content loaded and run.
    qxtest::writeFile(data + "/retroarch.cfg",
                      "video_driver = \"null\"\naudio_driver = \"null\"\n"
                      "input_driver = \"null\"\nmenu_driver = \"null\"\n");
    qxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok());

    // RetroArch aborts without a D-Bus session, so the launcher runs inside one.
    const auto result =
        qxtest::runChild({"/usr/bin/dbus-run-session", "--", qxtest::testProgram("launch_runner"),
                          app, data, retroarch, "--config=sdmc:/retroarch.cfg", "--verbose",
                          "--max-frames=30", "-L", core, "sdmc:/roms/gba/test.gba"},
                         {{"DISPLAY", xvfb.display()},
                          {"HOME", root.path()},
                          {"XDG_CONFIG_HOME", root.path() + "/.config"}},
                         120);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("curtain:open"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Loading content file: \"" + data + "/roms/gba/test.gba\""),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Content ran for a total of"), std::string::npos) << result.output;
    const size_t ran = result.output.find("Unloading core");
    const size_t returned = result.output.find("launcher returned");
    ASSERT_NE(returned, std::string::npos) << result.output;
    EXPECT_LT(ran, returned) << "the launcher waited for the game to end";
}

}  // namespace
