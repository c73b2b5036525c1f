// Zip entry names in whatever form the tool that wrote them chose: flagged UTF-8, code page 437
// (as Windows zip tools write names without the UTF-8 flag), unflagged UTF-8 (as Info-ZIP's zip
// writes them on Linux), or an Info-ZIP Unicode Path field beside them. The archives are
// written by Python's zipfile with the name bytes and fields each case asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_shims.h"
#include "platform/file_walk.h"
#include "platform/platform_names.h"
#include "platform/whole_file.h"
#include "store/store.h"
#include "store/zip_reader.h"
#include "tests/support/child_process.h"
#include "tests/support/store_sources.h"
#include "tests/support/test_folders.h"
#include "tests/support/update_archives.h"

namespace {

using updatetest::ArchiveEntry;
using updatetest::NameForm;

// Python's own reading of the bytes 0x80 to 0xFF in code page 437, in UTF-8.
std::string pythonsUpperHalf() {
    const qxtest::ChildResult result = qxtest::runChild(
        {"/usr/bin/python3", "-c",
         "import sys; sys.stdout.buffer.write(bytes(range(128, 256)).decode('cp437').encode())"});
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    return result.output;
}

TEST(ZipNames, EveryWayOfStoringANameReadsAsItsUtf8Name) {
    const std::string upperHalf = pythonsUpperHalf();
    ASSERT_FALSE(upperHalf.empty());
    const struct {
        const char* what;
        std::string stored;
        NameForm form;
        std::string name;
    } cases[] = {
        {"code page 437", "Café.txt", {"cp437", "", false}, "Café.txt"},
        {"code page 437's upper half", upperHalf, {"cp437", "", false}, upperHalf},
        {"flagged UTF-8", "Café 山田.txt", {"", "", false}, "Café 山田.txt"},
        {"unflagged UTF-8", "Café 山田.txt", {"utf-8", "", false}, "Café 山田.txt"},
        {"a Unicode Path field", "Game ?.txt", {"cp437", "Game 🎮.txt", false}, "Game 🎮.txt"},
        {"a Unicode Path field of another name",
         "Café.txt",
         {"cp437", "Other.txt", true},
         "Café.txt"},
    };
    qxtest::TempFolder folder;
    const std::string path = folder.path() + "/names.zip";
    std::vector<ArchiveEntry> entries;
    std::vector<NameForm> forms;
    for (const auto& c : cases) {
        entries.push_back({c.stored, "", false, -1});
        forms.push_back(c.form);
    }
    updatetest::writeArchive(path, entries, 0, forms);

    platform::FileHandle file(platform::openFile(path.c_str(), "rb"));
    ASSERT_TRUE(file);
    std::vector<store::ZipFileEntry> read;
    ASSERT_TRUE(store::readZipDirectory(file.get(), read));
    ASSERT_EQ(read.size(), std::size(cases));
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, cases[i].name) << cases[i].what;
    }
}

class ZipNamesInstall : public storetest::StoreSourcesTest {};

TEST_F(ZipNamesInstall, ACodePage437NameIsInstalledUnderItsOwnName) {
    const std::string program = std::string("emu") + platform::kProgramSuffix;
    const std::vector<store::StoreModule> modules =
        store::parseCatalog("[emu]\nname=Emu\nkind=url\nsource=" + sources_->site() +
                            "/dl/emu.zip\ndest=sdmc:/emulators/emu/" + program + "\n");
    ASSERT_EQ(modules.size(), 1u);
    sources_->onSite("/dl/emu.zip", {200, zipOf({{"Emu/" + program, "the program", false, 0100755},
                                                 {"Emu/Café.txt", "read me", true, -1}},
                                                {{"", "", false}, {"cp437", "", false}})});

    store::Store store;
    std::string error;
    ASSERT_TRUE(store.installModule(modules[0], {}, error)) << error;
    const std::string folder = data() + "/emulators/emu";
    std::vector<std::string> names = platform::folderEntryNames(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Café.txt", program}));
    EXPECT_EQ(platform::readFileBytes(folder + "/Café.txt"), "read me");
}

}  // namespace
