// The program update's installer on a downloaded archive: whatever the archive holds, nothing
// is written outside the app folder, and no working file is left behind.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "store/update_installer.h"
#include "tests/fuzz/fuzz_folders.h"

namespace {

// Installs the input as an update archive, then walks the whole temporary tree to see what was
// left there. Both folders are emptied first, so leftovers of an earlier input are not blamed on
// this one. Below the app folder the walk refuses names ending in .qxtmp; elsewhere it accepts
// only the archive and the two folders themselves.
bool leavesNothingOutside(const std::string& root, const std::string& app,
                          const std::string& archive) {
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = item.path().string();
        if (path.compare(0, app.size(), app) == 0) {
            const std::string name = item.path().filename().string();
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".qxtmp") == 0) {
                std::fprintf(stderr, "left behind: %s\n", path.c_str());
                return false;
            }
            continue;
        }
        if (path != archive && path != root + "/data" && path != root + "/app") {
            std::fprintf(stderr, "outside the app folder: %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& app = qxfuzz::appFolder();
    // The walk starts at the parent of the app folder, so it also sees the data folder and
    // anything written beside the two.
    const std::string root = std::filesystem::path(app).parent_path().string();
    qxfuzz::emptyFolder(app);
    qxfuzz::emptyFolder(qxfuzz::dataFolder());
    // Written after the emptying, which would otherwise delete it, since the archive lives in the
    // data folder.
    qxfuzz::writeDataFile("update.zip", std::string(reinterpret_cast<const char*>(data), size));
    const std::string archive = qxfuzz::dataFolder() + "/update.zip";
    std::string error;
    std::atomic<float> progress{0.0f};
    const bool installed = store::installProgramFiles(archive, error, progress);
    qxfuzz::check(installed == error.empty(), "a failure says why, a success says nothing");
    qxfuzz::check(leavesNothingOutside(root, app, archive),
                  "nothing outside the app folder, no working file left");
    return 0;
}
