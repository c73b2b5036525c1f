/*
 * Reads the tab-separated library files as plain text for tests to check. Lookups by key and the
 * map of records both go through libraryLines, which reads the file anew on each call, so a test
 * sees what is on disk at that moment.
 */
#include "tests/support/library_records.h"

#include "platform/text_utils.h"
#include "tests/support/test_folders.h"

namespace qxtest {

namespace {

// The fields of every line but the comments, key first.
std::vector<std::vector<std::string>> libraryLines(const std::string& configFolder) {
    std::vector<std::vector<std::string>> lines;
    for (const std::string& line : platform::splitLines(readFile(configFolder + "/library.tsv"))) {
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(platform::splitFields(line, '\t'));
    }
    return lines;
}

}  // namespace

// The first line with the key wins, unlike in libraryRecords, where a later duplicate replaces an
// earlier one.
std::vector<std::string> libraryRecord(const std::string& configFolder, const std::string& key) {
    for (std::vector<std::string>& fields : libraryLines(configFolder)) {
        if (fields[0] == key) return fields;
    }
    return {};
}

std::map<std::string, std::vector<std::string>> libraryRecords(const std::string& configFolder) {
    std::map<std::string, std::vector<std::string>> records;
    for (std::vector<std::string>& fields : libraryLines(configFolder)) {
        const std::string key = fields[0];
        // Without the key, fields move down by one: the header's column 4 is at index 3 here.
        fields.erase(fields.begin());
        records[key] = std::move(fields);
    }
    return records;
}

std::string libraryField(const std::string& configFolder, const std::string& key, size_t column) {
    const std::vector<std::string> fields = libraryRecord(configFolder, key);
    return column < fields.size() ? fields[column] : "";
}

std::vector<std::string> snapshotPaths(const std::string& configFolder) {
    std::vector<std::string> paths;
    const std::string text = readFile(configFolder + "/library-snapshot.tsv");
    for (const std::string& line : platform::splitLines(text)) {
        // A row without a tab is taken whole, since substr then gets npos as its length.
        if (!line.empty() && line[0] != '#') paths.push_back(line.substr(0, line.find('\t')));
    }
    return paths;
}

}  // namespace qxtest
