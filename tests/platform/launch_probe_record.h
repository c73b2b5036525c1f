/*
 * Turns the probe's text record into fields a test can compare: the text is split into lines, and
 * each line is sorted by the prefix it starts with.
 */
#pragma once
// Reads what tests/platform/programs/launch_probe recorded.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_folders.h"

namespace qxtest {

// A field whose line is absent keeps its default, so pid 0 means that no pid was recorded.
struct ProbeRecord {
    std::vector<std::string> args;  // argv[0] included
    std::string cwd, path;
    int pid = 0, grandchild = 0;
    std::string text;  // the whole file
};

inline ProbeRecord readProbeRecord(const std::string& file) {
    ProbeRecord record;
    record.text = readFile(file);
    std::istringstream lines(record.text);
    std::string line;
    while (std::getline(lines, line)) {
        // Each offset is its prefix's length: "path:/bin" gives "/bin". Repeated arg lines add up
        // in order; for the others the last line wins.
        if (line.rfind("arg:", 0) == 0) record.args.push_back(line.substr(4));
        if (line.rfind("cwd:", 0) == 0) record.cwd = line.substr(4);
        if (line.rfind("path:", 0) == 0) record.path = line.substr(5);
        if (line.rfind("pid:", 0) == 0) record.pid = std::atoi(line.c_str() + 4);
        if (line.rfind("grandchild:", 0) == 0) record.grandchild = std::atoi(line.c_str() + 11);
    }
    return record;
}

}  // namespace qxtest
