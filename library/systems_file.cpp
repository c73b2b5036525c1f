/*
 * Turns the text of systems.ini into System records and, on the loading path, scans their ROM
 * folders. Each line short enough is parsed alone: its positional fields are set first, then its
 * key=value options, and the flat-scan decision comes last because it needs both the extensions
 * and the scan option. Lines that describe no system are dropped, and reading stops adding at
 * kMaxSystems. Scanning then fills in the games and whether each system is installed.
 */
#include "library/systems_file.h"

#include <cstdio>
#include <cstring>

#include "library/art_names.h"
#include "library/colour_text.h"
#include "library/rom_scan.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace library {

namespace {

using platform::lowerCased;
using platform::splitFields;
using platform::trim;

// The field must hold a '='. Only the first one splits it, so "args=-x=1" gives the value "-x=1".
// A repeated key replaces the earlier value, except that the alt lists grow; unknown keys are
// ignored.
void applyOption(const std::string& field, System& system) {
    const size_t equals = field.find('=');
    const std::string key = lowerCased(trim(field.substr(0, equals)));
    const std::string value = trim(field.substr(equals + 1));
    if (key == "clock") {
        system.clock = lowerCased(value);
    } else if (key == "args") {
        system.args = value;
    } else if (key == "art") {
        system.artName = value;
    } else if (key == "inside") {
        // A value with a parent step is dropped and the earlier one kept, so the appended path
        // can't climb out of the game's folder.
        if (!platform::hasParentStep(value)) system.inside = value;
    } else if (key == "core") {
        system.core = value;
    } else if (key == "scan") {
        const std::string mode = lowerCased(value);
        // Any other word, a misspelt one too, means automatic.
        system.scanMode = mode == "flat" ? 1 : mode == "deep" ? 2 : 0;
    } else if (key == "alt") {
        for (const std::string& item : splitFields(value, ';')) {
            const std::string path = trim(item);
            if (!path.empty()) system.alternatives.push_back(path);
        }
    } else if (key == "altargs" || key == "altmode") {
        // Empty items stay so that the positions line up with the alternatives.
        auto& list = key == "altargs" ? system.altArgs : system.altModes;
        for (const std::string& item : splitFields(value, ';')) list.push_back(trim(item));
    }
}

bool isFlatExtension(const std::string& extension) {
    return extension == "exe" || extension == "bat" || extension == "com" || extension == "pak";
}

}  // namespace

// Expects a fresh System, since extensions and alternatives are appended and absent fields keep
// their defaults. When it returns false, system is untouched.
bool parseSystemLine(const std::string& rawLine, System& system) {
    const std::string line = trim(rawLine);
    if (line.empty() || line[0] == '#') return false;
    std::vector<std::string> fields = splitFields(line, '|');
    if (fields.size() < 4) return false;
    for (std::string& field : fields) field = trim(field);

    system.name = fields[0];
    system.romFolder = fields[1];
    system.emulator = fields[2];
    for (const std::string& item : splitFields(fields[3], ',')) {
        system.extensions.push_back(lowerCased(trim(item)));
    }
    if (fields.size() > 4) {
        const std::string mode = lowerCased(fields[4]);
        if (mode == "none") {
            system.passGame = false;
        } else if (mode == "name" || mode == "id") {
            system.argMode = mode;
        }
    }
    if (fields.size() > 5) system.colour = parseHexColour(fields[5], system.colour);
    // Before the seventh field, so that an art name given there or in an option wins.
    system.artName = artNameForFolder(system.romFolder);
    if (fields.size() > 6) {
        // The seventh field has two forms: with a '=' it is an option, otherwise a plain art name.
        // Later fields count only as options.
        if (fields[6].find('=') != std::string::npos) {
            applyOption(fields[6], system);
        } else if (!fields[6].empty()) {
            system.artName = fields[6];
        }
    }
    for (size_t i = 7; i < fields.size(); ++i) {
        if (fields[i].find('=') != std::string::npos) applyOption(fields[i], system);
    }

    bool flatByExtension = false;
    for (const std::string& extension : system.extensions) {
        if (isFlatExtension(extension)) flatByExtension = true;
    }
    // An explicit scan option beats the extensions: "exe" alone scans flat, but with scan=deep the
    // mode is 2 and subfolders are entered.
    system.flatScan = system.scanMode == 1 || (system.scanMode == 0 && flatByExtension);
    return true;
}

std::vector<System> readSystems(bool* tooMany, int* readError) {
    std::vector<System> systems;
    bool more = false;
    size_t longLines = 0;
    std::string text;
    const platform::StoredRead read =
        platform::readStoredText(platform::kSystemsFile, text, kMaxSystemsReadBytes);
    if (readError) *readError = read.error;
    if (read.found == platform::FileFound::unreadable) {
        platform::logLine("systems.ini can't be read (%s)", std::strerror(read.error));
    }
    platform::forEachLine(text, [&](std::string_view line) {
        // The callback can't end the walk, so the remaining lines just fall through here.
        if (more) return;
        if (line.size() > kMaxSystemsLineBytes) {
            ++longLines;
            return;
        }
        System system;
        if (!parseSystemLine(std::string(line), system)) return;
        // Tested only after a successful parse, so comments or blank lines after the last
        // permitted system don't report too many.
        if (systems.size() == kMaxSystems) {
            more = true;
            return;
        }
        systems.push_back(std::move(system));
    });
    if (longLines > 0) {
        platform::logLine("systems.ini: %zu lines longer than %zu bytes passed over", longLines,
                          kMaxSystemsLineBytes);
    }
    if (more) {
        platform::logLine("systems.ini lists more than %zu systems: only the first %zu are read",
                          kMaxSystems, kMaxSystems);
    }
    if (tooMany) *tooMany = more;
    return systems;
}

std::vector<System> loadSystems(bool* tooMany, int* readError) {
    std::vector<System> systems = readSystems(tooMany, readError);
    // Runs on the finished list, because each game stores its system's position in it.
    scanSystems(systems);
    return systems;
}

}  // namespace library
