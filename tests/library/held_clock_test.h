#pragma once
// The test's folders, with the game library's Unix clock held at clock_ (kHeldClockStart at the
// start) and moved by the test alone.
#include <cstdint>
#include <vector>

#include "library/system.h"
#include "library/unix_time.h"
#include "tests/support/test_folders.h"

namespace qxtest {

inline constexpr int32_t kHeldClockStart = 1700000000;

class HeldClockTest : public FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        clock_ = kHeldClockStart;
        library::setUnixClockForTest([this] { return clock_; });
    }
    void TearDown() override {
        library::setUnixClockForTest({});
        FoldersTest::TearDown();
    }
    int32_t clock_ = kHeldClockStart;
    // The systems whose games the bookings' keys name: sdmc:/roms/gba.
    std::vector<library::System> systems_ = [] {
        std::vector<library::System> systems(1);
        systems[0].romFolder = "sdmc:/roms/gba";
        return systems;
    }();
};

}  // namespace qxtest
