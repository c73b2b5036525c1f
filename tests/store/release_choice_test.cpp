#include "store/release_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace store;

namespace {

// One release object the way GitHub writes it: tag and dates ahead of the downloads.
std::string release(const std::string& tag, const std::vector<std::string>& names,
                    const std::string& published = "2024-03-05T10:00:00Z") {
    std::string json = R"({"url":"https://api.github.com/repos/o/r/releases/1","tag_name":")" +
                       tag + R"(","prerelease":false,"created_at":"2024-03-04T09:00:00Z",)";
    if (!published.empty()) json += R"("published_at":")" + published + R"(",)";
    json += R"("assets":[)";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) json += ",";
        json +=
            R"({"name":")" + names[i] +
            R"(","size":1000,"browser_download_url":"https://github.com/o/r/releases/download/)" +
            tag + "/" + names[i] + R"("})";
    }
    return json + R"(],"body":"notes"})";
}

std::string chosenName(const std::string& json, const std::string& asset = "",
                       const std::string& skip = "", bool prerelease = false) {
    std::string version = "before";
    const std::string address = store::chooseAsset(json, asset, skip, prerelease, version);
    const size_t slash = address.find_last_of('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

TEST(ReleaseChoiceTest, TheLinuxDownloadAsATable) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string asset;
        std::string skip;
        std::string chosen;
    };
    const Case cases[] = {
        {"a .zip wins over a .7z listed first",
         {"emu-linux-x86_64.7z", "emu-linux-x86_64.zip"},
         "",
         "",
         "emu-linux-x86_64.zip"},
        {"installers are passed over for the .7z",
         {"emu-linux-setup.zip", "emu-linux-installer.zip", "emu-linux-x86_64.7z"},
         "",
         "",
         "emu-linux-x86_64.7z"},
        {"other systems' builds are skipped",
         {"emu-windows-x64.zip", "emu-win64.zip", "emu-macos.zip", "emu-android.zip",
          "emu-linux-aarch64.zip", "emu-linux-arm64.zip", "emu-linux-armhf.zip",
          "emu-linux-x86_64.zip"},
         "",
         "",
         "emu-linux-x86_64.zip"},
        {"signatures and checksums are skipped",
         {"emu-linux.zip.sig", "emu-linux.zip.sha256", "emu-linux.zip.asc", "emu-linux-debug.zip",
          "emu-linux-symbols.zip", "emu-linux.zip"},
         "",
         "",
         "emu-linux.zip"},
        {"no program files and no tar archives on Linux",
         {"emu.exe", "emu-x86_64.AppImage", "emu-linux.tar.xz", "emu-linux.tar.gz"},
         "",
         "",
         ""},
        {"every asset word must be there, in any case",
         {"emu-x86_64.zip", "emu-linux.zip", "Emu-Linux-X86_64.zip"},
         "LINUX x86_64",
         "",
         "Emu-Linux-X86_64.zip"},
        {"a skip word in capitals still excludes",
         {"emu-linux-nightly.zip", "emu-linux.zip"},
         "",
         "NIGHTLY",
         "emu-linux.zip"},
        {"an upper-case .ZIP counts as .zip and keeps its letters",
         {"EMU-LINUX.ZIP"},
         "",
         "",
         "EMU-LINUX.ZIP"},
        {"a name that is only the ending does not count",
         {".zip", "emu-linux.7z"},
         "",
         "",
         "emu-linux.7z"},
        {"a name must say Linux",
         {"emu-x64.zip", "emu-x86_64.zip", "emu-amd64.zip", "emu.zip", "emu-AppImage.zip"},
         "",
         "",
         "emu-AppImage.zip"},
        {"and name no other system",
         {"emu-win-x64-linux.zip", "emu-linux-mac.zip", "emu_osx_linux.zip", "emu-linux-darwin.zip",
          "emu-twin-machine-linux.zip"},
         "",
         "",
         "emu-twin-machine-linux.zip"},
        {"Linux words in any case",
         {"emu-win-x64.zip", "Emu-Ubuntu-amd64.zip"},
         "",
         "",
         "Emu-Ubuntu-amd64.zip"},
        {"nothing qualifies", {"emu-windows.zip"}, "", "", ""},
        {"no downloads at all", {}, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosenName(release("v1.0", c.names), c.asset, c.skip), c.chosen) << c.what;
    }
}

TEST(ReleaseChoiceTest, TheVersionIsTheTagAndThePublicationTime) {
    std::string version = "before";
    const std::string address =
        store::chooseAsset(release("v2.1", {"emu-linux.zip"}), "", "", false, version);
    EXPECT_EQ(address, "https://github.com/o/r/releases/download/v2.1/emu-linux.zip");
    EXPECT_EQ(version, "v2.1@2024-03-05T10:00:00Z");

    // Also when no download qualifies, and with no publication time.
    EXPECT_EQ(store::chooseAsset(release("v3", {"emu.exe"}, ""), "", "", false, version), "");
    EXPECT_EQ(version, "v3");
    // A reply without a release empties it.
    EXPECT_EQ(store::chooseAsset(R"({"message":"Not Found"})", "", "", false, version), "");
    EXPECT_EQ(version, "");
}

TEST(ReleaseChoiceTest, APrereleaseListTakesItsNewestReleaseOnly) {
    const std::string list =
        "[" + release("v2-rc1", {"emu-windows.zip"}) + "," + release("v1", {"emu-linux.zip"}) + "]";
    std::string version;
    // The newest release has no Linux download; the older one's is not taken instead.
    EXPECT_EQ(store::chooseAsset(list, "", "", true, version), "");
    EXPECT_EQ(version, "v2-rc1@2024-03-05T10:00:00Z");

    const std::string newestHasOne = "[" + release("v2-rc1", {"emu-rc-linux.zip"}) + "," +
                                     release("v1", {"emu-linux.zip"}) + "]";
    EXPECT_EQ(chosenName(newestHasOne, "", "", true), "emu-rc-linux.zip");

    // An empty list leaves the version as it was.
    version = "kept";
    EXPECT_EQ(store::chooseAsset("[]", "", "", true, version), "");
    EXPECT_EQ(version, "kept");
}

TEST(ReleaseChoiceTest, OnlyHttpsDownloadsAreTaken) {
    const std::string json = R"({"tag_name":"v1","assets":[)"
                             R"({"browser_download_url":"http://mirror.test/emu-linux.zip"},)"
                             R"({"browser_download_url":"file:///etc/emu-linux.zip"},)"
                             R"({"browser_download_url":"https://github.com/o/r/emu-linux.7z"}]})";
    EXPECT_EQ(chosenName(json), "emu-linux.7z");
}

TEST(ReleaseChoiceTest, JsonFieldRawTakesTheNextStringAsItStands) {
    size_t end = 0;
    const std::string json = R"({"a" : "x\"y", "b": 5, "c": "z", "d": "")";
    EXPECT_EQ(store::jsonFieldRaw(json, "a", 0, &end), "x\\");  // an escaped quote ends the value
    EXPECT_EQ(json[end], '"');
    EXPECT_EQ(store::jsonFieldRaw(json, "b", 0), "c");  // not a string: the next string of the text
    EXPECT_EQ(store::jsonFieldRaw(json, "c", 0), "z");
    EXPECT_EQ(store::jsonFieldRaw(json, "c", json.find("\"c\"") + 1),
              "");  // searched from start on
    EXPECT_EQ(store::jsonFieldRaw(json, "missing", 0), "");
    // Truncated texts give nothing and report no end.
    EXPECT_EQ(store::jsonFieldRaw(R"({"a")", "a", 0), "");
    EXPECT_EQ(store::jsonFieldRaw(R"({"a": 1)", "a", 0), "");
    EXPECT_EQ(store::jsonFieldRaw(R"({"a": "open)", "a", 0, &end), "");
    EXPECT_EQ(end, std::string::npos);
}

TEST(ReleaseChoiceTest, MalformedReleasesEndTheSearch) {
    const std::string cases[] = {
        R"({"tag_name":"v1","browser_download_url":"https://x/emu.zip)",
        R"({"tag_name":"v1","browser_download_url")",
        R"({"tag_name":"v1","browser_download_url":"","browser_download_url":"https://x/e.zip"})",
        "\"tag_name\"",
        "",
    };
    for (const std::string& json : cases) {
        std::string version;
        EXPECT_EQ(store::chooseAsset(json, "", "", false, version), "") << json;
        EXPECT_EQ(store::chooseAsset(json, "", "", true, version), "") << json;
    }
}

TEST(ReleaseChoiceTest, SplitWordsLowerCasesAtWhiteSpace) {
    EXPECT_EQ(store::splitWords(" Linux\tX86_64\r\n\v\fQt  "),
              (std::vector<std::string>{"linux", "x86_64", "qt"}));
    EXPECT_TRUE(store::splitWords("").empty());
    EXPECT_TRUE(store::splitWords(" \t\n").empty());
}

}  // namespace
