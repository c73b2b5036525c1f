#pragma once
// An App over real systems: ROM folders and emulators in the test's data and app folders,
// play records through the real loader, a fixed Unix clock and a private Trash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "library/rom_scan.h"
#include "library/unix_time.h"
#include "platform/platform_names.h"
#include "tests/support/test_folders.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/job_results.h"
#include "ui/session/ui_session.h"

namespace qxtest {

// A system of .sfc games in sdmc:/roms/snes, run by the engine.
inline library::System snesSystem() {
    library::System system;
    system.name = "SNES";
    system.romFolder = "sdmc:/roms/snes";
    system.emulator = "sdmc:/switch/quorvex/cores/eng.nro";
    system.extensions = {"sfc"};
    return system;
}

class GameLibraryTest : public FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        setenv("XDG_DATA_HOME", xdg().c_str(), 1);
        library::setUnixClockForTest([this] { return unixTime; });
        // The built-in engine keeps resume states; the two alternatives are plain programs.
        writeFile(app() + "/cores/eng" + platform::kCoreProgramSuffix, "#!/bin/sh\n");
        writeFile(data() + "/emulators/one.sh", "#!/bin/sh\n");
        writeFile(data() + "/emulators/two.sh", "#!/bin/sh\n");
    }
    void TearDown() override {
        // A rescan starts the library check: it must not outlive the test's data folder.
        ::ui::stopLibraryWorkers(ui);
        unsetenv("XDG_DATA_HOME");
        library::setUnixClockForTest({});
        FoldersTest::TearDown();
    }

    std::string xdg() const { return root() + "/xdg"; }
    std::string trashFiles() const { return xdg() + "/Trash/files"; }

    // A system of .gba games in sdmc:/roms/<folder>, run by the engine.
    static library::System gbaSystem(const std::string& name, const std::string& folder,
                                     bool alternatives = true) {
        library::System system;
        system.name = name;
        system.romFolder = "sdmc:/roms/" + folder;
        system.emulator = "sdmc:/switch/quorvex/cores/eng.nro";
        system.extensions = {"gba", "m3u", "cue", "ccd"};
        if (alternatives)
            system.alternatives = {"sdmc:/emulators/one.sh", "sdmc:/emulators/two.sh"};
        system.clock = "boost";
        return system;
    }
    void rom(const std::string& folder, const std::string& name, const std::string& content = "x") {
        writeFile(data() + "/roms/" + folder + "/" + name, content);
    }
    // The resume state the engine leaves for a game title.
    void resumeState(const std::string& title) {
        writeFile(data() + "/config/quorvex/states/eng/" + title + ".auto", "state");
    }
    std::string libraryFile() const { return data() + "/config/quorvex/library.tsv"; }
    // The message that a frame's look at the failed saves shows, cleared for the next look.
    std::string saveFailureMessage() {
        ::ui::takeSaveFailures(ui);
        const std::string text = ui.toastText;
        ui.toastText.clear();
        return text;
    }

    // Scans the systems and builds the collections and the shelf, as a session's start does.
    void start(std::vector<library::System> systems) {
        ui.systems = std::move(systems);
        for (size_t i = 0; i < ui.systems.size(); ++i) {
            library::scanSystem(ui.systems[i], static_cast<int>(i));
        }
        rebuildCollections(ui);
        rebuildShelf(ui);
    }
    // Selects the home entry with the id and, in it, the game with the title.
    void select(int id, const std::string& title) {
        selectShelfEntry(ui, id);
        ASSERT_EQ(ui.shelf[static_cast<size_t>(ui.shelfSelection)], id);
        library::System& entry = id < 0 ? ui.collections[static_cast<size_t>(-1 - id)]
                                        : ui.systems[static_cast<size_t>(id)];
        for (size_t i = 0; i < entry.games.size(); ++i) {
            if (entry.games[i].title == title) {
                entry.selected = static_cast<int>(i);
                return;
            }
        }
        FAIL() << "no game " << title;
    }
    library::LibraryEntry& record(int system, const std::string& file) {
        return ui.library.entries[library::gameKey(ui.systems[system].romFolder, file)];
    }
    static std::vector<std::string> titles(const library::System& entry) {
        std::vector<std::string> out;
        for (const library::Game& game : entry.games) out.push_back(game.title);
        return out;
    }

    int32_t unixTime = 1700000000;
    ::ui::App ui;
};

}  // namespace qxtest
