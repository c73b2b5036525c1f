#include "platform/window_manager.h"

// Before Xlib, whose macros (None, Bool) would rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "tests/support/xvfb_server.h"

namespace {

// SDL's video on the display, through its X11 driver, for the test's length.
class X11Video {
public:
    explicit X11Video(const std::string& display) {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver != nullptr) savedDriver_ = driver;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~X11Video() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("DISPLAY");
        if (savedDriver_.empty()) {
            unsetenv("SDL_VIDEODRIVER");
        } else {
            setenv("SDL_VIDEODRIVER", savedDriver_.c_str(), 1);
        }
    }
    bool ok() const { return ok_; }

private:
    std::string savedDriver_;
    bool ok_ = false;
};

// A window manager's mark as EWMH sets it: its check window named on the root window and on
// itself. Destroying the check window leaves the root window's name leading nowhere, as a
// window manager that has ended leaves it.
TEST(WindowManager, OnlyALiveCheckWindowOnTheRootWindowCounts) {
    qxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok());
    X11Video video(xvfb.display());
    ASSERT_TRUE(video.ok()) << SDL_GetError();
    EXPECT_FALSE(platform::windowManagerRuns()) << "a bare X server";

    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    const Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom name = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto setName = [&](Window on) {
        XChangeProperty(display, on, name, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    };
    setName(root);
    XSync(display, False);
    EXPECT_FALSE(platform::windowManagerRuns()) << "the check window doesn't name itself";
    setName(check);
    XSync(display, False);
    EXPECT_TRUE(platform::windowManagerRuns());
    XDestroyWindow(display, check);
    XSync(display, False);
    EXPECT_FALSE(platform::windowManagerRuns()) << "a window manager that has ended";
    XCloseDisplay(display);
}

}  // namespace
