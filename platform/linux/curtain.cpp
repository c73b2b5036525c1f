/*
 * Covers the display area with a black X11 window that hides the pointer, over an X connection of
 * its own. openCurtain builds the window; curtainConnectionFd gives the descriptor to poll, and
 * the events poll returns go to serviceCurtain, which repaints or notices a lost connection.
 * closeCurtain releases everything. The display pointer, window and cursor are shared by all of
 * these, and a null display means there is no connection to use.
 */
#include "platform/curtain.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include "platform/log.h"
#include "platform/process_launch.h"

namespace platform {

// Set only after the window has been mapped; 0 lets openCurtain run again.
unsigned long curtainWindow = 0;

namespace {

Display* curtainDisplay = nullptr;
Cursor blankCursor = 0;

Atom atom(const char* name) {
    return XInternAtom(curtainDisplay, name, False);
}

void setBlankCursor(Window window) {
    // The single clear bit serves as both shape and mask, and a clear mask bit draws nothing, so
    // the pointer is invisible.
    static const char noBits[1] = {0};
    Pixmap empty = XCreateBitmapFromData(curtainDisplay, window, noBits, 1, 1);
    XColor black = {};
    blankCursor = XCreatePixmapCursor(curtainDisplay, empty, empty, &black, &black, 0, 0);
    // The cursor no longer needs the pixmap once created; the cursor itself lives until
    // closeCurtain.
    XFreePixmap(curtainDisplay, empty);
    XDefineCursor(curtainDisplay, window, blankCursor);
}

// Borderless, full screen and off the task bar, asked of the window manager before mapping.
// Not override-redirect: that would keep the curtain above the emulator's own window.
void setWindowManagerHints(Window window, int x, int y, int width, int height) {
    XStoreName(curtainDisplay, window, "Quorvex");
    static const char title[] = "Quorvex";
    XChangeProperty(curtainDisplay, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    sizeof title - 1);

    Atom states[2] = {atom("_NET_WM_STATE_FULLSCREEN"), atom("_NET_WM_STATE_SKIP_TASKBAR")};
    XChangeProperty(curtainDisplay, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), 2);

    // _MOTIF_WM_HINTS: flags = decorations given, decorations = none.
    long motifHints[5] = {2, 0, 0, 0, 0};
    const Atom motif = atom("_MOTIF_WM_HINTS");
    // For format 32 Xlib reads an array of long, 8 bytes each on 64-bit Linux, so motifHints must
    // not become an int array.
    XChangeProperty(curtainDisplay, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motifHints), 5);

    XSizeHints* size = XAllocSizeHints();
    if (size) {
        // Marks the geometry as the user's own choice, which window managers usually respect over
        // their automatic placement.
        size->flags = USPosition | USSize;
        size->x = x;
        size->y = y;
        size->width = width;
        size->height = height;
        XSetWMNormalHints(curtainDisplay, window, size);
        XFree(size);
    }

    // A window manager's close button then asks instead of killing the connection, which
    // Xlib would answer by ending the whole launcher.
    Atom deleteWindow = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(curtainDisplay, window, &deleteWindow, 1);
}

}  // namespace

void openCurtain() {
    if (curtainWindow != 0) return;
    curtainDisplay = XOpenDisplay(nullptr);
    if (!curtainDisplay) return;
    const int screen = DefaultScreen(curtainDisplay);
    int x = 0, y = 0;
    int width = DisplayWidth(curtainDisplay, screen);
    int height = DisplayHeight(curtainDisplay, screen);
    // An empty displayRect keeps the whole default screen; 1920x1080 at x 1920 would cover only
    // that rectangle.
    if (displayRect.width > 0 && displayRect.height > 0) {
        x = displayRect.x;
        y = displayRect.y;
        width = displayRect.width;
        height = displayRect.height;
    }

    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(curtainDisplay, screen);
    attributes.border_pixel = BlackPixel(curtainDisplay, screen);
    attributes.event_mask = ExposureMask;
    const Window window = XCreateWindow(curtainDisplay, RootWindow(curtainDisplay, screen), x, y,
                                        static_cast<unsigned>(width), static_cast<unsigned>(height),
                                        0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    if (window == 0) {
        XCloseDisplay(curtainDisplay);
        curtainDisplay = nullptr;
        return;
    }
    setWindowManagerHints(window, x, y, width, height);
    setBlankCursor(window);
    XMapRaised(curtainDisplay, window);
    XClearWindow(curtainDisplay, window);
    // Waits until the server has handled the buffered requests, so the window is published only
    // after its map request was processed.
    XSync(curtainDisplay, False);
    curtainWindow = window;
}

void closeCurtain() {
    if (!curtainDisplay) return;
    if (curtainWindow != 0) XDestroyWindow(curtainDisplay, curtainWindow);
    if (blankCursor != 0) XFreeCursor(curtainDisplay, blankCursor);
    XCloseDisplay(curtainDisplay);
    curtainDisplay = nullptr;
    curtainWindow = 0;
    blankCursor = 0;
}

// poll skips negative descriptors, so the -1 can stay in its array.
int curtainConnectionFd() {
    return curtainDisplay ? ConnectionNumber(curtainDisplay) : -1;
}

bool serviceCurtain(short revents) {
    if (!curtainDisplay) return false;
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // Any further Xlib call on a dead connection ends the process; the Display is left
        // behind on purpose.
        logLine("curtain: the X connection closed");
        curtainDisplay = nullptr;
        curtainWindow = 0;
        blankCursor = 0;
        return false;
    }
    // Drains the queue completely: events Xlib has already read no longer make the socket
    // readable, so poll would not report them.
    while (XPending(curtainDisplay) > 0) {
        XEvent event;
        // A close request from the window manager is taken off the queue here and ignored.
        XNextEvent(curtainDisplay, &event);
        // Expose events come in series; count 0 marks the last, so one clear repaints the black
        // background for the whole series.
        if (event.type == Expose && event.xexpose.count == 0) {
            XClearWindow(curtainDisplay, curtainWindow);
        }
    }
    XFlush(curtainDisplay);
    return true;
}

}  // namespace platform
