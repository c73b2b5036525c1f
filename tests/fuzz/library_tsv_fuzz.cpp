// library.tsv as a damaged disk or an older program may leave it: read, written back and read
// again, the records must come back as they were written.
#include <cstdint>
#include <string>

#include "library/play_records.h"
#include "tests/fuzz/fuzz_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qxfuzz::dataFolder();
    qxfuzz::emptyFolder(qxfuzz::dataFolder());
    qxfuzz::writeDataFile("config/quorvex/library.tsv",
                          std::string(reinterpret_cast<const char*>(data), size));
    library::Library read;
    read.load();
    if (!read.save()) return 0;
    library::Library written;
    qxfuzz::check(written.load(), "a saved library.tsv reads back sound");
    library::Library again;
    again.entries = written.entries;
    again.save();
    library::Library last;
    last.load();
    qxfuzz::check(last.entries == written.entries, "a second save keeps every record");
    return 0;
}
