#pragma once
// Where "sdmc:" lives: the app folder in portable mode, else Quorvex in the Documents folder.
#include <functional>
#include <string>

namespace platform {

// What the choice looks at, so that tests can give it any machine.
struct DataFolderLookups {
    std::function<std::string(const std::string&)> environment;  // "" when unset
    std::function<bool(const std::string&)> exists;              // a file or a folder
    std::function<std::string(const std::string&)> readText;     // "" when unreadable
    std::function<std::string()> accountHome;  // home folder from the user database, or ""
};

struct DataFolderChoice {
    std::string folder;
    bool portable = false;     // portable.txt lies in the app folder
    bool homeMissing = false;  // no home folder known: the app folder stands in
};

// portable.txt (file or folder) in the app folder -> the app folder. Otherwise
// XDG_DOCUMENTS_DIR from ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs (ignored when it is
// the home folder itself), else $HOME/Documents; then "/Quorvex". $HOME comes from the
// environment, else from the user database; without any home the app folder is used, never
// a folder at the file-system root.
DataFolderChoice chooseDataFolder(const std::string& appFolder, const DataFolderLookups& lookups);
// The lookups of this process and machine.
DataFolderLookups systemLookups();
// $HOME when it is an absolute path, else the home folder of the user database, else "".
std::string userHomeFolder();

}  // namespace platform
