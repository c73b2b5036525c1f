#pragma once
// What a downloaded file is, told by its first bytes: an address ending in ".zip" can serve a
// program, and one ending in "?dl=1" a zip.
#include <string>

namespace store {

enum class DownloadKind { Zip, SevenZip, Program, Other };

// The kind of the bytes a file begins with: a zip's local header or empty directory ("PK\3\4",
// "PK\5\6"), a 7z signature ("7z\xBC\xAF\x27\x1C"), a Windows program's "MZ" header.
DownloadKind downloadKindOfBytes(const std::string& head);
// The kind of the file at the (console or local) path; Other when it can't be read.
DownloadKind downloadKindOf(const std::string& path);

}  // namespace store
