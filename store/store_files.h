#pragma once
// The store's whole-file writes: a file appears whole under its name or not at all. Bytes go to
// "<file>.part" first, reach the disk, and are renamed over the old file, so a crash, a full
// disk or a broken download leaves the old file (or none) and never a partial one.
#include <cstddef>
#include <string>

namespace store {

// Creates every missing parent folder of an sdmc:/ (or local) path.
void makeParentDirs(const std::string& path);

// Replaces the file at an sdmc:/ path with exactly these bytes (none for a length of 0); parents
// are created. True when the file now holds them; on false the old file is untouched and no
// ".part" file is left, and `error` (when given) holds the errno of the refused step.
bool writeFileAtomic(const std::string& path, const void* bytes, size_t length,
                     int* error = nullptr);
bool writeFileAtomic(const std::string& path, const std::string& bytes, int* error = nullptr);

// One "<file>.part" being written: open() replaces any stale one (a link there is not
// followed), write() appends, commit() syncs, closes and renames it over the target, and
// abandon() (also the destructor's) closes and removes it.
class PartFile {
public:
    PartFile() = default;
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // The target as an sdmc:/ or local path; parents are created. False when it can't be opened.
    bool open(const std::string& path, unsigned mode = 0644);
    // False (and nothing more is written) once a write has failed.
    bool write(const void* bytes, size_t length);
    bool commit();
    void abandon();
    // The errno of the first step that failed (the open, a write, the sync, the close or the
    // rename), 0 while none has.
    int error() const { return error_; }

private:
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
    std::string target_;
    std::string part_;
};

}  // namespace store
