#include "tests/support/xvfb_server.h"

#include <cstdlib>

namespace qxtest {

// Under Wine every window of every program goes to the one X display that Wine runs on (the
// test run starts it): that display stands in for a private one.
XvfbServer::XvfbServer(int, int) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) display_ = display;
}

XvfbServer::~XvfbServer() = default;

}  // namespace qxtest
