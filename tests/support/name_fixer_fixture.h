#pragma once
// A data folder with one ROM folder and its DAT, for the name check and the renames.
#include <zlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_folders.h"
#include "tools/name_fixer.h"

namespace tools {

// Readable failures: gtest prints a FixRename as its fields.
inline void PrintTo(const FixRename& rename, std::ostream* out) {
    *out << "{" << rename.folder << " | " << rename.from << " -> " << rename.to
         << (rename.sizeOnly ? " | size only}" : "}");
}

}  // namespace tools

namespace qxtest {

inline uint32_t crcOf(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// One <rom> line of a DAT; the name is written as given (escape it where the test means to).
inline std::string datRom(const std::string& name, const std::string& content) {
    char crc[9];
    snprintf(crc, sizeof crc, "%08X", crcOf(content));
    return "  <game name=\"g\"><rom name=\"" + name + "\" size=\"" +
           std::to_string(content.size()) + "\" crc=\"" + crc + "\"/></game>\n";
}

class NameFixerTest : public FoldersTest {
protected:
    const std::string folder = "sdmc:/roms/snes";

    void SetUp() override {
        FoldersTest::SetUp();
        writeFile(data() + "/config/quorvex/dats/.keep", "");
    }
    std::string local(const std::string& name) const { return data() + "/roms/snes/" + name; }
    void writeGame(const std::string& name, const std::string& content) const {
        writeFile(local(name), content);
    }
    void writeDat(const std::string& roms, const std::string& file = "snes.dat") const {
        writeFile(data() + "/config/quorvex/dats/" + file,
                  "<?xml version=\"1.0\"?>\n<datafile>\n" + roms + "</datafile>\n");
    }
    tools::FixSystem snes(std::vector<std::string> extensions = {"sfc", "smc", "zip",
                                                                 "bin"}) const {
        return {"Super Nintendo", folder, std::move(extensions)};
    }
    std::vector<tools::FixRename> check(std::vector<tools::FixSystem> systems,
                                        tools::NameFixer& fixer) const {
        fixer.start(std::move(systems));
        fixer.join();
        EXPECT_FALSE(fixer.running);
        EXPECT_TRUE(fixer.finished);
        return fixer.results;
    }
    std::vector<tools::FixRename> check(std::vector<tools::FixSystem> systems) const {
        tools::NameFixer fixer;
        return check(std::move(systems), fixer);
    }
};

}  // namespace qxtest
