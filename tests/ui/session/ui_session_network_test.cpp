// The network libraries around one UI session whose window can't be opened.
#include <gtest/gtest.h>

#include <cstdlib>

#include "online/net_session.h"
#include "tests/support/test_folders.h"
#include "ui/session/ui_session.h"

namespace {

class UiSessionNetwork : public qxtest::FoldersTest {};

TEST_F(UiSessionNetwork, ASessionWhoseWindowFailsStillEndsTheNetworkItStarted) {
    // SDL takes its video driver from this variable. No driver has this name, so the window can't
    // be opened and runUi returns 1.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    const int before = online::netStarts();
    EXPECT_EQ(ui::runUi(), 1);
    // Without this count, a session that never started the network would pass the next check too.
    EXPECT_EQ(online::netStarts(), before + 1);
    EXPECT_FALSE(online::netStarted());
    unsetenv("SDL_VIDEODRIVER");
}

TEST(NetSession, StartsOnceAndEndsOnlyWhatItStarted) {
    const int before = online::netStarts();
    // An end with nothing started must leave the state as it is.
    online::netShutdown();
    EXPECT_FALSE(online::netStarted());
    online::netInit();
    online::netInit();
    EXPECT_TRUE(online::netStarted());
    EXPECT_EQ(online::netStarts(), before + 1);
    online::netShutdown();
    online::netShutdown();
    EXPECT_FALSE(online::netStarted());
}

}  // namespace
