// A library.tsv that exists but can't be read is told once in a run, and the plays of the run
// are saved at the end of the session once it reads again.
#include <gtest/gtest.h>

#include "tests/support/unreadable_file.h"
#include "tests/ui/game_library_fixture.h"
#include "ui/session/job_results.h"
#include "ui/session/library_read_failure.h"

namespace {

const char* const unreadable =
    "library.tsv couldn't be read: your plays are kept and saved once it can be";
const char* const key = "sdmc:/roms/snes/Game.sfc";

class LibraryReadFailureTest : public qxtest::GameLibraryTest {
protected:
    // The message a frame shows, then cleared for the next look.
    std::string frameMessage() {
        ::ui::takeLibraryReadFailure(ui);
        const std::string text = ui.toastText;
        ui.toastText.clear();
        return text;
    }
};

TEST_F(LibraryReadFailureTest, ToldOnceWhileItCantBeReadAndThePlaysSavedWhenItCan) {
    ui.library.entries[key].plays = 7;
    ASSERT_TRUE(ui.library.save());
    {
        qxtest::UnreadableFile held(libraryFile());
        ASSERT_TRUE(held.held());
        EXPECT_FALSE(ui.library.load());
        EXPECT_EQ(frameMessage(), unreadable);
        EXPECT_EQ(frameMessage(), "");
        ui.library.recordLaunch(key);
        // The next session of the run has been told already.
        library::Library next;
        next.unsaved = std::move(ui.library.unsaved);
        ui.library = std::move(next);
        ui.library.load();
        EXPECT_EQ(frameMessage(), "");
    }
    // It reads again by the end of the session, which saves the plays of the run.
    ::ui::retryFailedSaves(ui);
    EXPECT_EQ(frameMessage(), "");
    library::Library stored;
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.entries[key].plays, 8);

    // A later failure is told again.
    qxtest::UnreadableFile held(libraryFile());
    ui.library.load();
    EXPECT_EQ(frameMessage(), unreadable);
}

}  // namespace
