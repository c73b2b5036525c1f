// systems.ini lines: every field and option a user or a shared file may write.
#include <cstdint>
#include <string>

#include "library/art_names.h"
#include "library/systems_file.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "tests/fuzz/fuzz_folders.h"

// Feeds each line of the input to the systems.ini parser on its own and checks the path and
// argument mode of the lines it accepts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::forEachLine(text, [](std::string_view line) {
        library::System system;
        // Leaves only the lambda: a refused line is skipped and the next one is still parsed.
        if (!library::parseSystemLine(std::string(line), system)) return;
        qxfuzz::check(!platform::hasParentStep(system.inside), "inside never climbs");
        qxfuzz::check(system.argMode == "rom" || system.argMode == "name" || system.argMode == "id",
                      "a known argument mode");
        library::artNameFitsPaths(system.artName);
    });
    return 0;
}
