/*
 * Runs chooseDataFolder on made-up machines and compares the folder it picks. Its questions about
 * environment, files and the account's home go through lookups that answer from a Machine's maps,
 * so the real system's settings do not change the result. A table covers portable mode, the ways
 * user-dirs.dirs can name the Documents folder, and the fallbacks when no home is known.
 */
#include "platform/data_folder.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// Files maps a path to its text; entries holds paths that merely exist. Table rows fill the
// members by position, so their order matters.
struct Machine {
    std::map<std::string, std::string> environment;
    std::map<std::string, std::string> files;
    std::set<std::string> entries;
    std::string accountHome;
};

// The lambdas hold the machine by reference, so the lookups may not outlive this call. A missing
// variable or file reads as an empty string.
platform::DataFolderChoice chooseOn(const Machine& machine) {
    platform::DataFolderLookups lookups;
    lookups.environment = [&](const std::string& name) {
        const auto found = machine.environment.find(name);
        return found == machine.environment.end() ? std::string() : found->second;
    };
    // A path listed in files exists as well, so a case need not name it twice.
    lookups.exists = [&](const std::string& path) {
        return machine.entries.count(path) > 0 || machine.files.count(path) > 0;
    };
    lookups.readText = [&](const std::string& path) {
        const auto found = machine.files.find(path);
        return found == machine.files.end() ? std::string() : found->second;
    };
    lookups.accountHome = [&] { return machine.accountHome; };
    return platform::chooseDataFolder("/opt/qx", lookups);
}

// The program's folder is /opt/qx in every case. With HOME=/h, the value "$HOME/Dokumente" becomes
// /h/Dokumente, and /Quorvex is added to it; portable mode gives the program's folder with nothing
// added.
TEST(DataFolder, ChoosesPortableModeOrTheDocumentsFolder) {
    const std::string dirs = "/h/.config/user-dirs.dirs";
    const struct {
        const char* what;
        Machine machine;
        std::string folder;
    } cases[] = {
        {"portable.txt beside the program",
         {{{"HOME", "/h"}}, {}, {"/opt/qx/portable.txt"}, ""},
         "/opt/qx"},
        {"no user-dirs.dirs", {{{"HOME", "/h"}}, {}, {}, ""}, "/h/Documents/Quorvex"},
        {"HOME with a trailing slash", {{{"HOME", "/h/"}}, {}, {}, ""}, "/h/Documents/Quorvex"},
        {"a translated Documents folder",
         {{{"HOME", "/h"}},
          {{dirs,
            "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"}},
          {},
          ""},
         "/h/Dokumente/Quorvex"},
        {"an absolute Documents folder, last assignment wins",
         {{{"HOME", "/h"}},
          {{dirs, "XDG_DOCUMENTS_DIR=\"$HOME/a\"\r\n  XDG_DOCUMENTS_DIR=\"/srv/docs/\"\r\n"}},
          {},
          ""},
         "/srv/docs/Quorvex"},
        {"shell escapes in the value",
         {{{"HOME", "/h"}}, {{dirs, "XDG_DOCUMENTS_DIR=\"$HOME/A \\\"B\\\"\"\n"}}, {}, ""},
         "/h/A \"B\"/Quorvex"},
        {"Documents switched off by naming the home folder",
         {{{"HOME", "/h"}}, {{dirs, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n"}}, {}, ""},
         "/h/Documents/Quorvex"},
        {"a commented or relative value is ignored",
         {{{"HOME", "/h"}},
          {{dirs,
            "# XDG_DOCUMENTS_DIR=\"/x\"\nXDG_DOCUMENTS_DIR=\"docs\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOMEDIR/y\"\n"}},
          {},
          ""},
         "/h/Documents/Quorvex"},
        {"XDG_CONFIG_HOME names the folder of user-dirs.dirs",
         {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/cfg"}},
          {{"/cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/d\"\n"},
           {dirs, "XDG_DOCUMENTS_DIR=\"/e\"\n"}},
          {},
          ""},
         "/d/Quorvex"},
        {"a relative XDG_CONFIG_HOME is ignored",
         {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "cfg"}},
          {{dirs, "XDG_DOCUMENTS_DIR=\"/e\"\n"}},
          {},
          ""},
         "/e/Quorvex"},
        {"no HOME: the user database's home",
         {{}, {}, {}, "/home/acc"},
         "/home/acc/Documents/Quorvex"},
        {"a relative HOME counts as none",
         {{{"HOME", "h"}}, {}, {}, "/home/acc"},
         "/home/acc/Documents/Quorvex"},
        {"no home at all: the app folder, never the file-system root", {{}, {}, {}, ""}, "/opt/qx"},
    };
    for (const auto& c : cases) {
        const platform::DataFolderChoice choice = chooseOn(c.machine);
        EXPECT_EQ(choice.folder, c.folder) << c.what;
        // The portable row is known by its description, so changing that text there means changing
        // it here.
        EXPECT_EQ(choice.portable, std::string(c.what) == "portable.txt beside the program")
            << c.what;
    }
    // The flag tells the last resort from a normal choice: it is set when neither HOME nor the
    // account gives a home, and clear once HOME does.
    EXPECT_TRUE(chooseOn({{}, {}, {}, ""}).homeMissing);
    EXPECT_FALSE(chooseOn({{{"HOME", "/h"}}, {}, {}, ""}).homeMissing);
}

}  // namespace
