#pragma once
// Why one of the program's own files couldn't be read or written, in the words that the screen
// and the log use.
#include <string>

namespace platform {

// True for the errno values of a full disk: no room left, a quota or a size limit reached.
bool isDiskFullError(int error);
// True for the errno values of a write that the system refuses whichever file it is: a full
// disk, a read-only folder, a folder the user may not write to. Every other write to the same
// place would be refused too, so a run that writes there ends at the first and says why.
bool isRefusedWrite(int error);
// The cause of a failed read or write as a phrase ("the data folder is read-only", "permission
// denied", "settings.ini is a folder", "settings.ini is not a plain file"), from the errno that
// readStoredText or replaceFileContents left; `name` is the file's name, for the causes that are
// the file's own.
std::string fileErrorWords(int error, const std::string& name);

}  // namespace platform
