// The one crossing of names into Windows: UTF-8 to UTF-16 and back unchanged, the long form for
// paths past the plain limit (made full, "." and ".." resolved, shares as "\\?\UNC\"), and a
// name Windows refuses logged once however often it is asked for.
#include "platform/windows/wide_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_shims.h"
#include "platform/log.h"
#include "tests/support/test_folders.h"

namespace {

using platform::widePath;

TEST(WidePath, TextRoundTripsAndPathsTakeTheirWindowsForm) {
    for (const std::string text : {"Pokémon Émeraude", "ポケモン 🎮", "plain", ""}) {
        EXPECT_EQ(platform::utf8Of(platform::wideText(text)), text);
    }
    EXPECT_EQ(platform::wideText("ä🎮"), std::wstring(L"\u00e4\U0001F3AE"));

    const std::string folder(120, 'a');
    const std::string deep = "C:/" + folder + "/./" + folder + "/../" + folder + "/game.gba";
    const std::wstring wideFolder(120, L'a');
    const struct {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"C:/games/ゲーム.gba", L"C:/games/\u30b2\u30fc\u30e0.gba"},
        {"\\\\server\\share/x", L"\\\\server\\share/x"},
        {deep, L"\\\\?\\C:\\" + wideFolder + L"\\" + wideFolder + L"\\game.gba"},
        {"//server/share/" + folder + "/" + folder + "/" + folder,
         L"\\\\?\\UNC\\server\\share\\" + wideFolder + L"\\" + wideFolder + L"\\" + wideFolder},
        {"\\\\?\\C:\\kept/as it is", L"\\\\?\\C:\\kept/as it is"},
    };
    for (const auto& c : cases) EXPECT_EQ(widePath(c.in), c.out) << c.in;
    EXPECT_EQ(platform::withoutLongPrefix(widePath(deep)),
              "C:\\" + folder + "\\" + folder + "\\game.gba");
    EXPECT_EQ(platform::withoutLongPrefix(L"\\\\?\\UNC\\server\\share\\x"), "\\\\server\\share\\x");
}

TEST(WidePath, ARefusedNameIsLoggedOnce) {
    qxtest::TempFolder logs;
    platform::openLog(logs.path());
    const std::string refused = logs.path() + "\\no*such?name";
    platform::FileStat status;
    EXPECT_NE(platform::statPath(refused.c_str(), &status), 0);
    EXPECT_EQ(platform::openFile(refused.c_str(), "rb"), nullptr);
    EXPECT_EQ(platform::openDir(refused.c_str()), nullptr);
    // A file that is only missing is no refusal.
    EXPECT_NE(platform::statPath((logs.path() + "\\missing.txt").c_str(), &status), 0);
    std::fclose(platform::logFile);
    platform::logFile = nullptr;
    const std::string log = qxtest::readFile(logs.path() + "/halvorn.log");
    size_t count = 0;
    for (size_t at = log.find(refused); at != std::string::npos; at = log.find(refused, at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << log;
    EXPECT_EQ(log.find("missing.txt"), std::string::npos) << log;
}

}  // namespace
