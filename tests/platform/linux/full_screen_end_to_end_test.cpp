// The real program on a screen larger than the 1280 x 720 picture: on a bare X server, with no
// window manager (as on a TV box started with xinit), and under openbox, as on a desktop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"

namespace {

using qxtest::Rgb;
using qxtest::Screenshot;

constexpr Rgb kBuiltInBottom{14, 8, 24};  // the bottom of the built-in background
constexpr Rgb kHintText{169, 156, 196};

// Where the picture lies on the screen.
struct Box {
    int x, y, width, height;
};

// The picture's corners at the box's corners: the background's top and bottom at the four
// corners and the hint row's last hint at the bottom right; on the home screen also the
// header's logo at the top left.
bool showsWholePicture(const Screenshot& shot, Box box, bool home = true) {
    if (!shot.ok()) return false;
    const double scale = box.width / 1280.0;
    const auto x = [&](int logical) { return box.x + static_cast<int>(logical * scale); };
    const auto y = [&](int logical) { return box.y + static_cast<int>(logical * scale); };
    const auto size = [&](int logical) { return static_cast<int>(logical * scale); };
    const int right = box.x + box.width - 2, bottom = box.y + box.height - 2;
    return qxtest::showsColour(shot, box.x + 1, box.y + 1, qxtest::kBuiltInTop) &&
           qxtest::showsColour(shot, right, box.y + 1, qxtest::kBuiltInTop) &&
           qxtest::showsColour(shot, box.x + 1, bottom, kBuiltInBottom) &&
           qxtest::showsColour(shot, right, bottom, kBuiltInBottom) &&
           (!home || qxtest::showsColourIn(shot, x(40), y(15), size(80), size(75),
                                           qxtest::kBuiltInAccent)) &&
           qxtest::showsColourIn(shot, x(1150), y(675), size(95), size(30), kHintText);
}

TEST(FullScreenEndToEnd, WithoutAWindowManagerFullScreenCoversTheDisplayAndF11GivesTheWindow) {
    qxtest::UiDriver ui;
    ui.writeSystems("Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n");
    ui.writeSettings();
    ASSERT_TRUE(ui.start({}, 1920, 1080));
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();

    const Box screen{0, 0, 1920, 1080};
    const Screenshot full = qxtest::screenShowing(
        ui, "full-screen", [&](const Screenshot& shot) { return showsWholePicture(shot, screen); });
    EXPECT_TRUE(showsWholePicture(full, screen)) << full.path;

    // The window of the picture's own size, in the middle of the screen.
    ui.pressKey("F11");
    const Box window{320, 180, 1280, 720};
    const Screenshot windowed = qxtest::screenShowing(
        ui, "windowed", [&](const Screenshot& shot) { return showsWholePicture(shot, window); });
    EXPECT_TRUE(showsWholePicture(windowed, window)) << windowed.path;
    EXPECT_TRUE(qxtest::showsColour(windowed, 10, 10, Rgb{0, 0, 0})) << "the bare screen around it";

    ui.pressKey("F11");
    const Screenshot again = qxtest::screenShowing(
        ui, "full-screen-again",
        [&](const Screenshot& shot) { return showsWholePicture(shot, screen); });
    EXPECT_TRUE(showsWholePicture(again, screen)) << again.path;
    EXPECT_EQ(ui.stop(), 0) << ui.log() << ui.output();
}

// openbox on the display, ended with the test.
class Openbox {
public:
    Openbox(const std::string& display, const std::string& home) : running_(home + "/running") {
        std::filesystem::create_directories(home);
        const std::string startup = "touch " + running_;
        pid_ = fork();
        if (pid_ == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
            execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Openbox() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    // Once it manages new windows: its check window stands on the root window, and it has run
    // its start-up command. The check window comes early in its start, and a window mapped
    // between the two is never managed: SDL then waits for ever for the window to show.
    bool manages(const std::string& display) const {
        if (pid_ <= 0) return false;
        return qxtest::waitUntil(
            [&] {
                if (!std::filesystem::exists(running_)) return false;
                const qxtest::ChildResult xprop =
                    qxtest::runChild({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"},
                                     {{"DISPLAY", display}});
                return xprop.output.find("window id #") != std::string::npos;
            },
            qxtest::kWaitLimit, std::chrono::milliseconds(100));
    }

private:
    std::string running_;
    pid_t pid_ = -1;
};

void xdotool(qxtest::UiDriver& ui, const std::vector<std::string>& steps) {
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    argv.insert(argv.end(), steps.begin(), steps.end());
    qxtest::runChild(argv, {{"DISPLAY", ui.display()}});
}

// Alt and an Enter key (xdotool's "Return" or "KP_Enter") as a chord, read by a frame while both
// are down; then either Enter comes up before Alt, or Alt comes up first and a frame reads Enter
// held alone before it comes up too.
void pressAltEnter(qxtest::UiDriver& ui, const std::string& enter, bool enterUpFirst) {
    xdotool(ui, {"keydown", "alt", "keydown", enter});
    EXPECT_TRUE(ui.waitForFrame()) << ui.log();
    if (enterUpFirst) {
        xdotool(ui, {"keyup", enter, "keyup", "alt"});
    } else {
        xdotool(ui, {"keyup", "alt"});
        EXPECT_TRUE(ui.waitForFrame()) << ui.log();
        xdotool(ui, {"keyup", enter});
    }
    EXPECT_TRUE(ui.waitForFrame()) << ui.log();
}

// Under a window manager F11 gives the window and Alt+Return, or Alt with the keypad's Enter,
// the full screen back, and the Enter of that chord is no A: it neither opens the selected card
// on the home screen nor starts the selected game in a games list, whichever of the chord's
// keys comes up first.
TEST(FullScreenEndToEnd, UnderAWindowManagerAltWithEitherEnterSwitchesTheWindowAndIsNoA) {
    if (access("/usr/bin/openbox", X_OK) != 0) GTEST_SKIP() << "openbox is not installed";
    qxtest::UiDriver ui(qxtest::testBuild());
    const std::string probe = ui.app() + "/probe.txt";
    ui.writeSystems("Test Console|sdmc:/roms/test|" + qxtest::testProgram("quick_emulator") +
                    "|bin|rom|#3050A0\n");
    ui.writeSettings();
    ui.writeAppFile("roms/test/Game.bin", "x");
    ASSERT_TRUE(ui.startDisplay(1920, 1080));
    Openbox openbox(ui.display(), ui.app() + "/../openbox-home");
    ASSERT_TRUE(openbox.manages(ui.display()));
    ASSERT_TRUE(ui.startWithoutDisplay({{"DISPLAY", ui.display()}, {"QX_PROBE_FILE", probe}}));
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();

    const Box screen{0, 0, 1920, 1080};
    const auto whole = [&](const qxtest::Screenshot& shot) {
        return showsWholePicture(shot, screen, false);
    };
    const auto windowed = [&](const qxtest::Screenshot& shot) { return !whole(shot); };
    struct Step {
        const char* name;
        const char* enter;
        bool enterUpFirst;
    };
    for (const Step step : {Step{"home", "Return", true}, Step{"games", "Return", false},
                            Step{"games-keypad", "KP_Enter", false}}) {
        SCOPED_TRACE(step.name);
        const Screenshot before =
            qxtest::screenShowing(ui, std::string(step.name) + "-full", whole);
        ASSERT_TRUE(whole(before)) << before.path;
        const size_t logged = ui.log().size();
        ui.pressKey("F11");
        const Screenshot window =
            qxtest::screenShowing(ui, std::string(step.name) + "-window", windowed);
        ASSERT_TRUE(window.ok() && !whole(window)) << window.path;
        pressAltEnter(ui, step.enter, step.enterUpFirst);
        const Screenshot back =
            qxtest::screenShowing(ui, std::string(step.name) + "-full-again", whole);
        ASSERT_TRUE(whole(back)) << back.path;
        // A Return that reached the screen has been acted on two frames later.
        ASSERT_TRUE(ui.waitForFrame());
        ASSERT_TRUE(ui.waitForFrame());
        // The same screen below the header, whose logo turns.
        const Screenshot after = ui.screenshot(std::string(step.name) + "-after");
        EXPECT_FALSE(qxtest::changedIn(before, after, 0, 150, 1920, 930)) << after.path;
        EXPECT_EQ(ui.log().find("launching", logged), std::string::npos) << ui.log();
        EXPECT_FALSE(std::filesystem::exists(probe));
        // A Return of its own still is A: it opens the system.
        if (std::string(step.name) == "home") {
            ui.pressKey("Return");
            ASSERT_TRUE(ui.screenshotChangedIn("games-open", after, 0, 150, 1920, 930).ok());
        }
    }
    EXPECT_EQ(ui.stop(), 0) << ui.log() << ui.output();
}

}  // namespace
