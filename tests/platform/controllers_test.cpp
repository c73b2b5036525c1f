/*
 * Checks controller handling with SDL's virtual joysticks, so no real device is needed. A pad that
 * is attached or detached only queues events; pumpEvents() works through them and opens or closes
 * entries of controllerSlots, and readButtons() then merges the open pads into one mask. The tests
 * follow that order: attach, pump, look at the slots, then set inputs and let SDL update before
 * reading. The log serves as evidence of which pads were opened and which controller list was
 * loaded.
 */
#include "platform/controllers.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "platform/buttons.h"
#include "platform/events.h"
#include "tests/platform/main_window_fixture.h"

namespace {

using platform::controllerSlots;

class ControllersTest : public qxtest::MainWindowTest {
protected:
    // Six axes and fifteen buttons cover SDL's controller axes and its buttons up to the
    // directional pad, so the tests can use the SDL_CONTROLLER constants as raw indexes. The
    // result is a device index, negative on failure.
    static int attachPad() {
        return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    }

    static int openCount() {
        int count = 0;
        for (SDL_GameController* slot : controllerSlots) count += slot != nullptr;
        return count;
    }

    // The slot must be filled. An instance id belongs to one connection, whereas a device index
    // shifts when another device goes.
    static SDL_JoystickID instanceIn(int slot) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controllerSlots[slot]));
    }

    static void detachInstance(SDL_JoystickID instance) {
        // SDL detaches by device index, so the index is looked up just before use, and the loop
        // ends at once because the remaining indexes may have moved.
        for (int device = 0; device < SDL_NumJoysticks(); ++device) {
            if (SDL_JoystickGetDeviceInstanceID(device) == instance) {
                SDL_JoystickDetachVirtual(device);
                return;
            }
        }
        // FAIL() returns from the function, which is why this helper has to be void.
        FAIL() << "no device for instance " << instance;
    }
};

TEST_F(ControllersTest, HotPlugFillsEightSlotsIgnoresANinthAndDuplicates) {
    platform::initControllers(0, 0);
    for (int i = 0; i < 9; ++i) ASSERT_GE(attachPad(), 0) << SDL_GetError();
    ASSERT_TRUE(platform::pumpEvents());
    EXPECT_EQ(openCount(), 8);
    std::set<SDL_JoystickID> instances;
    for (int slot = 0; slot < 8; ++slot) instances.insert(instanceIn(slot));
    // Eight different ids mean that no pad sits in two slots.
    EXPECT_EQ(instances.size(), 8u);

    // SDL repeats an added event for a device that is open already: no second slot.
    SDL_Joystick* held = SDL_GameControllerGetJoystick(controllerSlots[3]);
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
        if (SDL_JoystickGetDeviceInstanceID(device) == SDL_JoystickInstanceID(held)) {
            SDL_Event again{};
            again.type = SDL_CONTROLLERDEVICEADDED;
            again.cdevice.which = device;
            SDL_PushEvent(&again);
        }
    }
    // Free one slot first, so that a duplicate would have somewhere to go.
    const SDL_JoystickID gone = instanceIn(5);
    detachInstance(gone);
    ASSERT_TRUE(platform::pumpEvents());
    EXPECT_EQ(controllerSlots[5], nullptr);
    // The ninth pad is still attached but doesn't move into the freed slot.
    EXPECT_EQ(openCount(), 7);

    // A controller connected later takes the lowest free slot.
    ASSERT_GE(attachPad(), 0);
    ASSERT_TRUE(platform::pumpEvents());
    ASSERT_NE(controllerSlots[5], nullptr);
    // The slot holds the new connection and not a stale entry of the one that went.
    EXPECT_NE(instanceIn(5), gone);
    EXPECT_EQ(openCount(), 8);

    const std::string log = logText();
    size_t names = 0;
    for (size_t at = log.find("controller: "); at != std::string::npos;
         at = log.find("controller: ", at + 1)) {
        ++names;
    }
    // Eight names from the first round and one from the pad that later took slot 5. The ignored
    // ninth pad adds none.
    EXPECT_EQ(names, 9u) << log;

    // Forgetting the session window also closes the open controllers.
    platform::forgetSessionWindow();
    EXPECT_EQ(openCount(), 0);
}

TEST_F(ControllersTest, PadsAddToTheButtonMask) {
    // The dummy driver's window never has the keyboard focus, and SDL drops pad presses of an
    // unfocused program.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_GE(attachPad(), 0);
    ASSERT_GE(attachPad(), 0);
    ASSERT_TRUE(platform::pumpEvents());
    ASSERT_EQ(openCount(), 2);
    SDL_Joystick* first = SDL_GameControllerGetJoystick(controllerSlots[0]);
    SDL_Joystick* second = SDL_GameControllerGetJoystick(controllerSlots[1]);
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // Virtual inputs reach the joystick's state only when SDL updates, so without this call the
    // read would still see the old values.
    SDL_PumpEvents();
    platform::ButtonState state;
    platform::buttonStateInit(state);
    platform::readButtons(state);
    // The first pad gives 0x2 for B and 0x10000 for the stick pushed left, the second 0x400 for
    // Start and 0x200 for the right trigger: 0x10602 in all.
    EXPECT_EQ(state.held, 0x2u | 0x10000u | 0x400u | 0x200u);

    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_B, 0);
    SDL_PumpEvents();
    platform::readButtons(state);
    EXPECT_EQ(state.previous, 0x2u | 0x10000u | 0x400u | 0x200u);
    // Only B was released, so 0x2 goes and the rest stays.
    EXPECT_EQ(state.held, 0x10000u | 0x400u | 0x200u);
}

TEST_F(ControllersTest, APadButtonUpAgainBeforeTheFrameReadsTheButtonsCounts) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_GE(attachPad(), 0);
    ASSERT_TRUE(platform::pumpEvents());
    ASSERT_EQ(openCount(), 1);
    SDL_Joystick* pad = SDL_GameControllerGetJoystick(controllerSlots[0]);
    platform::ButtonState state;
    platform::buttonStateInit(state);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    // Pumping between press and release makes SDL see both changes. Set back before any update,
    // the button would never have appeared pressed.
    SDL_PumpEvents();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_PumpEvents();
    ASSERT_TRUE(platform::pumpEvents());
    // The pad already reads as up here, so the press can only come from the queued events. It
    // counts for this one read and is gone at the next.
    platform::readButtons(state);
    EXPECT_EQ(state.held, platform::kButtonA);
    platform::readButtons(state);
    EXPECT_EQ(state.held, 0u);
}

TEST_F(ControllersTest, TheFirstControllerListWithAMappingCounts) {
    // Mappings with GUIDs of their own: a GUID SDL knows already only updates, and counts 0.
    const auto lines = [](int first, int count) {
        std::string text;
        // The number becomes part of the GUID: 0x100 with three lines gives 0100 to 0102, and
        // 0x200 with two gives 0200 and 0201. The ranges mustn't overlap, since SDL keeps the
        // mappings of the first call.
        for (int i = first; i < first + count; ++i) {
            char line[160];
            snprintf(line, sizeof line,
                     "03000000%04x0000bbbb000000000000,Test Pad %d,a:b0,b:b1,platform:Linux,\n", i,
                     i);
            text += line;
        }
        return text;
    };
    const std::string working = root() + "/working";
    qxtest::writeFile(working + "/gamecontrollerdb.txt", lines(0x100, 3));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working folder belongs to the whole process, so the test has to put the old one back at
    // its end.
    ASSERT_EQ(chdir(working.c_str()), 0);

    // Only another platform's lines in the data folder: the working folder's list is used.
    qxtest::writeFile(data() + "/config/quorvex/gamecontrollerdb.txt",
                      "03000000cccc0000dddd000000000000,Other,a:b0,platform:Windows,\n");
    platform::initControllers(0, 0);
    EXPECT_NE(logText().find("controller list: 3 controllers"), std::string::npos) << logText();

    qxtest::writeFile(data() + "/config/quorvex/gamecontrollerdb.txt", lines(0x200, 2));
    // The data folder's list now has mappings for this platform and is used before the working
    // folder's. The counts differ, 3 and then 2, so the first call's log line can't pass for this
    // one.
    platform::initControllers(0, 0);
    EXPECT_NE(logText().find("controller list: 2 controllers"), std::string::npos) << logText();
    ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
