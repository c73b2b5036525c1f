#include "platform/data_folder.h"

#include <shlobj.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>

#include "platform/whole_file.h"

namespace platform {

// portable.txt (file or folder) in the app folder -> the app folder; else the Documents
// folder (accountHome: the shell's known folder) followed by "\Quorvex". Without a Documents
// folder the app folder holds the data.
DataFolderChoice chooseDataFolder(const std::string& appFolder, const DataFolderLookups& lookups) {
    DataFolderChoice choice;
    if (lookups.exists(appFolder + "\\portable.txt")) {
        choice.folder = appFolder;
        choice.portable = true;
        return choice;
    }
    const std::string documents = lookups.accountHome ? lookups.accountHome() : "";
    if (documents.empty()) {
        choice.folder = appFolder;
        choice.homeMissing = true;
        return choice;
    }
    choice.folder = documents + "\\Quorvex";
    return choice;
}

std::string userHomeFolder() {
    const char* profile = std::getenv("USERPROFILE");
    return profile ? profile : "";
}

DataFolderLookups systemLookups() {
    DataFolderLookups lookups;
    lookups.environment = [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return std::string(value ? value : "");
    };
    lookups.exists = [](const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    lookups.readText = [](const std::string& path) { return readFileBytes(path); };
    lookups.accountHome = [] {
        char buffer[MAX_PATH] = {};
        if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buffer) !=
            S_OK) {
            return std::string();
        }
        return std::string(buffer);
    };
    return lookups;
}

}  // namespace platform
