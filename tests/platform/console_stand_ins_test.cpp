/*
 * Checks the answers the PC build gives where a console would have its own services: clock
 * profiles, the drop zone, start and stop calls, battery state and the system font. Features that
 * don't exist on PC must decline with a message and leave their state alone. The battery mappings
 * are tested as plain functions of their inputs, so no special hardware is needed. The font is
 * looked for in the data folder first and then at a fixed fallback, and what the first read found
 * serves the whole process.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/battery.h"
#include "platform/clock_profiles.h"
#include "platform/console_services.h"
#include "platform/drop_zone.h"
#include "platform/platform_names.h"
#include "platform/system_font.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

using namespace platform;

TEST(ClockProfiles, KeysAndLabelsBothWays) {
    // Numbers outside the known range, here 5 and -1, get the label and the empty key of the
    // default profile.
    const struct {
        ClockProfile profile;
        const char* label;
        const char* key;
    } rows[] = {{0, "Default", ""},    {1, "Stock", "stock"}, {2, "Eco", "eco"},
                {3, "Boost", "boost"}, {4, "Max", "max"},     {5, "Default", ""},
                {-1, "Default", ""}};
    for (const auto& row : rows) {
        EXPECT_EQ(clockProfileLabel(row.profile), row.label) << row.profile;
        EXPECT_EQ(clockProfileKey(row.profile), row.key) << row.profile;
    }
    EXPECT_EQ(parseClockProfile("stock"), 1);
    EXPECT_EQ(parseClockProfile("max"), 4);
    // Keys must match exactly, without trimming or change of case. Whatever isn't known becomes
    // profile 0, so a caller can't tell a bad key from the default.
    for (const char* key : {"Stock", "STOCK", " stock", "boost ", "", "turbo"}) {
        EXPECT_EQ(parseClockProfile(key), 0) << '"' << key << '"';
    }
}

TEST(ClockProfiles, OnlyDefaultAndApplyingDeclines) {
    EXPECT_EQ(availableClockProfiles(), std::vector<ClockProfile>{0});
    // Both calls return a reference to the same list, not a new one each time.
    EXPECT_EQ(&availableClockProfiles(), &availableClockProfiles());
    std::string error;
    EXPECT_FALSE(applyClockProfile(3, error));
    EXPECT_EQ(error, "not on PC");
    restoreClocks();
}

TEST(DropZone, StartRefusesAndNothingChanges) {
    DropZone zone;
    std::string error;
    EXPECT_FALSE(zone.start({{"gba", "Game Boy Advance", "sdmc:/roms/gba"}}, error));
    EXPECT_EQ(error, "The Wi-Fi drop zone is a Switch feature");
    // Stopping a zone that never started has to be harmless.
    zone.stop();
    EXPECT_FALSE(zone.running);
    EXPECT_FALSE(zone.received.load());
    // No thread was made, so none is left to join when the zone goes out of scope.
    EXPECT_FALSE(zone.worker.joinable());
    EXPECT_EQ(zone.listenSocket, -1);
    EXPECT_EQ(zone.bytesTotal, 0);
    EXPECT_EQ(zone.bytesReceived, 0);
    EXPECT_EQ(zone.fileCount, 0);
    EXPECT_TRUE(zone.files.empty());
    EXPECT_TRUE(zone.address.empty() && zone.pin.empty() && zone.currentName.empty());
}

TEST(ConsoleServices, FixedAnswers) {
    EXPECT_EQ(operationMode(), 1);
    EXPECT_EQ(initExtraServices(0), 0);
    EXPECT_EQ(initConsoleServices(), 0);
    exitConsoleServices();
    exitExtraServices();
    EXPECT_EQ(socketsStart(), 0);
    EXPECT_EQ(socketsStop(), 0);
}

// Only a battery SDL knows of is shown; a machine without one reports 100 percent and charging.
TEST(Battery, PowerReadingMapping) {
    // SDL gives -1 when it can't tell the percentage. On battery that becomes 100, still present
    // and not charging. A reading of 120 is cut to 100, while 0 is a real value and stays 0.
    const struct {
        SDL_PowerState state;
        int percent;
        int expectedPercent;
        int expectedCharging;
        int expectedPresent;
    } rows[] = {
        {SDL_POWERSTATE_UNKNOWN, -1, 100, 1, 0},    {SDL_POWERSTATE_ON_BATTERY, 57, 57, 0, 1},
        {SDL_POWERSTATE_ON_BATTERY, -1, 100, 0, 1}, {SDL_POWERSTATE_CHARGING, 120, 100, 1, 1},
        {SDL_POWERSTATE_NO_BATTERY, -1, 100, 1, 0}, {SDL_POWERSTATE_CHARGED, 100, 100, 1, 1},
        {SDL_POWERSTATE_CHARGING, 0, 0, 1, 1},
    };
    for (const auto& row : rows) {
        const BatteryReading reading = batteryReadingFrom(row.state, row.percent);
        EXPECT_EQ(reading.percent, row.expectedPercent) << row.state << " " << row.percent;
        EXPECT_EQ(reading.charging, row.expectedCharging) << row.state << " " << row.percent;
        EXPECT_EQ(reading.present, row.expectedPresent) << row.state << " " << row.percent;
    }
}

// Windows' battery flag 128 says there is no system battery, 255 that nothing is known.
TEST(Battery, PowerStatusMapping) {
    // A failed read ignores the other values, so its 40 percent becomes 100. A percentage of 255
    // means unknown and also gives 100, yet with flag 1 the battery still counts as present. 180
    // is cut to 100.
    const struct {
        bool read;
        unsigned char acLine;
        unsigned char percent;
        unsigned char flag;
        int expectedPercent;
        int expectedCharging;
        int expectedPresent;
    } rows[] = {
        {false, 0, 40, 1, 100, 1, 0}, {true, 0, 57, 0, 57, 0, 1},
        {true, 1, 57, 8, 57, 1, 1},   {true, 255, 255, 255, 100, 1, 0},
        {true, 0, 255, 1, 100, 0, 1}, {true, 1, 180, 1, 100, 1, 1},
        {true, 0, 0, 4, 0, 0, 1},     {true, 1, 255, 128, 100, 1, 0},
    };
    for (const auto& row : rows) {
        const BatteryReading reading =
            batteryReadingFromPowerStatus(row.read, row.acLine, row.percent, row.flag);
        // The casts make the message show numbers; an unsigned char would be printed as a
        // character.
        EXPECT_EQ(reading.percent, row.expectedPercent)
            << int(row.acLine) << " " << int(row.percent) << " " << int(row.flag);
        EXPECT_EQ(reading.charging, row.expectedCharging)
            << int(row.acLine) << " " << int(row.percent) << " " << int(row.flag);
        EXPECT_EQ(reading.present, row.expectedPresent)
            << int(row.acLine) << " " << int(row.percent) << " " << int(row.flag);
    }
}

TEST(Battery, TheMachineAnswersWithinRange) {
    // No valid answer is -5, so an output that was left unwritten fails the range checks below.
    int percent = -5;
    int charging = -5;
    int present = -5;
    EXPECT_EQ(batteryPercent(percent), 0);
    EXPECT_EQ(isCharging(charging), 0);
    EXPECT_EQ(hasBattery(present), 0);
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
    EXPECT_TRUE(charging == 0 || charging == 1);
    EXPECT_TRUE(present == 0 || present == 1);
}

class SystemFontTest : public qxtest::FoldersTest {
protected:
    // The real path behind the first candidate, whose sdmc:/ prefix is mapped to the data folder.
    std::string dataFont() const {
        return data() + "/config/quorvex/fonts/SpaceGrotesk-Regular.ttf";
    }
};

TEST_F(SystemFontTest, DataFolderFontFirstThenDejaVuSans) {
    EXPECT_EQ(systemFontCandidates(),
              (std::vector<std::string>{"sdmc:/config/quorvex/fonts/SpaceGrotesk-Regular.ttf",
                                        kSystemFontFallback}));
    const std::string dejaVu = qxtest::readFile(kSystemFontFallback);
    ASSERT_FALSE(dejaVu.empty()) << "fonts-dejavu-core is needed";

    std::vector<uint8_t> bytes;
    // The data folder has no font yet, so the missing first candidate is passed over and the
    // fallback is read.
    ASSERT_TRUE(readFontFile(systemFontCandidates(), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), dejaVu);

    qxtest::writeFile(dataFont(), "own font bytes");
    ASSERT_TRUE(readFontFile(systemFontCandidates(), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "own font bytes");

    // The vector still holds the font of the last read, so finding it empty shows that a failure
    // clears it.
    EXPECT_FALSE(readFontFile({"sdmc:/missing.ttf", data() + "/missing.ttf"}, bytes));
    EXPECT_TRUE(bytes.empty());
    // An empty file is no font; it must not be handed out as one.
    qxtest::writeFile(data() + "/empty.ttf", "");
    // Unlike a missing file, an empty one ends the search: the result is false although the
    // readable fallback comes next.
    EXPECT_FALSE(readFontFile({data() + "/empty.ttf", kSystemFontFallback}, bytes));
}

TEST_F(SystemFontTest, OtherTypesAreRefused) {
    FontData font;
    // An unusual size set beforehand shows that a refused call leaves the caller's struct
    // untouched.
    font.size = 7;
    EXPECT_EQ(systemFont(font, 5), 1);
    EXPECT_EQ(font.size, 7u);
    EXPECT_EQ(font.data, nullptr);
}

TEST_F(SystemFontTest, TheFirstReadServesTheWholeProcess) {
    qxtest::writeFile(dataFont(), std::string(1234, 'f'));
    // This needs a process of its own, because an earlier test in this one could already have
    // caused the read that is kept.
    const auto result =
        qxtest::runChild({qxtest::testProgram("system_font_probe"), app(), data(), dataFont()});
    ASSERT_TRUE(result.exited) << result.output;
    // The size 1234 is the length of the file written above, and it appears for both reads.
    EXPECT_EQ(qxtest::unixLineEnds(result.output), "0 1234 0 1234 1\n");
    // This test doesn't delete the font, so the child did.
    EXPECT_FALSE(qxtest::pathExists(dataFont()));
}

}  // namespace
