// Saves of the settings and the play records that fail for a cause other than a full disk: the
// message names the cause, once for a run of failures, and the save is tried again at the next
// change and at the end of the session.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "library/play_records.h"
#include "tests/ui/game_library_fixture.h"

namespace {

class SaveFailureCausesTest : public qxtest::GameLibraryTest {
protected:
};

TEST_F(SaveFailureCausesTest, AFolderInTheFilesPlaceIsToldByItsCauseAndTriedAgain) {
    struct Case {
        const char* file;
        std::function<void(::ui::App&)> change;
        std::function<int(const ::ui::App&)> error;
    };
    const Case cases[] = {
        {"settings.ini", [](::ui::App& app) { app.saveSettings(); },
         [](const ::ui::App& app) { return app.settingsSaveError; }},
        {"library.tsv",
         [](::ui::App& app) {
             app.library.entries["sdmc:/roms/snes/Game.sfc"].plays += 1;
             app.library.save();
         },
         [](const ::ui::App& app) { return app.library.saveError; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = data() + "/config/quorvex/" + c.file;
        qxtest::writeFile(file + "/in the way", "");
        c.change(ui);
        EXPECT_NE(c.error(ui), 0);
        EXPECT_EQ(saveFailureMessage(),
                  std::string("Your changes can't be saved: ") + c.file + " is a folder");
        // The next change fails too: the same run, no second message.
        c.change(ui);
        EXPECT_EQ(saveFailureMessage(), "");
        EXPECT_TRUE(qxtest::pathExists(file + "/in the way"));

        // The folder gone, the end of the session saves what waited, which ends the run.
        std::filesystem::remove_all(file);
        ::ui::retryFailedSaves(ui);
        EXPECT_EQ(c.error(ui), 0);
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_EQ(saveFailureMessage(), "");
        EXPECT_TRUE(ui.saveFailureShown.empty());
    }
}

}  // namespace
