#pragma once
// Where UTF-8 text crosses into Windows: every name the program holds is UTF-8, and every Win32
// and C runtime call that takes a name gets it as UTF-16 through these, never in the ANSI code
// page (which would turn Japanese or emoji names into "?" and "Pokémon" into other letters).
#include <windows.h>

#include <string>

namespace platform {

// UTF-8 text as UTF-16, for what is not a path (command lines, the environment); invalid bytes
// become U+FFFD.
std::wstring wideText(const std::string& text);
// UTF-16 from Windows (a name, a path, an environment value) as UTF-8.
std::string utf8Of(const wchar_t* text);
std::string utf8Of(const std::wstring& text);
// The value of an environment variable of this process as UTF-8; "" when unset.
std::string environmentValue(const std::string& name);
// A local path as the wide calls take it. A path too long for the plain form (from 248 UTF-16
// units on, CreateDirectory's limit) is made full ('\' only) and given the long form,
// "\\?\C:\..." or "\\?\UNC\server\share\...", so that folders deeper than MAX_PATH can be listed,
// read, written, moved and recycled; a path already in that form is kept as it is.
std::wstring widePath(const std::string& path);
// The plain form of a path that Windows handed back in the long form ("\\?\C:\..." to
// "C:\...", "\\?\UNC\server\..." to "\\server\..."), as UTF-8.
std::string withoutLongPrefix(const std::wstring& path);
// Logs, once per path, that Windows refused it; for the errors that say the name itself is
// refused (too long, not a valid name), not for a file that is just missing.
void noteRefusedPath(const std::string& path, DWORD error);

}  // namespace platform
