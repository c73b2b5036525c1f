#include "platform/trash.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace platform {

namespace {

std::wstring wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring result(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, result.data(), length);
    result.resize(static_cast<size_t>(length - 1));
    return result;
}

}  // namespace

// The Recycle Bin through the shell's file operation, silently and with undo allowed; false,
// with the item left where it was, when the shell did not move it.
bool moveToTrash(const std::string& path) {
    std::wstring from = wide(path);
    if (from.empty()) return false;
    from.push_back(L'\0');  // the list of names ends with two NULs
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted) return false;
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The Recycle Bin is the shell's own: there is no folder of ours to name.
std::string homeTrashFolder() {
    return "";
}

}  // namespace platform
