// The Win32 windows of the platform layer: the black curtain over the screen and the
// text-input dialog, answered with real key presses.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/curtain.h"
#include "platform/process_launch.h"
#include "platform/text_input_dialog.h"

namespace {

// Opens the curtain and the text dialog as real windows, finds them by their window class and
// examines them through Win32 calls. For the dialog, runDialog installs a frame hook and calls
// textInputShow; on frame 0 the hook reads the title and sends the keys, which must end in Return
// or Escape for the call to come back. SendInput types into whichever window has the keyboard
// focus, so another window taking it would break these tests. The curtain's handle, the display
// rectangle and the hook are shared by the process, so each test leaves the curtain closed and the
// hook empty.
TEST(WindowsCurtain, ABlackPopUpCoversTheDisplayUntilClosed) {
    // With an empty rectangle the curtain takes the primary screen, which is what SM_CXSCREEN and
    // SM_CYSCREEN measure below.
    platform::displayRect = {};
    platform::openCurtain();
    ASSERT_NE(platform::curtainWindow, 0u);
    HWND window = FindWindowA("QuorvexCurtain", "Quorvex");
    ASSERT_NE(window, nullptr);
    // curtainWindow is compared as a 32-bit number, while a handle is 64 bits wide in a 64-bit
    // process. Window handles use only the low 32 bits, so nothing is lost.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(window) & 0xFFFFFFFFu, platform::curtainWindow);
    EXPECT_TRUE(IsWindowVisible(window));
    RECT bounds;
    ASSERT_TRUE(GetWindowRect(window, &bounds));
    EXPECT_EQ(bounds.right - bounds.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(bounds.bottom - bounds.top, GetSystemMetrics(SM_CYSCREEN));
    // A tool window gets no button on the taskbar and no place in the Alt+Tab list.
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // A second open keeps the one curtain.
    const unsigned long first = platform::curtainWindow;
    platform::openCurtain();
    EXPECT_EQ(platform::curtainWindow, first);
    platform::closeCurtain();
    EXPECT_EQ(platform::curtainWindow, 0u);
    EXPECT_EQ(FindWindowA("QuorvexCurtain", "Quorvex"), nullptr);
}

// Sends the whole stroke in one SendInput call, so that no other input falls between its events:
// Shift down, key down, key up, Shift up. The array starts zeroed, and dwFlags of 0 means a key
// going down.
void pressKey(WORD key, bool shift = false) {
    INPUT inputs[4] = {};
    int count = 0;
    if (shift) {
        inputs[count].type = INPUT_KEYBOARD;
        inputs[count++].ki.wVk = VK_SHIFT;
    }
    inputs[count].type = INPUT_KEYBOARD;
    inputs[count++].ki.wVk = key;
    inputs[count].type = INPUT_KEYBOARD;
    inputs[count].ki.wVk = key;
    // count moves on with the last field set for an event, so it ends as the number of events: 4
    // with Shift, 2 without.
    inputs[count++].ki.dwFlags = KEYEVENTF_KEYUP;
    if (shift) {
        inputs[count].type = INPUT_KEYBOARD;
        inputs[count].ki.wVk = VK_SHIFT;
        inputs[count++].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(count, inputs, sizeof(INPUT));
}

struct DialogRun {
    // Neither the 0 of an answer nor the 1 of a cancel, so a run that gave no result shows.
    int result = -1;
    std::string answer;
    std::string title;
};

// Shows the dialog and, once it is up, presses `keys` (shift+letter for capitals).
DialogRun runDialog(platform::TextInputConfig& config, const std::string& keys,
                    size_t answerSize = 128) {
    DialogRun run;
    // The hook refers to locals of this function, so it must be cleared before they go, which
    // happens right after textInputShow returns.
    platform::textInputFrameHookForTest = [&](int frame, SDL_Renderer*) {
        // The hook is called with a frame number, and the keys may be sent only once.
        if (frame != 0) return;
        HWND dialog = FindWindowW(L"QuorvexAsk", nullptr);
        if (dialog) {
            char title[200] = {};
            GetWindowTextA(dialog, title, sizeof title);
            run.title = title;
        }
        // Key codes of letters and digits equal the characters 'A' to 'Z' and '0' to '9': 'b' is
        // sent as 'B' without Shift. A character outside the cases below is skipped.
        for (const char c : keys) {
            if (c == '\n') {
                pressKey(VK_RETURN);
            } else if (c == 27) {
                pressKey(VK_ESCAPE);
            } else if (c == '\b') {
                pressKey(VK_BACK);
            } else if (c >= 'A' && c <= 'Z') {
                pressKey(static_cast<WORD>(c), true);
            } else if (c >= 'a' && c <= 'z') {
                pressKey(static_cast<WORD>(c - 'a' + 'A'));
            } else if (c == ' ') {
                pressKey(VK_SPACE);
            } else if (c >= '0' && c <= '9') {
                pressKey(static_cast<WORD>(c));
            }
        }
    };
    std::string answer(answerSize, '\0');
    // Shows afterwards whether the dialog wrote an answer. It needs 10 bytes with its ending zero,
    // so answerSize may not be smaller.
    std::strcpy(answer.data(), "untouched");
    run.result = platform::textInputShow(config, answer.data(), answer.size());
    platform::textInputFrameHookForTest = nullptr;
    run.answer = answer.c_str();
    return run;
}

TEST(WindowsTextInputDialog, TypedTextIsTheAnswerOnReturn) {
    platform::TextInputConfig config;
    platform::textInputCreate(config, 0);
    platform::textInputSetHeader(config, "Rename");
    platform::textInputSetGuide(config, "New name");
    platform::textInputSetInitial(config, "old");
    // The initial text starts selected: typing replaces it.
    const DialogRun run = runDialog(config, "New Name2\bx\n");
    EXPECT_EQ(run.result, 0);
    // Backspace takes away the "2" and "x" follows: "New Name2" becomes "New Name", then "New
    // Namex".
    EXPECT_EQ(run.answer, "New Namex");
    EXPECT_EQ(run.title, "Rename");
}

TEST(WindowsTextInputDialog, EscapeCancelsAndLeavesTheAnswer) {
    platform::TextInputConfig config;
    platform::textInputCreate(config, 0);
    const DialogRun run = runDialog(config, "abc\x1b");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.answer, "untouched");
    EXPECT_EQ(run.title, "Quorvex");
}

TEST(WindowsTextInputDialog, APasswordIsAnsweredAsTypedAndAnEmptyLineIsAnAnswer) {
    platform::TextInputConfig config;
    platform::textInputCreate(config, 0);
    platform::textInputSetPassword(config);
    EXPECT_EQ(runDialog(config, "secret\n").answer, "secret");
    // The same config is used again without password mode. An empty line gives 0 and clears
    // "untouched", which sets it apart from a cancel.
    platform::textInputSetPlain(config);
    const DialogRun empty = runDialog(config, "\n");
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.answer, "");
}

}  // namespace
