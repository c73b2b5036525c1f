#include "store/release_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/release_json.h"

using namespace store;
using releasetest::chosenName;
using releasetest::otherSystemsBuild;
using releasetest::release;
using releasetest::thisSystemsBuild;

namespace {

TEST(ReleaseChoiceTest, TheVersionIsTheTagAndThePublicationTime) {
    std::string version = "before";
    const std::string address =
        store::chooseAsset(release("v2.1", {thisSystemsBuild()}), "", "", false, version);
    EXPECT_EQ(address, "https://github.com/o/r/releases/download/v2.1/" + thisSystemsBuild());
    EXPECT_EQ(version, "v2.1@2024-03-05T10:00:00Z");

    // Also when no download qualifies, and with no publication time.
    EXPECT_EQ(store::chooseAsset(release("v3", {"notes.txt"}, ""), "", "", false, version), "");
    EXPECT_EQ(version, "v3");
    // A reply without a release empties it.
    EXPECT_EQ(store::chooseAsset(R"({"message":"Not Found"})", "", "", false, version), "");
    EXPECT_EQ(version, "");

    // The tag is the member's string, decoded: never a later member's, never cut at an escape.
    const std::pair<const char*, const char*> tags[] = {
        {R"({"tag_name":null,"name":"v2"})", ""},
        {R"({"tag_name":"v1\"beta"})", "v1\"beta"},
        {R"({"name":"tag_name","tag_name" : "v3"})", "v3"},
    };
    for (const auto& [json, tag] : tags) {
        version = "before";
        store::chooseAsset(json, "", "", false, version);
        EXPECT_EQ(version, tag) << json;
    }
}

TEST(ReleaseChoiceTest, APrereleaseListTakesItsNewestReleaseOnly) {
    const std::string list = "[" + release("v2-rc1", {otherSystemsBuild()}) + "," +
                             release("v1", {thisSystemsBuild()}) + "]";
    std::string version;
    // The newest release has no download for this system; the older one's is not taken instead.
    EXPECT_EQ(store::chooseAsset(list, "", "", true, version), "");
    EXPECT_EQ(version, "v2-rc1@2024-03-05T10:00:00Z");

    const std::string newestHasOne = "[" + release("v2-rc1", {thisSystemsBuild("-rc.zip")}) + "," +
                                     release("v1", {thisSystemsBuild()}) + "]";
    EXPECT_EQ(chosenName(newestHasOne, "", "", true), thisSystemsBuild("-rc.zip"));

    // An empty list leaves the version as it was.
    version = "kept";
    EXPECT_EQ(store::chooseAsset("[]", "", "", true, version), "");
    EXPECT_EQ(version, "kept");
}

TEST(ReleaseChoiceTest, OnlyHttpsDownloadsAreTaken) {
    const std::string json =
        R"({"tag_name":"v1","assets":[{"browser_download_url":"http://mirror.test/)" +
        thisSystemsBuild() + R"("},{"browser_download_url":"file:///etc/)" + thisSystemsBuild() +
        R"("},{"browser_download_url":"https://github.com/o/r/)" + thisSystemsBuild(".7z") +
        R"("}]})";
    EXPECT_EQ(chosenName(json), thisSystemsBuild(".7z"));
}

TEST(ReleaseChoiceTest, JsonFieldRawReadsTheMembersStringDecoded) {
    size_t end = 0;
    const std::string json = R"({"a" : "x\"y", "b": 5, "c": "z", "d": "")";
    EXPECT_EQ(store::jsonFieldRaw(json, "a", 0, &end), "x\"y");  // an escaped quote stays
    EXPECT_EQ(end, json.find("y\"") + 1);                        // the value's own closing quote
    EXPECT_EQ(store::jsonFieldRaw(json, "b", 0), "");  // not a string: nothing, not the next one
    EXPECT_EQ(store::jsonFieldRaw(json, "c", 0), "z");
    EXPECT_EQ(store::jsonFieldRaw(R"({"x":"a","a":"b"})", "a", 0), "b");  // a value is no member
    EXPECT_EQ(store::jsonFieldRaw(R"({"a":"caf\u00e9 \/ \\"})", "a", 0), "caf\xC3\xA9 / \\");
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
