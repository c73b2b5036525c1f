#include "platform/data_folder.h"

#include <shlobj.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>

#include "platform/whole_file.h"
#include "platform/windows/wide_path.h"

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
    return environmentValue("USERPROFILE");
}

DataFolderLookups systemLookups() {
    DataFolderLookups lookups;
    lookups.environment = [](const std::string& name) { return environmentValue(name); };
    lookups.exists = [](const std::string& path) {
        return GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    // user-dirs.dirs: a dozen lines.
    lookups.readText = [](const std::string& path) { return readFileBytes(path, 64 * 1024); };
    lookups.accountHome = [] {
        wchar_t* found = nullptr;
        std::string documents;
        if (SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &found) == S_OK) {
            documents = utf8Of(found);
        }
        CoTaskMemFree(found);
        return documents;
    };
    return lookups;
}

}  // namespace platform
