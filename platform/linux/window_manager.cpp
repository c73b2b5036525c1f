#include "platform/window_manager.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

bool xErrorSeen = false;

int noteXError(Display*, XErrorEvent*) {
    xErrorSeen = true;
    return 0;
}

// The window that `property` of `window` names, or None. A window that no longer exists is an
// X error, which Xlib's own handler would answer by ending the program.
Window windowProperty(Display* display, Window window, Atom property) {
    xErrorSeen = false;
    XErrorHandler previous = XSetErrorHandler(noteXError);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    XSync(display, False);
    XSetErrorHandler(previous);
    Window found = None;
    if (status == Success && !xErrorSeen && type == XA_WINDOW && format == 32 && count == 1 &&
        data != nullptr) {
        found = *reinterpret_cast<Window*>(data);
    }
    if (data != nullptr) XFree(data);
    return found;
}

}  // namespace

bool windowManagerRuns() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcasecmp(driver, "x11") != 0) return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return true;
    // An EWMH window manager names its check window on the root window and on that window
    // itself; a name left on the root window by one that has ended leads nowhere.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window named = windowProperty(display, DefaultRootWindow(display), check);
    const bool runs = named != None && windowProperty(display, named, check) == named;
    XCloseDisplay(display);
    return runs;
}

}  // namespace platform
