// The argument tokenizer: a system's args and a helper's argument line, written by users and
// shared systems.ini files. A command's quoted text must split back into the same elements.
#include <cstdint>
#include <string>

#include "platform/argument_split.h"
#include "platform/process_launch.h"
#include "tests/fuzz/fuzz_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::LaunchCommand command;
    command.argv = platform::splitArguments(text);
    qxfuzz::check(platform::splitArguments(command.quotedText()) == command.argv,
                  "the quoted text splits back into the same arguments");
    return 0;
}
