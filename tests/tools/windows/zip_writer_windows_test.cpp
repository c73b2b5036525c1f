// The Windows edition's backups are laid out for Windows' own zip reader: entries made on MS-DOS
// whose names carry the UTF-8 flag, with no Unix mode bits.
#include <gtest/gtest.h>

#include <string>

#include "platform/folder_trees.h"
#include "platform/replace_file.h"
#include "tests/support/test_folders.h"
#include "tools/zip_writer.h"

namespace {

class ZipWriterWindowsTest : public qxtest::FoldersTest {};

unsigned u16(const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

unsigned u32(const std::string& bytes, size_t at) {
    return u16(bytes, at) | u16(bytes, at + 2) << 16;
}

TEST_F(ZipWriterWindowsTest, EntriesSayMsDosWithUtf8NamesAndNoModeBits) {
    const std::string name =
        "retroarch/saves/\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\x83\xE3\x83\x88 (Japan).srm";
    // Through the platform's own calls, which take a UTF-8 name whole.
    ASSERT_TRUE(platform::makeFolderPath(data() + "/retroarch/saves", 0755));
    ASSERT_TRUE(platform::replaceFileContents(data() + "/" + name, "save"));
    const std::string archive = "sdmc:/backup.zip";
    std::string error;
    ASSERT_TRUE(tools::writeZip(archive, {"sdmc:/" + name}, error)) << error;

    const std::string bytes = qxtest::readFile(data() + "/backup.zip");
    const size_t central = 30 + name.size() + 4;
    ASSERT_EQ(bytes.size(), central + 46 + name.size() + 22);
    EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(u16(bytes, 6), 0x800u);  // the local header's flags
    EXPECT_EQ(bytes.substr(central, 4), "PK\x01\x02");
    EXPECT_EQ(u16(bytes, central + 4), 20u);  // version made by: 2.0 on MS-DOS
    EXPECT_EQ(u16(bytes, central + 8), 0x800u);
    EXPECT_EQ(u32(bytes, central + 38), 0u);  // external attributes
    EXPECT_EQ(bytes.substr(central + 46, name.size()), name);
}

}  // namespace
