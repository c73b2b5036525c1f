#pragma once
// Reading the crash and hang blocks of a log, and resolving their frames with addr2line.
#include <map>
#include <string>
#include <vector>

namespace qxtest {

// ASAN_OPTIONS for a child whose own handlers must see its faults: the sanitizer's handlers
// and its alternate stack stay out of the way.
std::map<std::string, std::string> crashChildEnvironment();

// The log's lines without their "[     1.234] " prefix.
std::vector<std::string> logTexts(const std::string& log);
// Every block whose header starts with `headerStart`: the header and the indented lines after it.
std::vector<std::vector<std::string>> findBlocks(const std::vector<std::string>& texts,
                                                 const std::string& headerStart);
// The function addr2line names for an offset in a binary ("??" when none).
std::string resolveOffset(const std::string& binary, unsigned long long offset);
// True when a frame line "  #n <module>+0x..." of `block` for the binary's file resolves to
// a function whose name contains `function`. Frames after the first hold return addresses,
// which are resolved one byte earlier so that a call at a function's end stays inside it.
bool blockReaches(const std::vector<std::string>& block, const std::string& binary,
                  const std::string& function);

}  // namespace qxtest
