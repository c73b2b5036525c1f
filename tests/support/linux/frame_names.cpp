/*
 * Turns an offset in a binary into a function name by running addr2line and keeping the first line
 * it prints.
 */
#include <cstdio>

#include "tests/support/child_process.h"
#include "tests/support/stack_blocks.h"

namespace qxtest {

std::string resolveOffset(const std::string& binary, unsigned long long offset) {
    char address[32];
    snprintf(address, sizeof address, "0x%llx", offset);
    const ChildResult result = runChild({"/usr/bin/addr2line", "-f", "-C", "-e", binary, address});
    const size_t end = result.output.find('\n');
    return result.output.substr(0, end);
}

}  // namespace qxtest
