#pragma once
// Which download of a GitHub-shaped release the store takes as this system's x86-64 download
// (platform_names.h holds each system's endings and words), and the release's version text.
// Pure functions of the JSON text and the module's words.
#include <string>
#include <vector>

namespace store {

// Archive endings the store can unpack, in order of preference.
extern const std::vector<std::string> downloadExtensions;  // platform::kReleaseDownloadExtensions
// Words that rule a download out whatever the module says: other systems and processors,
// debug files, installers and checksum or signature files.
extern const std::vector<std::string> builtInSkipWords;

// The string value of the first member "key" (the key followed by blanks and ':') at or after
// `start`, decoded as platform::jsonString decodes it. Empty when there is no such member, when
// its value is not a string (null, a number) or when the string has no closing quote. `end`,
// when given, receives the closing quote's position, the start of a value that is not a string,
// or std::string::npos.
std::string jsonFieldRaw(const std::string& json, const std::string& key, size_t start,
                         size_t* end = nullptr);
// The words of a text split at white space, each with A-Z lower-cased, in text order.
std::vector<std::string> splitWords(const std::string& text);

// The chosen download address of a release, exactly as the JSON spells it, or "".
// - With `prerelease` the JSON is a list (newest first) and only its first release counts;
//   a list without "tag_name" gives "" and leaves `version` as it was.
// - `version` becomes the tag name, with "@" and the publication time when there is one; it is
//   set also when no download qualifies.
// - For each ending of downloadExtensions in turn, the first https download whose file name
//   (lower-cased) is longer than the ending, ends with it, holds every word of `asset` and none
//   of `skip` or builtInSkipWords, holds one of platform::kReleaseSystemWords (when there are
//   any: "linux", "appimage"... here) and none of platform::kReleaseOtherSystemWords as a word
//   of its own ("win", "mac", "osx"...).
std::string chooseAsset(const std::string& json, const std::string& asset, const std::string& skip,
                        bool prerelease, std::string& version);

}  // namespace store
