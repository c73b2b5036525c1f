#pragma once
// Why one of the program's own files couldn't be read or written, in the words that the screen
// and the log use.
#include <string>

namespace platform {

// True for the errno values of a full disk: no room left, a quota or a size limit reached.
bool isDiskFullError(int error);
// The cause of a failed read or write as a phrase ("the data folder is read-only", "permission
// denied", "settings.ini is a folder", "settings.ini is not a plain file"), from the errno that
// readStoredText or replaceFileContents left; `name` is the file's name, for the causes that are
// the file's own.
std::string fileErrorWords(int error, const std::string& name);

}  // namespace platform
