#include "store/updater.h"

#include <cctype>
#include <cstdio>

#include "online/ed25519_verify.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "store/update_installer.h"

const char* const updateSignatureTag = platform::kUpdateSignatureTag;
// The release key's public half; its private half never enters the source tree.
const char* const defaultUpdatePublicKey =
    "1f329b23981208acebce3f5790fc486e890b954b5c6274002cd274d451fb9901";
const char* const updateArchivePath = "sdmc:/config/quorvex/update/quorvex-halvorn.zip";

namespace {

constexpr int32_t kCurrentBuild = 198;
constexpr size_t kFeedLimit = 65536;
constexpr long kFeedSeconds = 15;
constexpr long kArchiveSeconds = 1800;
const char* const updateFolder = "sdmc:/config/quorvex/update";

std::mutex keyMutex;
std::array<uint8_t, 32> publicKey{};
bool keySet = false;

std::mutex hookMutex;
std::function<void()> workerHook;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <size_t N>
bool decodeHex(const std::string& hex, std::array<uint8_t, N>& out) {
    if (hex.size() != 2 * N) return false;
    for (size_t i = 0; i < N; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        out[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

std::string lowerHex(const std::array<uint8_t, 32>& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The decimal integer at the start of a value (optional sign, then digits; 0 without digits);
// 0 as well when it doesn't fit 32 bits, which makes the feed not well formed.
int32_t leadingInteger(const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

int32_t currentBuild() {
    return kCurrentBuild;
}

std::string updateFeedAddress() {
    return siteBase() + "/download/latest-pc.json";
}

std::array<uint8_t, 32> updatePublicKey() {
    std::lock_guard<std::mutex> lock(keyMutex);
    if (!keySet) {
        decodeHex(defaultUpdatePublicKey, publicKey);
        keySet = true;
    }
    return publicKey;
}

bool setUpdatePublicKey(const std::string& hex) {
    std::array<uint8_t, 32> key{};
    if (!decodeHex(hex.empty() ? std::string(defaultUpdatePublicKey) : hex, key)) return false;
    std::lock_guard<std::mutex> lock(keyMutex);
    publicKey = key;
    keySet = true;
    return true;
}

std::string UpdateInfo::signedText() const {
    return std::string(updateSignatureTag) + "\n" + "build=" + std::to_string(build) + "\n" +
           "version=" + version + "\n" + "zip=" + zip + "\n" + "sha256=" + sha256 + "\n";
}

bool UpdateInfo::verifySignature() const {
    std::array<uint8_t, 64> signature{};
    if (!decodeHex(sig, signature)) return false;
    const std::string text = signedText();
    return online::ed25519Verify(signature, text.data(), text.size(), updatePublicKey()) == 1;
}

std::string feedField(const std::string& text, const std::string& key) {
    const std::string quoted = "\"" + key + "\"";
    const size_t found = text.find(quoted);
    if (found == std::string::npos) return "";
    const size_t colon = text.find(':', found + quoted.size());
    if (colon == std::string::npos) return "";
    const size_t value = text.find_first_not_of(" \t\r\n", colon + 1);
    if (value == std::string::npos) return "";
    if (text[value] == '"') {
        const size_t close = text.find('"', value + 1);
        if (close == std::string::npos) return "";
        return text.substr(value + 1, close - value - 1);
    }
    const size_t end = text.find_first_of(",}\r\n", value);
    return text.substr(value, end == std::string::npos ? std::string::npos : end - value);
}

bool parseFeed(const std::string& text, UpdateInfo& info) {
    info.build = leadingInteger(feedField(text, "build"));
    info.version = feedField(text, "version");
    info.zip = feedField(text, "zip");
    info.sha256 = feedField(text, "sha256");
    info.sig = feedField(text, "sig");
    return info.build > 0 && !info.zip.empty() && info.sha256.size() == 64 &&
           info.sig.size() == 128;
}

size_t updateWrite(char* data, size_t size, size_t count, void* sink) {
    DownloadSink& target = *static_cast<DownloadSink*>(sink);
    const size_t length = size * count;
    if (target.memory) {
        target.memory->append(data, length);
        return target.memory->size() > kFeedLimit ? 0 : length;
    }
    if (!target.file) return 0;
    target.hash.add(data, length);
    return std::fwrite(data, 1, length, target.file);
}

int updateProgress(void* sink, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    DownloadSink& target = *static_cast<DownloadSink*>(sink);
    if (total > 0 && target.progress) {
        target.progress->exchange(static_cast<float>(static_cast<double>(received) / total));
    }
    // Only the owner going away ends a transfer here, so that its destructor needn't wait out
    // a download of up to half an hour.
    return target.stop && target.stop->load() ? 1 : 0;
}

bool updateFetch(const std::string& address, DownloadSink& sink, long timeLimitSeconds) {
    CURL* handle = openSecureHandle("Quorvex-Updater", 5, timeLimitSeconds);
    if (!handle) return false;
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, updateWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, updateProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &sink);
    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    return code == CURLE_OK && status == 200;
}

Updater::~Updater() {
    stop_ = true;
    join();
}

void Updater::start(bool /*install*/) {
    const int32_t now = state.load();
    if (now == 1 || now == 3 || now == 4) return;
    join();
    state.exchange(1);
    worker_ = std::thread([this] { run(); });
}

void Updater::join() {
    if (worker_.joinable()) worker_.join();
}

std::string Updater::message() {
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

void Updater::setState(int32_t newState, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        message_ = text;
    }
    state.exchange(newState);
    changed.exchange(true);
}

bool Updater::installProgramFiles(const std::string& archivePath, std::string& error) {
    return ::installProgramFiles(archivePath, error, progress);
}

void Updater::run() {
    progress.exchange(0.0f);
    {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            hook = workerHook;
        }
        if (hook) hook();
    }
    std::string feed;
    DownloadSink feedSink;
    feedSink.memory = &feed;
    feedSink.stop = &stop_;
    UpdateInfo info;
    if (!updateFetch(updateFeedAddress(), feedSink, kFeedSeconds) || !parseFeed(feed, info)) {
        setState(6, "Couldn't check for updates");
        return;
    }
    if (info.build <= currentBuild()) {
        setState(2, "Quorvex is up to date");
        return;
    }
    if (!info.verifySignature()) {
        setState(6, "Update skipped: it isn't signed by Quorvex");
        return;
    }
    setState(3, "Downloading Quorvex " + info.version + "...");

    platform::makeFolderPath(platform::nativePath(updateFolder), 0755);
    FILE* file = platform::openFile(updateArchivePath, "wb");
    if (!file) {
        setState(6, "Update failed: can't save the download");
        return;
    }
    const std::string address =
        info.zip.compare(0, 4, "http") == 0 ? info.zip : siteBase() + info.zip;
    DownloadSink sink;
    sink.file = file;
    sink.progress = &progress;
    sink.stop = &stop_;
    bool fetched = updateFetch(address, sink, kArchiveSeconds);
    if (std::fclose(file) != 0) fetched = false;
    if (!fetched || stop_) {
        platform::removePath(updateArchivePath);
        setState(6, "Update download failed. Quorvex will try again next time");
        return;
    }
    // Compared exactly: the signed text carries the digest as the publisher wrote it.
    if (lowerHex(sink.hash.finish()) != info.sha256) {
        platform::removePath(updateArchivePath);
        setState(6, "Update skipped: the download didn't match");
        return;
    }

    setState(4, "Installing Quorvex " + info.version + "...");
    progress.exchange(0.0f);
    std::string error;
    const bool installed = installProgramFiles(platform::mapPath(updateArchivePath), error);
    platform::removePath(updateArchivePath);
    if (installed) {
        setState(5, "Updated to Quorvex " + info.version);
    } else {
        setState(6, "Update failed: " + error);
    }
}

void setUpdaterWorkerHookForTest(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    workerHook = std::move(hook);
}
