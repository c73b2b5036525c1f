// The release archive that the build makes installs through the update installer: the program
// and its shipped data land in the app folder byte for byte; its systems.ini names this
// edition's own emulators only; it holds the built-in theme's fonts and their licences.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"
#include "store/update_installer.h"
#include "store/zip_reader.h"
#include "tests/support/test_folders.h"

namespace {

TEST(ReleaseArchive, TheUpdateInstallerInstallsThisBuild) {
    ASSERT_TRUE(std::filesystem::exists(QX_RELEASE_ARCHIVE)) << QX_RELEASE_ARCHIVE;
    qxtest::TempFolder root;
    const std::string app = root.path() + "/app";
    std::filesystem::create_directories(app);
    qxtest::writeFile(app + "/" + platform::kProgramFileName, "the old program");
    platform::platformSetFoldersForTest(app, root.path() + "/data");
    std::string error;
    std::atomic<float> progress{0.0f};
    const bool installed = store::installProgramFiles(QX_RELEASE_ARCHIVE, error, progress);
    platform::platformSetFoldersForTest("", "");
    ASSERT_TRUE(installed) << error;
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(qxtest::readFile(app + "/" + platform::kProgramFileName),
              qxtest::readFile(QX_QUORVEX_BINARY));
    EXPECT_EQ(qxtest::readFile(app + "/data/config/quorvex/systems.ini"),
              qxtest::readFile(std::string(QX_SHIPPED_DATA_DIR) + "/config/quorvex/systems.ini"));
}

// The emulators a systems.ini line names: its third field and every alt= one.
std::vector<std::string> emulatorsOf(const std::string& line) {
    const std::vector<std::string> fields = platform::splitFields(line, '|');
    std::vector<std::string> programs;
    if (fields.size() < 4) return programs;
    programs.push_back(platform::trim(fields[2]));
    for (size_t i = 4; i < fields.size(); ++i) {
        const std::string field = platform::trim(fields[i]);
        if (field.rfind("alt=", 0) != 0) continue;
        for (const std::string& alt : platform::splitFields(field.substr(4), ';')) {
            programs.push_back(platform::trim(alt));
        }
    }
    return programs;
}

TEST(ReleaseArchive, ItsSystemsNameThisEditionsProgramsOnly) {
    platform::FileHandle zip(std::fopen(QX_RELEASE_ARCHIVE, "rb"));
    ASSERT_TRUE(zip) << QX_RELEASE_ARCHIVE;
    std::vector<store::ZipFileEntry> entries;
    ASSERT_TRUE(store::readZipDirectory(zip.get(), entries));
    qxtest::TempFolder folder;
    const std::string unpacked = folder.path() + "/systems.ini";
    bool found = false;
    for (const store::ZipFileEntry& entry : entries) {
        if (entry.name != "Quorvex-Halvorn/data/config/quorvex/systems.ini") continue;
        ASSERT_EQ(store::extractToTemporary(zip.get(), entry, unpacked, 0644),
                  store::ZipExtract::Done);
        found = true;
    }
    ASSERT_TRUE(found);

    std::istringstream lines(qxtest::readFile(unpacked));
    int systems = 0;
    for (std::string line; std::getline(lines, line);) {
        line = platform::trim(line);
        if (line.empty() || line[0] == '#') continue;
        ++systems;
        const std::vector<std::string> programs = emulatorsOf(line);
        ASSERT_FALSE(programs.empty()) << line;
        for (const std::string& program : programs) {
            const std::string lower = platform::lowerCased(program);
#ifdef _WIN32
            // A program the Store installs, in its own folder under sdmc:/emulators.
            EXPECT_EQ(lower.rfind("sdmc:/emulators/", 0), 0u) << line;
            EXPECT_EQ(std::count(lower.begin(), lower.end(), '/'), 3) << line;
            EXPECT_TRUE(lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0)
                << line;
#else
            // One of Debian's programs.
            EXPECT_TRUE(lower.rfind("/usr/bin/", 0) == 0 || lower.rfind("/usr/games/", 0) == 0)
                << line;
            EXPECT_EQ(lower.find(".exe"), std::string::npos) << line;
#endif
        }
    }
    EXPECT_EQ(systems, 21);
}

// The fonts are fetched, not kept in the tree: an archive packed without them draws every
// screen in the system font. Their licence (SIL Open Font License) travels with them.
TEST(ReleaseArchive, HoldsTheBuiltInThemesFontsWithTheirLicences) {
    platform::FileHandle zip(std::fopen(QX_RELEASE_ARCHIVE, "rb"));
    ASSERT_TRUE(zip) << QX_RELEASE_ARCHIVE;
    std::vector<store::ZipFileEntry> entries;
    ASSERT_TRUE(store::readZipDirectory(zip.get(), entries));
    std::vector<std::string> files = {QX_REGULAR_FONT, QX_BOLD_FONT, QX_TITLE_FONT};
    const std::vector<std::string> licences = platform::splitFields(QX_FONT_LICENCES, ',');
    // One licence for each family: Space Grotesk (regular and bold) and Unbounded.
    EXPECT_EQ(licences.size(), 2u) << QX_FONT_LICENCES;
    files.insert(files.end(), licences.begin(), licences.end());
    for (const std::string& file : files) {
        const std::string name = "Quorvex-Halvorn/data/config/quorvex/fonts/" + file;
        const auto entry =
            std::find_if(entries.begin(), entries.end(),
                         [&](const store::ZipFileEntry& e) { return e.name == name; });
        ASSERT_TRUE(entry != entries.end()) << name << " is not in " << QX_RELEASE_ARCHIVE;
        EXPECT_GT(entry->size, 0u) << name;
    }
    // The data folder that the install lays out (and the archive packs) holds each licence's
    // text.
    for (const std::string& licence : licences) {
        const std::string path =
            std::string(QX_SHIPPED_DATA_DIR) + "/config/quorvex/fonts/" + licence;
        EXPECT_NE(platform::readFileText(path).find("SIL Open Font License, Version 1.1"),
                  std::string::npos)
            << path;
    }
}

}  // namespace
