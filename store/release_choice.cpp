/*
 * Picks one download address out of a release's JSON by searching the text, without building a
 * parse tree. chooseAsset narrows a list to its first release, takes the version, gathers the
 * addresses in text order and returns the first that qualifies under the most preferred ending.
 * jsonFieldRaw does the searching and reports where it stopped, which lets the caller walk through
 * repeated members. Names are lower-cased before they are compared with the word lists.
 */
#include "store/release_choice.h"

#include "online/https_base.h"
#include "platform/json_text.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "store/store_catalog.h"

namespace store {

// Built during static initialisation, so the static initialisers of other source files must not
// rely on these two lists being filled yet.
const std::vector<std::string> downloadExtensions(platform::kReleaseDownloadExtensions.begin(),
                                                  platform::kReleaseDownloadExtensions.end());
const std::vector<std::string> builtInSkipWords(platform::kReleaseSkipWords.begin(),
                                                platform::kReleaseSkipWords.end());

namespace {

const char* const tagKey = "\"tag_name\"";

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The name (lower-cased) holds one of the other systems' names as a word of its own, split at
// every byte that is not a letter or digit.
bool namesOtherSystem(const std::string& lowerName) {
    size_t at = 0;
    while (at < lowerName.size()) {
        while (at < lowerName.size() && !isLetterOrDigit(lowerName[at])) ++at;
        const size_t start = at;
        while (at < lowerName.size() && isLetterOrDigit(lowerName[at])) ++at;
        const std::string word = lowerName.substr(start, at - start);
        // Whole words are compared: with "win" listed, "tool-win.zip" splits into "tool", "win"
        // and "zip" and is ruled out, while "twin.zip" is not.
        for (const char* other : platform::kReleaseOtherSystemWords) {
            if (word == other) return true;
        }
    }
    return false;
}

bool namesThisSystem(const std::string& lowerName) {
    // An empty list means that downloads need not name the system at all.
    if (platform::kReleaseSystemWords.size() == 0) return true;
    for (const char* word : platform::kReleaseSystemWords) {
        // Unlike the check for other systems, this matches anywhere in the name, also inside a
        // longer word.
        if (lowerName.find(word) != std::string::npos) return true;
    }
    return false;
}

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool endsWith(const std::string& text, const std::string& ending) {
    // The length check comes first because the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool qualifies(const std::string& address, const std::string& extension,
               const std::vector<std::string>& required, const std::vector<std::string>& excluded) {
    // A release may name any address; the store only ever fetches over verified https.
    if (!online::isHttpsAddress(address)) return false;
    const std::string name = platform::lowerCased(platform::fileName(address));
    // A name that is nothing but the ending, such as ".zip", is refused.
    if (name.size() <= extension.size() || !endsWith(name, extension)) return false;
    for (const std::string& word : required) {
        if (name.find(word) == std::string::npos) return false;
    }
    // The module's words arrive lower-cased from splitWords, but the built-in ones are compared as
    // they stand, so they must be lower case in their list to match.
    for (const std::string& word : excluded) {
        if (name.find(word) != std::string::npos) return false;
    }
    return namesThisSystem(name) && !namesOtherSystem(name);
}

}  // namespace

std::string jsonFieldRaw(const std::string& json, const std::string& key, size_t start,
                         size_t* end) {
    const std::string quoted = "\"" + key + "\"";
    if (end) *end = std::string::npos;
    // For "tag_name" in {"name":"tag_name","tag_name":"v1"}, the first hit is followed by a comma
    // and skipped; the second is followed by a colon and gives "v1".
    for (size_t at = json.find(quoted, start); at != std::string::npos;
         at = json.find(quoted, at + 1)) {
        size_t position = at + quoted.size();
        while (position < json.size() && isWhite(json[position])) ++position;
        // The key's text as a value, not as a member name.
        if (position >= json.size() || json[position] != ':') continue;
        ++position;
        while (position < json.size() && isWhite(json[position])) ++position;
        if (position >= json.size()) return "";
        if (json[position] != '"') {
            // null, a number or an object: the member has no string, and the search goes on
            // behind it.
            if (end) *end = position;
            return "";
        }
        std::string value = platform::jsonString(json, position);
        if (position >= json.size()) return "";  // the string never ends
        if (end) *end = position;
        return value;
    }
    return "";
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (isWhite(c)) {
            // A run of blanks adds no empty word, so a blank text gives an empty list, which
            // requires or excludes nothing.
            if (!word.empty()) words.push_back(platform::lowerCased(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(platform::lowerCased(word));
    return words;
}

std::string chooseAsset(const std::string& json, const std::string& asset, const std::string& skip,
                        bool prerelease, std::string& version) {
    std::string work = json;
    if (prerelease) {
        const size_t first = json.find(tagKey);
        if (first == std::string::npos) return "";
        const size_t next = json.find(tagKey, first + 1);
        // The cut runs from the first tag key to just before the second, or to the end for a
        // single release. The publication time and the downloads are therefore found only if they
        // follow the tag within their release.
        work = json.substr(first, next == std::string::npos ? std::string::npos : next - first);
    }
    version = jsonFieldRaw(work, "tag_name", 0);
    const std::string published = jsonFieldRaw(work, "published_at", 0);
    // Tag "v2" published at "T" gives "v2@T", so a release published again under the same tag gets
    // a different version text.
    if (!published.empty()) version += "@" + published;
    version = recordText(version);

    const std::vector<std::string> required = splitWords(asset);
    std::vector<std::string> excluded = splitWords(skip);
    excluded.insert(excluded.end(), builtInSkipWords.begin(), builtInSkipWords.end());

    std::vector<std::string> candidates;
    size_t position = 0;
    for (;;) {
        size_t end = std::string::npos;
        std::string address = jsonFieldRaw(work, "browser_download_url", position, &end);
        if (address.empty()) break;
        candidates.push_back(std::move(address));
        // The next search starts at the closing quote of this address, so each round moves forward
        // and the loop ends.
        position = end;
    }
    // The ending outranks the order in the release: if ".zip" stands before ".7z" in the list, a
    // qualifying "b.zip" wins over an "a.7z" listed ahead of it.
    for (const std::string& extension : downloadExtensions) {
        for (const std::string& candidate : candidates) {
            if (qualifies(candidate, extension, required, excluded)) return candidate;
        }
    }
    return "";
}

}  // namespace store
