// Fix file names in the running launcher on a private X display, on either system (the test
// build: F5 "Fix file names"; its log carries the toasts' words), with DAT files under the names
// their makers give them: one for another system is named on screen as found and not used, with
// the file the check looked for; the system's own set is found by the name in its header.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/name_fixer_fixture.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

using qxtest::Screenshot;
using qxtest::UiDriver;

// Sanitized builds report blocks of a library unloaded before exit as leaks; see the other
// end-to-end tests.
const std::map<std::string, std::string> kChildEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

std::string datSet(const std::string& name, const std::string& roms) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile>\n<datafile>\n\t<header>\n\t\t<name>" +
           name + "</name>\n\t\t<date>20240101-000000</date>\n\t</header>\n" + roms +
           "</datafile>\n";
}

TEST(DatHeaderEndToEnd, ASetUnderItsMakersNameIsFoundByItsHeaderAndOneThatFitsNoneIsNamed) {
    UiDriver driver(qxtest::testBuild());
    driver.writeSystems("Game Boy Advance | sdmc:/roms/gba | /bin/true | gba | rom | #3050A0\n");
    driver.writeSettings();
    driver.writeAppFile("roms/gba/advance wars.gba", "wars bytes");
    driver.writeAppFile("config/quorvex/dats/Sony - PlayStation (20240101).dat",
                        datSet("Sony - PlayStation", qxtest::datRom("Game (USA).cue", "cue")));

    ASSERT_TRUE(driver.start(kChildEnvironment));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    driver.pressKey("F5");
    ASSERT_TRUE(driver.waitForLog(
        "test build: toast No DAT file matched: looked for gba.dat or a DAT named Game Boy "
        "Advance in its header; found Sony - PlayStation (20240101).dat"))
        << driver.log();
    const Screenshot told = qxtest::screenShowing(driver, "1-unused", qxtest::toastShown);
    EXPECT_TRUE(qxtest::toastShown(told)) << told.path;
    EXPECT_EQ(driver.log().find("No DAT files yet"), std::string::npos) << driver.log();

    // The set itself, as No-Intro names it: the preview proposes its name, and Rename all
    // gives it.
    driver.writeAppFile("config/quorvex/dats/Nintendo - Game Boy Advance (20240101).dat",
                        datSet("Nintendo - Game Boy Advance",
                               qxtest::datRom("Advance Wars (USA).gba", "wars bytes")));
    driver.pressKey("F5");
    const Screenshot preview =
        qxtest::screenShowing(driver, "2-preview", qxtest::renamePreviewShown);
    ASSERT_TRUE(qxtest::renamePreviewShown(preview)) << preview.path;
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("test build: toast Renamed 1 files. Undo is in Settings"))
        << driver.log();
    EXPECT_EQ(qxtest::readFile(driver.app() + "/roms/gba/Advance Wars (USA).gba"), "wars bytes");
    EXPECT_EQ(driver.stop(), 0);
}

}  // namespace
