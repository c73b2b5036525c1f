#include "ui/session/game_launch.h"

#include <SDL.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "library/emulator_choice.h"
#include "library/install_hints.h"
#include "library/journal.h"
#include "library/launch_command.h"
#include "library/launch_files.h"
#include "library/retroarch_config.h"
#include "online/reports.h"
#include "platform/clock_profiles.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/process_launch.h"
#include "platform/renderer.h"
#include "platform/text_utils.h"
#include "tools/cheat_files.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

void (*splashPause)(uint32_t) = SDL_Delay;

StandInEmulator standInOfLastLaunch;

// "crash.sh is not installed, so retroarch runs instead"; two emulators of one file name are
// told apart by their paths.
std::string standInText(const std::string& chosen, const std::string& ran, const char* verb) {
    std::string chosenName = platform::fileName(chosen);
    std::string ranName = platform::fileName(ran);
    if (chosenName == ranName) {
        chosenName = platform::shownPath(chosen);
        ranName = platform::shownPath(ran);
    }
    return chosenName + " is not installed, so " + ranName + " " + verb + " instead";
}

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

// Asks the cheat database once per game: a found file or the no-cheats marker ends the asking,
// an error leaves both missing so that the next launch asks again.
void fetchMissingCheats(const library::System& system, const library::Game& game,
                        const std::string& cheatPath) {
    if (cheatPath.empty() || exists(cheatPath) ||
        exists(library::noCheatsMarkerPath(system.artName, game.title))) {
        return;
    }
    if (tools::fetchCheats(system.artName, game.title, cheatPath) == tools::cheatsNotInDatabase) {
        library::writeNoCheatsMarker(system.artName, game.title);
    }
}

}  // namespace

void setLaunchSplashPauseForTest(void (*pause)(uint32_t)) {
    splashPause = pause ? pause : SDL_Delay;
}

StandInEmulator takeStandInOfLastLaunch() {
    StandInEmulator standIn = std::move(standInOfLastLaunch);
    standInOfLastLaunch = {};
    return standIn;
}

bool App::launchGame(const library::Game& game, bool resume) {
    if (game.system < 0 || game.system >= static_cast<int>(systems.size())) return false;
    const library::System& system = systems[game.system];
    const std::string emulator = library::resolveEmulator(systems, library, game);
    // Not started from a data folder that is away: its program would get a path that isn't
    // there, and a play and a quick exit would be booked for it.
    if (onDataFolderAway(*this, system.romFolder + "/" + game.file)) {
        toast(*this, game.title + " is on the data folder that can't be reached");
        return false;
    }
    if (!emulator.empty() && onDataFolderAway(*this, emulator)) {
        toast(*this, platform::fileName(emulator) + " is on the data folder that can't be reached");
        return false;
    }
    if (emulator.empty() || !exists(emulator)) {
        toast(*this,
              library::missingEmulatorMessage(system, emulator, library::shippedInstallPackages()));
        return false;
    }
    // A sync may be writing this game's saves; a link that waits for the phone writes none.
    if (cloud.busy && !cloud.waiting) {
        platform::logLine("launch held back: the cloud saves are syncing");
        toast(*this, "Syncing your saves with " + cloud.providerLabel() + ". One moment...");
        return false;
    }

    const std::string key = library::gameKey(system.romFolder, game.file);
    const std::string& gameClock = library.entries[key].clock;
    const platform::ClockProfile profile =
        platform::parseClockProfile(gameClock.empty() ? system.clock : gameClock);
    // Only profiles above Stock change the clocks; this platform always declines them.
    const bool clocksTried = profile >= 2;
    std::string clockLine;
    if (clocksTried) {
        std::string error;
        if (!platform::applyClockProfile(profile, error)) {
            clockLine = "Clock profile skipped: " + error;
        }
    }

    library::LaunchFacts facts;
    facts.emulator = emulator;
    if (!system.core.empty() && emulator == system.emulator) {
        facts.usableCore = library::firstUsableCore(system.core);
    }
    facts.engine = library::coreFromCorePath(emulator);
    if (facts.engine.empty()) facts.runnerCore = library::coreNameFor(systems, game, emulator);
    facts.resume = resume;
    facts.skipBios = skipBios;
    facts.packages = &library::shippedInstallPackages();
    const library::LaunchPlan plan = library::planLaunch(system, game, facts);
    if (!plan.refusal.empty()) {
        if (clocksTried) platform::restoreClocks();
        toast(*this, plan.refusal);
        return false;
    }

    if (plan.rewritesBootlogo) library::rewriteBootlogoOption(skipBios);
    // The settings file names the data folder where it is now, also when the drive came back
    // at another path since the start.
    library::writeRetroArchConfig();
    fetchMissingCheats(system, game, plan.cheatPath);
    if (plan.writesSessionFile) {
        library::writeSessionFile(static_cast<int64_t>(std::time(nullptr)));
    } else {
        library::removeSessionFile();
    }

    // The launch leaves the screen at once: the splash says it, and the session after the game
    // says it again where it can be read.
    const std::string chosen = library::chosenEmulator(systems, library, game);
    std::vector<std::string> notes;
    standInOfLastLaunch = {};
    if (chosen != emulator) {
        notes.push_back(standInText(chosen, emulator, "runs"));
        platform::logLine("%s", notes.back().c_str());
        standInOfLastLaunch = {key, standInText(chosen, emulator, "ran")};
    }
    if (!clockLine.empty()) notes.push_back(clockLine);

    platform::logLine("launching %s", plan.command.quotedText().c_str());
    platform::setPendingLaunch(plan.command);
    library.recordLaunch(key);
    library::noteCoreRun(key, plan.core);
    online::Reports::countLaunch(plan.emulatorFile);
    library::writeNowPlaying(game.title, system.name, plan.emulatorFile);

    if (renderer) {
        drawLaunchSplash(game, resume, plan.emulatorFile, notes);
        platform::presentFrame(renderer);
    }
    splashPause(notes.empty() ? 300 : 900);
    return true;
}

void App::drawLaunchSplash(const library::Game& game, bool resume, const std::string& emulatorFile,
                           const std::vector<std::string>& notes) {
    const library::System& system = systems[game.system];
    drawBackground(scaleColour(system.colour, 0.5f));
    drawSparkle(renderer, 640, 240, 34, theme.accent);
    // The title on the lines above the starting line.
    drawTextBox(2, game.title, 100, 320, 1080, 76, theme.text, 1);
    drawTextBox(0,
                std::string(resume ? "Resuming " : "Starting ") + system.name + " with " +
                    emulatorFile + "...",
                100, 400, 1080, 0, theme.textDim, 1);
    int y = 436;
    for (const std::string& note : notes) {
        drawTextBox(0, note, 100, y, 1080, 0, theme.textDim, 1);
        y += 36;
    }
}

}  // namespace ui
