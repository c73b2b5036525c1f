#pragma once
// Each test gets its own temporary app folder and data folder, removed afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace qxtest {

// A fresh temporary folder, removed (without following links) when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Points the platform layer at <temp>/app and <temp>/data for the test's length.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string app() const { return root_.path() + "/app"; }
    std::string data() const { return root_.path() + "/data"; }
    std::string root() const { return root_.path(); }

private:
    TempFolder root_;
};

// Whole-file helpers for fixtures.
void writeFile(const std::string& path, const std::string& content);
// The file written, then given the modification (and access) time `mtime`, in Unix seconds.
void writeFileWithTime(const std::string& path, const std::string& content, int64_t mtime);
// The bytes of a checked-in fixture file, by its path below tests/ ("library/data/...").
std::string fixture(const std::string& relativePath);
// The file's bytes, "" when it can't be read. The read never keeps the program from replacing
// or removing the file meanwhile (on Windows it shares the file's deletion), as a test that
// watches a file mustn't change what it watches.
std::string readFile(const std::string& path);
// A text as a text-mode file or stream holds it on Linux: Windows' CR LF line ends become LF.
std::string unixLineEnds(const std::string& text);
// How often the text holds `what`.
int occurrences(const std::string& text, const std::string& what);
// readFile of a file the program writes in text mode, with unixLineEnds.
std::string readTextFile(const std::string& path);
bool pathExists(const std::string& path);
// Every regular file below a folder with its bytes, by its path below it ('/' between parts).
std::map<std::string, std::string> filesBelow(const std::string& folder);
// Every entry below a folder, folders too, by its path below it ('/' between parts); none for a
// folder that isn't there.
std::set<std::string> entriesBelow(const std::string& folder);

}  // namespace qxtest
