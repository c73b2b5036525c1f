#pragma once
// Replacing a small file whole without ever leaving a half-written one behind.
#include <string>

// Writes the text to path + ".tmp" and renames it over path. False when any step failed;
// path then still holds its previous content and the temporary file is gone.
bool replaceFile(const std::string& path, const std::string& text);
