/*
 * Covers a display with a borderless black window and takes it away again. curtainWindow holds the
 * window's handle as a number and is also the open or closed state: openCurtain sets it,
 * closeCurtain destroys the window and zeroes it, and serviceCurtain reports whether it is set.
 * Opening an open curtain or closing a closed one does nothing.
 */
#include "platform/curtain.h"

#include <windows.h>

#include "platform/process_launch.h"

namespace platform {

// A window handle has only 32 significant bits even in 64-bit Windows, so an unsigned long holds
// it whole.
unsigned long curtainWindow = 0;

namespace {

// Stays true after closeCurtain: the class remains registered, and registering the same name again
// would fail.
bool classRegistered = false;

HWND curtainHandle() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(curtainWindow));
}

LRESULT CALLBACK curtainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT area;
            GetClientRect(window, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area,
                     static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            return 1;
        }
        case WM_SETCURSOR:
            // A null cursor hides the pointer over the curtain; returning 1 keeps the default
            // handling from setting another.
            SetCursor(nullptr);
            return 1;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

// A black pop-up without a taskbar button over the display that held the launcher's window
// (the whole primary screen when that is unknown).
void openCurtain() {
    if (curtainWindow != 0) return;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!classRegistered) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = curtainWndProc;
        windowClass.hInstance = instance;
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = L"QuorvexCurtain";
        classRegistered = RegisterClassW(&windowClass) != 0;
        if (!classRegistered) return;
    }
    DisplayRect bounds = displayRect;
    if (bounds.width <= 0 || bounds.height <= 0) {
        bounds = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"QuorvexCurtain", L"Quorvex",
                                  WS_POPUP | WS_VISIBLE, bounds.x, bounds.y, bounds.width,
                                  bounds.height, nullptr, nullptr, instance, nullptr);
    // A failed creation stores 0, so a later openCurtain tries again.
    curtainWindow = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
    if (window) UpdateWindow(window);
}

void closeCurtain() {
    if (curtainWindow == 0) return;
    DestroyWindow(curtainHandle());
    curtainWindow = 0;
}

// The curtain is a window of the main thread: the launch wait's message pump serves it.
int curtainConnectionFd() {
    return -1;
}

bool serviceCurtain(short) {
    return curtainWindow != 0;
}

}  // namespace platform
