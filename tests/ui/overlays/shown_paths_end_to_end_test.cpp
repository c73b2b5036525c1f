// End to end: the settings' help names the themes folder and the DAT folder by their place on
// this machine, in its own form, on the real program's screen. The help box must show exactly
// what the program's own text box draws for that wording, in the fonts that the program copied
// into its data folder.
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/path_mapping.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/settings_steps.h"
#include "tests/ui/software_screen.h"
#include "ui/drawing/colours.h"
#include "ui/media/theme.h"
#include "ui/session/app.h"

namespace {

using qxtest::Screenshot;
using qxtest::UiDriver;

// The settings' help box, on the panel's flat colour.
constexpr int kHelpX = 400, kHelpY = 510, kHelpWidth = 780, kHelpHeight = 116;

// A path in this system's own form.
std::string native(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// How far a pixel lies from the panel's colour: 0 off the text, more the more of a glyph covers
// it.
int shade(qxtest::Rgb c) {
    const qxtest::Rgb panel = qxtest::kBuiltInPanel;
    return std::abs(c.r - panel.r) + std::abs(c.g - panel.g) + std::abs(c.b - panel.b);
}

// A pixel that a glyph covers in one and leaves bare in the other; those it covers only at its
// edge may round either way in two renderers.
bool unlike(int a, int b) {
    return (a > 90 && b < 30) || (a < 30 && b > 90);
}

// The shades of the help box, as the program's text box draws `text` there in the built-in
// theme, with the fonts of the program's data folder.
std::vector<int> drawnShades(const std::string& dataFolder, const std::string& text) {
    std::vector<int> shades;
    platform::platformSetFoldersForTest(dataFolder, dataFolder);
    if (TTF_Init() != 0) return shades;
    {
        qxtest::SoftwareScreen screen;
        ui::App app;
        app.renderer = screen.renderer();
        if (app.applyTheme(ui::builtInTheme())) {
            const qxtest::Rgb panel = qxtest::kBuiltInPanel;
            SDL_SetRenderDrawColor(screen.renderer(), panel.r, panel.g, panel.b, 255);
            SDL_RenderClear(screen.renderer());
            app.drawTextBox(0, text, kHelpX, kHelpY, kHelpWidth, kHelpHeight, app.theme.textDim);
            for (int y = kHelpY; y < kHelpY + kHelpHeight; ++y) {
                for (int x = kHelpX; x < kHelpX + kHelpWidth; ++x) {
                    const uint32_t c = screen.at(x, y);
                    shades.push_back(
                        shade({ui::colourRed(c), ui::colourGreen(c), ui::colourBlue(c)}));
                }
            }
        }
        app.clearTextCaches();
        app.closeFonts();
    }
    TTF_Quit();
    return shades;
}

// How many pixels of the help box on the screen are unlike `expected`; the whole box when the
// screenshot is missing.
int difference(const Screenshot& shot, const std::vector<int>& expected) {
    if (!shot.ok() || expected.empty()) return kHelpWidth * kHelpHeight;
    int differ = 0;
    size_t at = 0;
    for (int y = kHelpY; y < kHelpY + kHelpHeight; ++y) {
        for (int x = kHelpX; x < kHelpX + kHelpWidth; ++x) {
            differ += unlike(shade(shot.at(x, y)), expected[at++]);
        }
    }
    return differ;
}

// Waits for the help box to show the text; the screenshot, which failed the test when it
// doesn't.
Screenshot helpShowing(UiDriver& driver, const std::string& name, const std::string& text) {
    const std::vector<int> expected = drawnShades(driver.app(), text);
    EXPECT_FALSE(expected.empty()) << "the program's fonts couldn't be opened here";
    const auto shows = [&](const Screenshot& s) { return difference(s, expected) == 0; };
    const Screenshot shot = qxtest::screenShowing(driver, name, shows, 60);
    EXPECT_TRUE(shows(shot)) << shot.path << ": " << difference(shot, expected)
                             << " pixels differ from \"" << text << "\"";
    return shot;
}

TEST(ShownPathsEndToEnd, TheSettingsNameTheThemesAndTheDatFolderByTheirPlaceOnThisMachine) {
    UiDriver driver(qxtest::testBuild());
    qxtest::writeThreeSystems(driver);
    driver.writeSettings();
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    const std::string config = native(driver.app() + "/config/quorvex/");

    // The settings open on the theme, whose help names the themes folder.
    driver.pressKey("Tab");
    helpShowing(driver, "1-theme",
                "Colors, background and sounds. Add your own themes in " + config +
                    "themes. This one is by The Quorvex team.");

    // The Library page's third row, Fix file names, names the DAT folder.
    for (int i = 0; i < 3; ++i) driver.pressKey("e");
    ASSERT_TRUE(qxtest::selectSettingsRow(driver, "Fix file names")) << driver.log();
    helpShowing(driver, "2-fix-file-names",
                "Renames games to their proper names using DAT files in " + config + "dats.");
    EXPECT_EQ(driver.stop(), 0);
}

}  // namespace
