// A stand-in for RetroArch that keeps a game's save and state as it does: it reads the
// settings file that --appendconfig names for savefile_directory and savestate_directory, else
// keeps them in the saves and states folders beside its program, and appends a "played" line to
// "<game's stem>.srm" and "<game's stem>.state" there. "-L <core>" is passed over; the last other
// argument is the game. Exits 0, or 1 when a file can't be written.
#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string stemOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find_last_of('.'));
}

// The quoted value of `key = "value"` in the settings file, else empty.
std::string setting(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size() + 1, key + " ") != 0) continue;
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (open != std::string::npos && close > open)
            return line.substr(open + 1, close - open - 1);
    }
    return "";
}

bool appendPlayed(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return false;
    std::fputs("played\n", file);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string config;
    std::string game;
    const std::string option = "--appendconfig=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-L") {
            ++i;
        } else if (argument.compare(0, option.size(), option) == 0) {
            config = argument.substr(option.size());
        } else {
            game = argument;
        }
    }
    std::string saves = config.empty() ? "" : setting(config, "savefile_directory");
    std::string states = config.empty() ? "" : setting(config, "savestate_directory");
    if (saves.empty()) saves = folderOf(argv[0]) + "/saves";
    if (states.empty()) states = folderOf(argv[0]) + "/states";
    const std::string stem = stemOf(game);
    return appendPlayed(saves + "/" + stem + ".srm") && appendPlayed(states + "/" + stem + ".state")
               ? 0
               : 1;
}
