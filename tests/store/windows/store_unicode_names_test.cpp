// A Store zip whose entries have names outside the ANSI code page is installed on Windows under
// those names, in a data folder whose own path has such letters too (as below a user name like
// "Müller" or "山田"), where the certificate bundle is read from as well.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/whole_file.h"
#include "store/store.h"
#include "tests/support/store_sources.h"

namespace {

using storetest::StoreSources;

class StoreUnicodeNames : public storetest::StoreSourcesTest {};

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* listing = platform::openDir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(listing);
    }
    return names;
}

TEST_F(StoreUnicodeNames, AZipEntryIsInstalledUnderItsOwnName) {
    const std::string dataFolder = root() + "/Données 山田";
    ASSERT_TRUE(platform::makeFolderPath(dataFolder + "/config/quorvex", 0755));
    platform::copyFile(data() + "/config/quorvex/cacert.pem",
                       dataFolder + "/config/quorvex/cacert.pem");
    platform::platformSetFoldersForTest(app(), dataFolder);
    const std::vector<store::StoreModule> modules = store::parseCatalog(
        "[emu]\nname=Emu\nkind=github\nsource=owner/emu\ndest=sdmc:/emulators/emu/emu.exe\n");
    ASSERT_EQ(modules.size(), 1u);
    const std::string address = sources_->site() + "/dl/v1/emu-x64.zip";
    sources_->onSite("/api/gh/owner/emu/latest", {200, StoreSources::release("v1", {address})});
    sources_->onSite("/dl/v1/emu-x64.zip",
                     {200, zipOf({{"Emu-1.0/emu.exe", "program", true, -1},
                                  {"Emu-1.0/lang/日本語.txt", "こんにちは", true, -1},
                                  {"Emu-1.0/lang/Français 🎮.txt", "bonjour", false, -1}})});

    store::Store store;
    std::string error;
    ASSERT_TRUE(store.installModule(modules[0], {}, error)) << error;
    const std::string lang = dataFolder + "/emulators/emu/lang";
    EXPECT_EQ(namesIn(lang), (std::set<std::string>{"日本語.txt", "Français 🎮.txt"}));
    EXPECT_EQ(platform::readFileBytes(lang + "/日本語.txt"), "こんにちは");
    EXPECT_EQ(platform::readFileBytes(lang + "/Français 🎮.txt"), "bonjour");
    EXPECT_EQ(platform::readFileBytes(dataFolder + "/emulators/emu/emu.exe"), "program");
}

}  // namespace
