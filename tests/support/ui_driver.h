#pragma once
// Drives the real quorvex program end to end: a portable app folder with the shipped data, a
// private Xvfb display, real key presses through xdotool, screenshots of the display through
// ImageMagick's import, and the program's log. Every wait ends as soon as what it waits for
// holds; its time-out is only a safety net for a program that never gets there.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_folders.h"
#include "tests/support/xvfb_server.h"

namespace qxtest {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The pixels of a screenshot; empty (ok() false) when it could not be taken or read.
struct Screenshot {
    std::string path;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3, rows top to bottom
    bool ok() const { return width > 0 && height > 0; }
    Rgb at(int x, int y) const;
};

// windows.h, which the HTTPS test servers bring in on Windows, names an old pointer qualifier
// "near".
#undef near
// Each channel within `tolerance` of the other's.
bool near(Rgb a, Rgb b, int tolerance = 12);

// Settings that keep the screen still and free of first-run prompts and notices: no
// automatic update or box art, no crash notice, no account prompt, no animations, no status
// bar, no art behind the games list.
extern const char* const kQuietSettings;

// The test build of the program (tests/ui/programs/quorvex_test_build.cpp): the program with
// key fences, the test's clock and the library tools' keys F5 to F8.
std::string testBuild();

class UiDriver {
public:
    // Lays out <temp>/app with the program, the shipped data folder and portable.txt; the
    // screenshots go to QX_BUILD_DIR/test-output/<suite>.<test>/ (<suite>.<test>-N/ for the
    // test's Nth program). The program is the shipped one on Linux and the test build on
    // Windows, where each key is sent by an xdotool that Wine starts on the machine underneath
    // and only the test build's fences tell when it has landed.
    UiDriver();
    // As above, with another build of the program as <app>/quorvex (<app>/Quorvex.exe): a test
    // program of QX_TEST_PROGRAMS_DIR that runs the same entry, or QX_QUORVEX_BINARY for a test
    // of the shipped program itself.
    explicit UiDriver(const std::string& program);
    // Kills the program when it still runs.
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    // The app folder, which is the data folder too (portable mode).
    const std::string& app() const { return app_; }
    // <app>/config/quorvex
    std::string configFolder() const { return app_ + "/config/quorvex"; }
    // Where the screenshots and the program's output of this test go.
    const std::string& outputFolder() const { return output_; }

    // config/quorvex/systems.ini, config/quorvex/settings.ini, and a file below the app folder.
    void writeSystems(const std::string& text);
    void writeSettings(const std::string& text = kQuietSettings);
    void writeAppFile(const std::string& relativePath, const std::string& content = "");

    // Starts a private Xvfb of the given size and the program on it, the last run's log removed
    // first (SDL_VIDEODRIVER=x11, SDL_AUDIODRIVER=dummy); `environment` adds or replaces
    // variables (an empty value removes one). False when Xvfb or the program could not be
    // started.
    bool start(const std::map<std::string, std::string>& environment = {}, int screenWidth = 1280,
               int screenHeight = 720);
    // As start, without Xvfb: the environment says what DISPLAY is.
    bool startWithoutDisplay(const std::map<std::string, std::string>& environment);
    // Starts the private Xvfb alone, display() naming it, for a test that runs something on it
    // (a window manager) before the program, which startWithoutDisplay then starts on it.
    bool startDisplay(int screenWidth, int screenHeight);
    const std::string& display() const { return display_; }

    // The program is started from `folder` from now on, the app folder as another path shows it
    // (a drive letter that shows the folder above it: "R:/app"): its data folder is there.
    void startFrom(const std::string& folder) { startFolder_ = folder; }

    // The log config/quorvex/logs/halvorn.log as it stands.
    std::string log() const;
    // The log is read from `file` from now on: for a data folder that isn't the app folder, or
    // one whose drive is pulled while the program writes on to its log there.
    void readLogAt(const std::string& file) { logFile_ = file; }
    // Waits until the log holds `text` (after `from` bytes); false after the time-out or when
    // the program has ended without writing it.
    bool waitForLog(const std::string& text, double timeoutSeconds = 300, size_t from = 0);

    // An xdotool key (e.g. "Right", "Return", "ctrl+q"): down, held, up. With the test build
    // it returns once the program has read the key and acted on it (a key fence), so that the
    // next key lands in a later frame however slow the frames are; a key that ends the window
    // ends the wait too.
    void pressKey(const std::string& key, int holdMs = 150);
    // With the test build, waits until the program has drawn a frame that began after the
    // call; false when it didn't (another program, or it ended).
    bool waitForFrame();
    // The test build's clock (SDL's ticks) moves ahead by `ms`, or stands still from now on
    // (held) or runs again; each returns once the program runs on the new clock, false when it
    // didn't (another program, or it ended).
    bool moveClock(uint32_t ms);
    bool holdClock(bool held);
    // The root window as <name>.png in the output folder, read back.
    Screenshot screenshot(const std::string& name);
    // Waits up to the time-out for a screenshot that differs from `before` at (x, y).
    Screenshot screenshotChangedAt(const std::string& name, const Screenshot& before, int x, int y,
                                   double timeoutSeconds = 120);

    // Waits up to the time-out for a screenshot that differs from `before` anywhere in the box
    // (x, y, width, height), looked at every 8 pixels.
    Screenshot screenshotChangedIn(const std::string& name, const Screenshot& before, int x, int y,
                                   int width, int height, double timeoutSeconds = 120);

    // Ctrl+Q, then waits for the program to end; its exit status, or -1 when it had to be
    // killed or ended by a signal.
    int stop(double timeoutSeconds = 60);
    // Waits for the program to end by itself; -1 after the time-out (then it is killed) or on a
    // signal.
    int waitForExit(double timeoutSeconds = 60);
    bool running();
    // The program's process id where processes are known by id (Linux), for a test that holds
    // it still (SIGSTOP) across a gap; -1 while none runs, and on Windows.
    pid_t pid() const { return pid_; }
    // Ends the program at once (SIGKILL; TerminateProcess on Windows), as a crash or a power
    // cut would.
    void kill();
    // What the program wrote to stdout and stderr.
    std::string output() const;

private:
    bool launch(const std::map<std::string, std::string>& environment);
    // The keys about to be sent go to the program's window. Windows: under Wine every program of
    // the run shares one desktop, where another test's program may take the foreground (a dialog
    // of its own) and leave it to none once it ends; Wine then hands the keys to no window of
    // this program, so its window is made the foreground again. Linux: the display is the
    // test's own, and nothing else shows there.
    void keysToTheProgram();
    // Whether the program fences keys: the test build says so in its log.
    bool fencesKeys();
    // Waits until the test build has named its window, which it does in the frame that first
    // shows it, after that frame's job results: a line a test waited for (a library check's)
    // may stand in the log before the name. False once the first frame is shown without it
    // (another program), or when the program ended first.
    bool windowNamed();
    // Waits until the log, after `from` bytes, shows a key fence read, a new window or a hold
    // in or after a game (QUORVEX_TEST_HOLD_IN_GAME, QUORVEX_TEST_HOLD_AFTER_GAME).
    bool waitForFence(size_t from);
    // Writes the test clock's file; waits until the program runs on it.
    bool writeClock();
    // The test clock's file, which the program knows from QUORVEX_TEST_CLOCK.
    std::string clockFile() const { return root_.path() + "/test-clock"; }

    TempFolder root_;
    std::string app_;
    std::string logFile_;      // the log's path when not the app folder's
    std::string startFolder_;  // where the program is started from when not the app folder
    std::string output_;
    std::unique_ptr<XvfbServer> xvfb_;
    std::string display_;
    pid_t pid_ = -1;           // the program, where processes are known by id
    void* process_ = nullptr;  // the program, where processes are known by handle
    int exitStatus_ = -1;
    bool fenced_ = false;      // the running program has said it fences keys
    uint32_t clockAhead_ = 0;  // the test clock's lead
    bool clockHeld_ = false;
};

// Three systems, Alpha, Beta and Gamma (red, green, blue), with the games One.bin and Two.bin.
void writeThreeSystems(UiDriver& driver);

// Types the text into the program's window, a key every 80 ms (xdotool).
void typeText(UiDriver& driver, const std::string& text);

// Reads a PNG (or any picture SDL_image reads) into pixels; !ok() when it can't.
Screenshot readPicture(const std::string& path);
// Writes the box (x, y, width, height) of a screenshot as a PNG; false when it can't.
bool writePicture(const Screenshot& shot, const std::string& path, int x, int y, int width,
                  int height);

}  // namespace qxtest
