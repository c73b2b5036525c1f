/*
 * Gives a test a throwaway folder tree and plain file helpers to fill and inspect it. FoldersTest
 * holds a TempFolder, creates the app and data folders in it and hands their paths to the platform
 * layer until TearDown. The writers create missing parent folders, while the readers turn a tree
 * into sorted maps or sets that a test can compare whole.
 */
#include "tests/support/test_folders.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/path_mapping.h"

namespace qxtest {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qx-test-XXXXXX").string();
    // mkdtemp replaces the six X's inside `pattern` itself, so the string holds the real path only
    // after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests may leave folders without write permission behind; open them up first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator enters a folder on the next increment, so the mode has to change before
        // that. Links are skipped because chmod would follow them to a target outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            chmod(it->path().string().c_str(), 0755);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

void FoldersTest::SetUp() {
    std::filesystem::create_directories(app());
    std::filesystem::create_directories(data());
    platform::platformSetFoldersForTest(app(), data());
}

void FoldersTest::TearDown() {
    // The folders still exist here, as root_ removes them only when the fixture is destroyed.
    platform::platformSetFoldersForTest("", "");
}

void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

void writeFileWithTime(const std::string& path, const std::string& content, int64_t mtime) {
    // The stream is closed when this returns, so no late flush can replace the time set below.
    writeFile(path, content);
    const auto seconds = static_cast<decltype(timeval::tv_sec)>(mtime);
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

std::string unixLineEnds(const std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\r\nb" becomes "a\r\nb", and a CR at the
        // very end stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    return lines;
}

int occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    // The search resumes one character on, so overlapping matches count: "aa" is found twice in
    // "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string readTextFile(const std::string& path) {
    return unixLineEnds(readFile(path));
}

bool pathExists(const std::string& path) {
    // lstat doesn't follow links, so a dangling link counts as present.
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file()) continue;
        files[std::filesystem::relative(item.path(), folder).generic_string()] =
            readFile(item.path().string());
    }
    return files;
}

std::set<std::string> entriesBelow(const std::string& folder) {
    std::set<std::string> entries;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        entries.insert(std::filesystem::relative(it->path(), folder).generic_string());
    }
    return entries;
}

std::string fixture(const std::string& relativePath) {
    const std::string path = std::string(QX_SOURCE_DIR) + "/tests/" + relativePath;
    EXPECT_TRUE(pathExists(path)) << path;
    return readFile(path);
}

}  // namespace qxtest
