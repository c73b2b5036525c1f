// Rename all and Undo stopped dead before any one of their changes on disk (a child process
// that ends on the spot, as a kill or a power cut would end the program), then the next
// start's repair, itself stopped anywhere once: every game's file, covers, saves and states,
// play record and row of the library check end up together under its old name or its new one,
// in batch order, and the undo still works.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "library/play_records.h"
#include "platform/data_paths.h"
#include "tests/support/name_fixer_fixture.h"
#include "tools/library_snapshot.h"
#include "tools/name_fixer.h"

using tools::FixRename;
using tools::NameFixer;

namespace {

// One of a game's saves or states: its save folder below the data folder and what follows the
// game's stem in its name.
struct Save {
    std::string folder;
    std::string suffix;
};

struct Game {
    std::string oldName;
    std::string newName;  // the same as oldName for a game the batch can't rename
    int plays = 0;        // 0: no play record
    bool png = false;
    bool jpg = false;
    std::vector<Save> saves;
};

const Save srm{"retroarch/saves", ".srm"};
const Save state1{"retroarch/states", ".state1"};
const Save runnerResume{"config/quorvex-pellion/saves/snes9x", ".auto"};

// Two plain renames with covers, a chain (x.sfc moves on, then z.sfc takes its name), a game
// without a record, a rename of the letters' case alone (which goes by a name of its own), and
// a rename that can't be done because its target is taken; with saves and states of their own
// (a chain of them too).
const std::vector<Game> games = {
    {"mario.sfc", "Super Mario World (USA).sfc", 1, true, true, {srm, state1}},
    {"zelda.smc", "Zelda (USA).smc", 2, true, false, {runnerResume}},
    {"x.sfc", "y.sfc", 3, true, false, {srm}},
    {"z.sfc", "x.sfc", 4, false, true, {srm}},
    {"norecord.sfc", "No Record (USA).sfc", 0, true, false, {}},
    {"kirby.sfc", "Kirby.sfc", 8, true, true, {srm}},
    {"blocked.sfc", "blocked.sfc", 5, false, false, {srm}},
    {"Taken.sfc", "Taken.sfc", 6, false, false, {}},
};
// The save folders the fixture uses, below the data folder.
const char* const saveFolders[] = {"retroarch/saves", "retroarch/states",
                                   "config/quorvex-pellion/saves"};
const char* const otherKey = "sdmc:/roms/gba/other.gba";

// How the child process ended.
enum class ChildEnd { stopped, finished };

class RenameKillTest : public qxtest::NameFixerTest {
protected:
    std::string key(const std::string& name) const { return folder + "/" + name; }
    std::string bytesOf(const Game& game) const { return "rom of " + game.oldName; }
    static std::string saveOf(const Game& game, const Save& save) {
        return save.suffix + " of " + game.oldName;
    }

    std::vector<FixRename> batch() const {
        std::vector<FixRename> renames;
        for (const Game& game : games) {
            if (game.oldName != game.newName)
                renames.push_back({folder, game.oldName, game.newName});
        }
        renames.push_back({folder, "blocked.sfc", "Taken.sfc"});
        return renames;
    }

    void writeFixture() const {
        std::filesystem::remove_all(local(""));
        std::filesystem::remove(data() + "/config/quorvex/rename-undo.tsv");
        for (const char* saves : saveFolders) std::filesystem::remove_all(data() + "/" + saves);
        // The runner's folder of snes9x holds the games of the system that runs it.
        qxtest::writeFile(data() + "/config/quorvex/systems.ini",
                          "Super Nintendo | sdmc:/roms/snes | sdmc:/emulators/pellion/pellion | "
                          "sfc,smc | rom | #7B5AA6 | core=snes9x\n");
        library::Library library;
        for (const Game& game : games) {
            writeGame(game.oldName, bytesOf(game));
            const std::string stem = tools::fileStem(game.oldName);
            if (game.png) writeGame("covers/" + stem + ".png", "png of " + game.oldName);
            if (game.jpg) writeGame("covers/" + stem + ".jpg", "jpg of " + game.oldName);
            for (const Save& save : game.saves) {
                qxtest::writeFile(data() + "/" + save.folder + "/" + stem + save.suffix,
                                  saveOf(game, save));
            }
            if (game.plays > 0) library.entries[key(game.oldName)].plays = game.plays;
        }
        library.entries[otherKey].plays = 7;
        ASSERT_TRUE(library.save());
        // The library check knows every game by its old name; each row's system field names
        // the game it is of.
        std::vector<tools::SnapRecord> rows = {{otherKey, "other", 7, 0, 0, false}};
        for (const Game& game : games) {
            rows.push_back({key(game.oldName), game.oldName,
                            static_cast<int64_t>(bytesOf(game).size()), 0, 0, false});
        }
        std::filesystem::remove(data() + "/config/quorvex/library-snapshot.tsv.prev");
        ASSERT_TRUE(tools::LibrarySnapshot::save(platform::kLibrarySnapshotFile, rows));
    }

    // Runs `work` in a child that ends on the spot just before the change number `stopAt`.
    ChildEnd runStopped(int stopAt, const std::function<void()>& work) const {
        const pid_t child = fork();
        if (child == 0) {
            int steps = 0;
            tools::setRenameStepHookForTest([&steps, stopAt] {
                if (steps++ == stopAt) _exit(0);
            });
            work();
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        return WEXITSTATUS(status) == 1 ? ChildEnd::finished : ChildEnd::stopped;
    }

    // As the session ends a run: what it leaves is worked out on its worker, then stored with
    // the rows of the library check.
    static void renameAll(const std::vector<FixRename>& renames) {
        library::Library library;
        library.load();
        tools::LibrarySnapshot check;
        tools::storeRenamedRecords(library, tools::renamesToStore(NameFixer::apply(renames)),
                                   &check);
    }
    static void undoAll() {
        library::Library library;
        library.load();
        tools::LibrarySnapshot check;
        tools::storeRenamedRecords(library, tools::renamesToStore(NameFixer::undo()), &check);
    }
    static void startUp() {
        library::Library library;
        tools::LibrarySnapshot check;
        tools::finishInterruptedRenames(library, &check);
    }

    // The start-up repair stopped before each of its changes in turn, then run whole.
    void startUpStoppedAnywhere(const std::string& where) const {
        const std::string base = data() + "-base";
        std::filesystem::remove_all(base);
        std::filesystem::copy(data(), base, std::filesystem::copy_options::recursive);
        for (int stopAt = 0;; ++stopAt) {
            const ChildEnd run = runStopped(stopAt, startUp);
            startUp();
            checkWhole(where + ", start-up stopped before change " + std::to_string(stopAt));
            std::filesystem::remove_all(data());
            std::filesystem::copy(base, data(), std::filesystem::copy_options::recursive);
            if (run == ChildEnd::finished) break;
        }
        std::filesystem::remove_all(base);
        startUp();
    }

    // Which games the state shows under their new names; every file, cover and record must sit
    // with its game, and the renamed games must be the batch's first ones.
    std::vector<bool> checkWhole(const std::string& where) const {
        SCOPED_TRACE(where);
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(local(""))) {
            if (entry.is_regular_file())
                files[entry.path().filename()] = qxtest::readFile(entry.path());
        }
        std::map<std::string, std::string> covers;
        for (const auto& entry : std::filesystem::directory_iterator(local("covers")))
            covers[entry.path().filename()] = qxtest::readFile(entry.path());

        std::map<std::string, std::string> saves;
        for (const char* top : saveFolders) {
            if (!qxtest::pathExists(data() + "/" + top)) continue;
            for (const auto& [path, bytes] : qxtest::filesBelow(data() + "/" + top))
                saves[std::string(top) + "/" + path] = bytes;
        }

        std::vector<bool> renamed;
        std::map<std::string, std::string> expectedFiles, expectedCovers, expectedSaves;
        std::map<std::string, int> expectedRecords = {{otherKey, 7}};
        std::map<std::string, std::string> expectedRows = {{otherKey, "other"}};
        for (const Game& game : games) {
            bool isNew = false;
            for (const auto& [name, bytes] : files) {
                if (bytes == bytesOf(game)) isNew = name != game.oldName;
            }
            const std::string name = isNew ? game.newName : game.oldName;
            const std::string stem = tools::fileStem(name);
            expectedFiles[name] = bytesOf(game);
            if (game.png) expectedCovers[stem + ".png"] = "png of " + game.oldName;
            if (game.jpg) expectedCovers[stem + ".jpg"] = "jpg of " + game.oldName;
            for (const Save& save : game.saves)
                expectedSaves[save.folder + "/" + stem + save.suffix] = saveOf(game, save);
            if (game.plays > 0) expectedRecords[key(name)] = game.plays;
            expectedRows[key(name)] = game.oldName;
            if (game.oldName != game.newName) renamed.push_back(isNew);
        }
        EXPECT_EQ(files, expectedFiles);
        EXPECT_EQ(covers, expectedCovers);
        EXPECT_EQ(saves, expectedSaves);
        library::Library library;
        EXPECT_TRUE(library.load());
        std::map<std::string, int> records;
        for (const auto& [recordKey, entry] : library.entries) records[recordKey] = entry.plays;
        EXPECT_EQ(records, expectedRecords);
        for (size_t i = 1; i < renamed.size(); ++i)
            EXPECT_FALSE(renamed[i] && !renamed[i - 1]) << "renamed out of batch order";
        // Each row of the library check is its game's, under the name the file has: the next
        // check misses none of them.
        std::vector<tools::SnapRecord> snapshot;
        EXPECT_TRUE(tools::LibrarySnapshot::load(platform::kLibrarySnapshotFile, snapshot));
        std::map<std::string, std::string> rows;
        for (const tools::SnapRecord& row : snapshot) rows[row.path] = row.system;
        EXPECT_EQ(rows, expectedRows);
        EXPECT_EQ(snapshot.size(), expectedRows.size());
        std::set<std::string> config;
        for (const auto& entry : std::filesystem::directory_iterator(data() + "/config/quorvex"))
            config.insert(entry.path().filename());
        EXPECT_EQ(config.count("library.tsv.renamed"), 0u);
        EXPECT_EQ(config.count("library.tsv.tmp"), 0u);
        EXPECT_EQ(config.count("library-snapshot.tsv.renamed"), 0u);
        return renamed;
    }

    // The whole batch under its old names with nothing left to undo, or (for an undo stopped
    // before it began) the whole batch still renamed and undoable.
    void checkAllOldOrAllNew(const std::string& where, bool allowNew) const {
        const std::vector<bool> renamed = checkWhole(where);
        const bool allNew = allowNew && renamed == std::vector<bool>(renamed.size(), true);
        if (!allNew) {
            EXPECT_EQ(renamed, std::vector<bool>(renamed.size(), false)) << where;
        }
        EXPECT_EQ(NameFixer::hasUndo(), allNew) << where;
    }
};

TEST_F(RenameKillTest, RenameAllStoppedAnywhereKeepsEveryRecordOnItsGameAndCanBeUndone) {
    int stopAt = 0;
    for (;; ++stopAt) {
        writeFixture();
        const std::string where = "rename all stopped before change " + std::to_string(stopAt);
        const ChildEnd run = runStopped(stopAt, [this] { renameAll(batch()); });
        startUpStoppedAnywhere(where);
        const std::vector<bool> renamed = checkWhole(where);
        const bool anyRenamed = std::find(renamed.begin(), renamed.end(), true) != renamed.end();
        EXPECT_EQ(NameFixer::hasUndo(), anyRenamed) << where;
        if (run == ChildEnd::finished) {
            EXPECT_EQ(renamed, std::vector<bool>(renamed.size(), true));
            break;
        }
        undoAll();
        checkAllOldOrAllNew(where + ", then undone", false);
    }
    // At least a journal line and a move for each of the six renames and their six saves
    // came under test.
    EXPECT_GE(stopAt, 28);
}

TEST_F(RenameKillTest, UndoStoppedAnywhereIsFinishedAtTheNextStart) {
    int stopAt = 0;
    for (;; ++stopAt) {
        writeFixture();
        renameAll(batch());
        ASSERT_EQ(checkWhole("renamed"), std::vector<bool>(6, true));
        const std::string where = "undo stopped before change " + std::to_string(stopAt);
        const ChildEnd run = runStopped(stopAt, undoAll);
        startUpStoppedAnywhere(where);
        checkAllOldOrAllNew(where, true);
        if (run == ChildEnd::finished) break;
    }
    EXPECT_GE(stopAt, 26);
}

TEST_F(RenameKillTest, AListWrittenByAnOlderProgramIsLeftAsItIs) {
    // Such a list was written after its renames and the records moved after the batch: the
    // start leaves both alone, and the undo still reads it.
    writeGame("Mario (USA).sfc", "mario");
    library::Library library;
    library.entries[key("Mario (USA).sfc")].plays = 3;
    library.entries[key("mario.sfc")].plays = 9;  // a newer game under the old name
    ASSERT_TRUE(library.save());
    const std::string list = "sdmc:/roms/snes\tmario.sfc\tMario (USA).sfc\r\n";
    qxtest::writeFile(data() + "/config/quorvex/rename-undo.tsv", list);
    startUp();
    EXPECT_EQ(qxtest::readFile(data() + "/config/quorvex/rename-undo.tsv"), list);
    library::Library loaded;
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(loaded.entries[key("Mario (USA).sfc")].plays, 3);
    EXPECT_EQ(loaded.entries[key("mario.sfc")].plays, 9);
}

}  // namespace
