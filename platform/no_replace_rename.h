#pragma once
// A rename that never takes the place of an existing entry, for moves of the user's own files
// (game files, their covers) where a file already at the target must survive.
namespace platform {

// Renames the mapped source to the mapped target only while the target name is free, in one
// step: renameat2 with RENAME_NOREPLACE, or on file systems without it link() then unlink()
// (for a folder: a check that the name is free, then rename()).
// 0 on success; -1 with errno EEXIST when the target exists, or the rename's own error.
int renamePathNoReplace(const char* source, const char* target);

}  // namespace platform
