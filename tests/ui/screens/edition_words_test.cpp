// The words each edition speaks where the two differ: the Windows edition names the Recycle Bin
// and Windows builds, the Linux edition the Trash and Linux builds.
#include <gtest/gtest.h>

#include <string>

#include "library/rom_scan.h"
#include "platform/buttons.h"
#include "store/installed_cache.h"
#include "store/store_catalog.h"
#include "tests/support/test_folders.h"
#include "tests/ui/game_library_fixture.h"
#include "ui/overlays/game_options.h"
#include "ui/screens/store_parts.h"

namespace {

using namespace ui;

#ifdef _WIN32
const std::string kBin = "Recycle Bin";
const std::string kSystem = "Windows";
#else
const std::string kBin = "Trash";
const std::string kSystem = "Linux";
#endif

class EditionWords : public qxtest::GameLibraryTest {};

TEST_F(EditionWords, TheDeletePromptTheRemovalToastAndTheSourceLineNameThisEditionsWords) {
    rom("gba", "Alpha.gba");
    start({gbaSystem("GBA", "gba")});
    select(0, "Alpha");
    library::Game game;
    ui.gameOptionsOpen = true;
    ASSERT_TRUE(gameOptionsGame(ui, game));
    pressDeleteGame(ui, game, 1000);
    EXPECT_EQ(ui.toastText, "Press A again to move Alpha to the " + kBin + ". Saves are kept");

    // A core's file is deleted outright, and the message is the same as for any emulator.
    qxtest::writeFile(data() + "/config/quorvex/store-pc.ini",
                      "[mgba]\nname=mGBA core\nkind=libretro\nsource=mgba\n");
    ASSERT_TRUE(ui.store.load());
    ASSERT_EQ(ui.store.modules.size(), 1u);
    const store::StoreModule& core = ui.store.modules[0];
    qxtest::writeFile(data() + core.dest.substr(5), "core");
    store::clearInstalledCache();
    ui.screen = Screen::Store;
    ui.storeSelection = 0;
    FrameInput y;
    y.pressed = platform::kButtonY;
    storeInputAt(ui, y, 2000);
    storeInputAt(ui, y, 2500);
    EXPECT_EQ(ui.toastText, "mGBA core moved to the " + kBin);
    EXPECT_FALSE(qxtest::pathExists(data() + core.dest.substr(5)));

    EXPECT_EQ(storeSourceLine(core), "From libretro's official " + kSystem + " builds");
}

}  // namespace
