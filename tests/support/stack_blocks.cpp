/*
 * Finds stack traces in a program's log and the functions they pass through. logTexts strips the
 * line prefixes, findBlocks gathers each header with the indented lines under it, and blockReaches
 * resolves a block's frames against one binary.
 */
#include "tests/support/stack_blocks.h"

#include <regex>
#include <sstream>

#include "tests/support/child_process.h"

namespace qxtest {

// AddressSanitizer leaves the fatal signals alone, so handlers that the child installs receive
// them.
std::map<std::string, std::string> crashChildEnvironment() {
    return {{"ASAN_OPTIONS",
             "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0:"
             "use_sigaltstack=0:allow_user_segv_handler=1:detect_leaks=0:"
             "detect_stack_use_after_return=0"}};
}

std::vector<std::string> logTexts(const std::string& log) {
    std::vector<std::string> texts;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // A log written in text mode on Windows ends its lines in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "[12:00] started" becomes "started"; a line with no such prefix is kept whole.
        const size_t end = line.find("] ");
        texts.push_back(line.rfind("[", 0) == 0 && end != std::string::npos ? line.substr(end + 2)
                                                                            : line);
    }
    return texts;
}

std::vector<std::vector<std::string>> findBlocks(const std::vector<std::string>& texts,
                                                 const std::string& headerStart) {
    std::vector<std::vector<std::string>> blocks;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].rfind(headerStart, 0) != 0) continue;
        std::vector<std::string> block{texts[i]};
        for (size_t j = i + 1; j < texts.size() && texts[j].rfind("  ", 0) == 0; ++j) {
            block.push_back(texts[j]);
        }
        blocks.push_back(block);
    }
    return blocks;
}

bool blockReaches(const std::vector<std::string>& block, const std::string& binary,
                  const std::string& function) {
    // Without a slash, npos + 1 wraps to 0 and the whole string is the file name.
    const std::string file = binary.substr(binary.rfind('/') + 1);
    const std::regex frame(R"(^  #(\d+) (\S+)\+0x([0-9a-f]+)$)");
    for (const std::string& line : block) {
        std::smatch match;
        // An offset into another module means nothing in this binary, so its frame is passed over.
        if (!std::regex_match(line, match, frame) || match[2] != file) continue;
        unsigned long long offset = std::stoull(match[3], nullptr, 16);
        // Frames above 0 hold return addresses, which point just past the call. One byte back,
        // 0x1a30 to 0x1a2f, is inside the call again, so a call that ends its function isn't
        // credited to the next one.
        if (match[1] != "0") --offset;
        if (resolveOffset(binary, offset).find(function) != std::string::npos) return true;
    }
    return false;
}

}  // namespace qxtest
