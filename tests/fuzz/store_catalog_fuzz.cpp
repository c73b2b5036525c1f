// The store's catalog, downloaded from the web service, and its install records: every module
// kept is one the rules allow, and the records survive being written and read again.
#include <cstdint>
#include <string>

#include "platform/path_mapping.h"
#include "store/store_catalog.h"
#include "tests/fuzz/fuzz_folders.h"

using namespace store;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const StoreModule& module : parseCatalog(text)) {
        qxfuzz::check(!isInvalidModule(module), "only valid modules are kept");
        qxfuzz::check(
            !platform::hasParentStep(module.folder) && !platform::hasParentStep(module.dest),
            "no kept path climbs");
        qxfuzz::check(module.folder.compare(0, 16, storeEmulatorsFolder) == 0,
                      "every module installs below the emulators folder");
    }
    const auto records = parseInstalledRecords(text);
    const auto written = parseInstalledRecords(formatInstalledRecords(records));
    qxfuzz::check(parseInstalledRecords(formatInstalledRecords(written)) == written,
                  "written records read back as they were written");
    return 0;
}
