#pragma once
// A private X server for one test: Xvfb on a free display number, 1280x720x24.
#include <sys/types.h>
#include <string>

namespace qxtest {

class XvfbServer {
public:
    XvfbServer(int width = 1280, int height = 720);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    bool ok() const { return !display_.empty(); }
    // ":N", to be passed as DISPLAY.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace qxtest
