/*
 * Derives a game's resume state path from the emulator it resolves to, and fills the Continue
 * shelf with recently played games whose state file exists. Recently played has to be filled
 * before buildContinue runs. originOf caches what it reads beside a state, and buildContinue
 * empties that cache.
 */
#include "library/resume_states.h"

#include <cstdio>
#include <map>

#include "library/collections.h"
#include "library/emulator_choice.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace library {

namespace {

// Lives for the whole process, across UI sessions.
std::map<std::string, std::string> originCache;

std::string withoutExtension(const std::string& name) {
    // Only the last dot counts: a.b.zip gives a.b, and a name without a dot comes back whole,
    // since substr then gets npos.
    return name.substr(0, name.find_last_of('.'));
}

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

std::string readOrigin(const std::string& statePath) {
    // A device's name on one line.
    std::string text;
    if (platform::readWholeFile(statePath + ".from", text, 4096) != platform::FileRead::whole)
        return "";
    std::string line = text.substr(0, text.find('\n'));
    // Text after a tab is dropped, so a line of Switch, a tab and more still matches.
    line = line.substr(0, line.find('\t'));
    // The line end is not part of the device name, whether or not a tab came first.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line == "Switch" ? "Switch" : "";
}

}  // namespace

std::string resumeStatePath(const std::vector<System>& systems, Library& library,
                            const Game& game) {
    const std::string emulator = resolveEmulator(systems, library, game);
    if (emulator.empty()) return "";
    const std::string engine = coreFromCorePath(emulator);
    // Engine states are named by the game's title, the runner's below by its file name.
    if (!engine.empty())
        return std::string(platform::kStatesFolder) + "/" + engine + "/" + game.title + ".auto";
    const std::string core = coreNameFor(systems, game, emulator);
    if (!core.empty() && systems[static_cast<size_t>(game.system)].passGame) {
        return std::string(platform::kRunnerSavesFolder) + "/" + core + "/" +
               withoutExtension(platform::fileName(game.file)) + ".auto";
    }
    return "";
}

void buildContinue(std::vector<System>& collections, const std::vector<System>& systems,
                   Library& library) {
    if (collections.size() <= kContinueCollection) return;
    std::vector<Game>& shelf = collections[kContinueCollection].games;
    shelf.clear();
    originCache.clear();
    for (const Game& game : collections[kRecentlyPlayedCollection].games) {
        // The limit counts games already on the shelf, so recent games without a state use up no
        // place.
        if (shelf.size() >= kContinueLength) break;
        const std::string state = resumeStatePath(systems, library, game);
        if (!state.empty() && exists(state)) shelf.push_back(game);
    }
}

std::string originOf(const std::string& statePath) {
    if (statePath.empty()) return "";
    const auto cached = originCache.find(statePath);
    if (cached != originCache.end()) return cached->second;
    // An empty answer is cached too, so a state without an origin file isn't looked up on each
    // call.
    return originCache[statePath] = readOrigin(statePath);
}

}  // namespace library
