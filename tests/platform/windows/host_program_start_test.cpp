// A program of the machine underneath Wine, started through startProcess: Wine gives no process
// handle for it and leaves the thread handle as it found it, often the value of a handle that
// the process holds. Nothing of the start may close that.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/windows/command_line.h"

namespace {

bool underWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// Leaves the handle's value all over the stack below the caller, as earlier calls of a busy
// process leave theirs.
__attribute__((noinline)) void spreadOnTheStack(HANDLE handle) {
    volatile HANDLE slots[8192];
    for (volatile HANDLE& slot : slots) slot = handle;
}

TEST(WindowsHostProgramStart, LeavesTheHandlesOfTheProcessOpen) {
    if (!underWine()) GTEST_SKIP() << "only Wine runs programs of the machine underneath";
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    const STARTUPINFOA startup = {};
    for (const DWORD flags : {DWORD{0}, DWORD{CREATE_SUSPENDED}}) {
        spreadOnTheStack(event);
        const platform::StartedProcess started =
            platform::startProcess({"/bin/true"}, "", CREATE_NO_WINDOW | flags, startup, nullptr);
        EXPECT_TRUE(started.ok) << flags;
        EXPECT_EQ(started.process, nullptr) << flags;
        // Nothing for the caller to resume or close either.
        EXPECT_EQ(started.thread, nullptr) << flags;
        DWORD info = 0;
        EXPECT_TRUE(GetHandleInformation(event, &info)) << flags;
    }
    CloseHandle(event);
}

}  // namespace
