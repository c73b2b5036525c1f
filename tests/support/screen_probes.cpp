/*
 * Judges what a screenshot shows by comparing its pixels with the theme's colours. The box
 * searches test pixel by pixel and stop at the first hit, and screenShowing hands fresh
 * screenshots to a caller's predicate until it holds.
 */
#include "tests/support/screen_probes.h"

#include <chrono>
#include <thread>

namespace qxtest {

bool showsColour(const Screenshot& shot, int x, int y, Rgb colour, int tolerance) {
    return near(shot.at(x, y), colour, tolerance);
}

bool showsColourIn(const Screenshot& shot, int x, int y, int w, int h, Rgb colour, int tolerance) {
    // The right and bottom edges are left out, so a box of zero width or height shows nothing.
    for (int yy = y; yy < y + h; ++yy) {
        for (int xx = x; xx < x + w; ++xx) {
            if (showsColour(shot, xx, yy, colour, tolerance)) return true;
        }
    }
    return false;
}

bool changedIn(const Screenshot& a, const Screenshot& b, int x, int y, int w, int h) {
    for (int yy = y; yy < y + h; ++yy) {
        for (int xx = x; xx < x + w; ++xx) {
            if (!(a.at(xx, yy) == b.at(xx, yy))) return true;
        }
    }
    return false;
}

bool toastShown(const Screenshot& shot) {
    return showsColourIn(shot, 340, 612, 600, 100, kBuiltInAccent, 30);
}

bool libraryPanelShown(const Screenshot& shot) {
    return showsColour(shot, 194, 126, kBuiltInAccent, 30) &&
           showsColour(shot, 1125, 400, kBuiltInPanel);
}

bool renamePreviewShown(const Screenshot& shot) {
    // x = 1170 is inside this preview (90 to 1189) but right of the library panel, which ends at
    // 1139.
    return showsColour(shot, 144, 96, kBuiltInAccent, 30) &&
           showsColour(shot, 1170, 400, kBuiltInPanel);
}

Screenshot screenShowing(UiDriver& driver, const std::string& name,
                         const std::function<bool(const Screenshot&)>& shows, double timeoutSeconds,
                         int pauseMs) {
    Screenshot shot;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        shot = driver.screenshot(name);
        // The predicate never gets a picture that failed to load.
        if (shot.ok() && shows(shot)) return shot;
        // Asked after the screenshot, so a picture taken as the program ended is still judged.
        if (!driver.running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    // This one may not satisfy the predicate, so the caller has to check it again.
    return shot;
}

}  // namespace qxtest
