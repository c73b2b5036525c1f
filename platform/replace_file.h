#pragma once
#include <string>

namespace platform {

// Replaces a local file's contents whole: writes "<file>.tmp" beside it, flushes it to disk
// and renames it over the file, so a crash or a full disk leaves either the old contents or
// the new ones. When the path is a link, the file it leads to is replaced and the link stays.
// The file keeps its permission bits. False, with the old file untouched, on any failure; in the
// data folder while it isn't here, false at once with errno ENOENT (data_folder_reach.h).
bool replaceFileContents(const std::string& path, const std::string& bytes);
// The same for a file that holds a secret: the new file has its owner's read and write bits
// alone, whatever the old one had, and a link at the path is replaced rather than followed.
bool replacePrivateFileContents(const std::string& path, const std::string& bytes);

}  // namespace platform
