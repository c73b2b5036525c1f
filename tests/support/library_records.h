#pragma once
// The play records as the program left them in library.tsv, and the library check's rows in
// library-snapshot.tsv, read as plain text, apart from the program's own readers.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace qxtest {

// Columns of library.tsv.
inline constexpr size_t kFavColumn = 1, kPlaysColumn = 4, kQuickExitsColumn = 5,
                        kEmulatorColumn = 6, kPlaySecondsColumn = 8, kFavChangedColumn = 9,
                        kEmulatorNameColumn = 14, kEmulatorChangedColumn = 15;

// The fields of the key's line in <configFolder>/library.tsv, key first; empty when it has
// none.
std::vector<std::string> libraryRecord(const std::string& configFolder, const std::string& key);
// Every record of <configFolder>/library.tsv: its key, and the fields after the key.
std::map<std::string, std::vector<std::string>> libraryRecords(const std::string& configFolder);
// One field of that line; "" when the line or the field is missing.
std::string libraryField(const std::string& configFolder, const std::string& key, size_t column);
// The paths of the rows of <configFolder>/library-snapshot.tsv, in the file's order.
std::vector<std::string> snapshotPaths(const std::string& configFolder);

}  // namespace qxtest
