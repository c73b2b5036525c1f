/*
 * Reads a whole file unchanged as bytes; one that can't be opened gives an empty string.
 */
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_folders.h"

namespace qxtest {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace qxtest
