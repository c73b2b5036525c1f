#include "store/updater.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "online/byte_text.h"
#include "online/ed25519_verify.h"
#include "online/request_failure_words.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/program_version.h"
#include "platform/replace_file.h"
#include "platform/whole_file.h"
#include "store/update_installer.h"

namespace store {

const char* const updateSignatureTag = platform::kUpdateSignatureTag;
const char* const couldntCheckForUpdates = "Couldn't check for updates";
// A placeholder until a publisher sets the release key: SHA-256 of "Quorvex update key
// placeholder 0", whose 32 bytes name no point of the curve. No private key belongs to it, so no
// feed verifies under it.
const char* const defaultUpdatePublicKey =
    "6c14df34cfb7a200271d233d461f0c979a52a7582fde8a72681db1bff7608469";
const int64_t defaultUpdateArchiveLimit = int64_t{256} << 20;

namespace {

constexpr size_t kFeedLimit = 65536;
constexpr long kFeedSeconds = 15;
constexpr long kArchiveSeconds = 1800;

std::atomic<int64_t> archiveLimit{defaultUpdateArchiveLimit};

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
    return platform::buildNumber();
}

int64_t updateArchiveLimit() {
    return archiveLimit.load();
}

void setUpdateArchiveLimit(int64_t bytes) {
    archiveLimit = bytes > 0 ? bytes : defaultUpdateArchiveLimit;
}

std::string updateFeedAddress() {
    return online::siteBase() + "/download/latest-pc.json";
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
    return platform::jsonValue(text, key);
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

namespace {

// The target of one transfer: exactly one of `file` (the archive, hashed into `hash` as it is
// written) and `memory` (the feed, capped at kFeedLimit bytes).
struct UpdateSink {
    FILE* file = nullptr;
    online::Sha256* hash = nullptr;
    std::string* memory = nullptr;
    std::atomic<float>* progress = nullptr;   // receives the download's fraction
    const std::atomic<bool>* stop = nullptr;  // a set flag ends the transfer
};

// Why a transfer brought no answer when that needs saying: a server that couldn't be verified
// stays so until the user acts, and one whose answer passed its bound isn't the update site as
// it should be; the network out of reach or a broken connection is tried again at the next
// start, unsaid. "" for those and for an answer.
std::string unansweredCause(const online::HttpResult& result) {
    const bool told =
        result.end == online::HttpEnd::untrusted || result.end == online::HttpEnd::tooLarge;
    return told ? online::requestFailureWords(result) : "";
}

// A verified HTTPS GET into the sink; true when it completed with HTTP status 200. `cause` gets
// unansweredCause of the transfer.
bool updateFetch(const std::string& address, const UpdateSink& sink, long timeLimitSeconds,
                 std::string& cause) {
    online::HttpRequest request;
    request.url = address;
    request.userAgent = "Quorvex-Updater";
    request.connectSeconds = 5;
    request.totalSeconds = timeLimitSeconds;
    request.progress = sink.progress;
    // Only the owner going away ends a transfer, so that its destructor needn't wait out a
    // download of up to half an hour.
    request.stop = sink.stop;
    if (sink.memory) {
        request.answerLimit = static_cast<int64_t>(kFeedLimit);
    } else {
        request.answerLimit = updateArchiveLimit();
        request.answerSink = [&sink](const char* bytes, size_t length) {
            if (!sink.file) return false;
            sink.hash->add(bytes, length);
            return std::fwrite(bytes, 1, length, sink.file) == length;
        };
    }
    online::HttpResult result = online::httpRequest(request);
    if (sink.memory) *sink.memory = std::move(result.body);
    cause = unansweredCause(result);
    return result.end == online::HttpEnd::completed && result.status == 200;
}

// What the last install left behind: the feed's build it put in place, and whether a later
// session has said that the restart didn't bring that build.
struct InstalledMark {
    int32_t build = 0;
    bool reported = false;
};

InstalledMark readInstalledMark() {
    // The build's number and a word.
    const std::string text = platform::readFileBytes(platform::kUpdateInstalledFile, 4096);
    InstalledMark mark;
    mark.build = leadingInteger(text);
    mark.reported = text.find("\nreported") != std::string::npos;
    return mark;
}

void writeInstalledMark(int32_t build, bool reported) {
    platform::replaceFileContents(platform::mapPath(platform::kUpdateInstalledFile),
                                  std::to_string(build) + "\n" + (reported ? "reported\n" : ""));
}

// Why the app folder can't take the install's files: a file made in it and taken out again, as
// the install makes its temporary files and moves the old ones aside there. 0 when it can.
int appFolderWriteError(const std::string& app) {
    const std::string probe = app + "/write-check.qxtmp";
    errno = 0;
    FILE* made = platform::openNewFile(probe.c_str(), "wb", 0600);
    if (!made) return errno != 0 ? errno : EACCES;
    std::fclose(made);
    platform::removePath(probe.c_str());
    return 0;
}

std::string folderRefusalWords(int error) {
    // The data folder's words for it would name the wrong folder.
    if (error == EROFS) return "it is on a read-only drive";
    return platform::fileErrorWords(error, "");
}

// The feed's build that the app folder couldn't take, once that was said; 0 when none was.
int32_t readRefusedMark() {
    return leadingInteger(platform::readFileBytes(platform::kUpdateRefusedFile, 4096));
}

void writeRefusedMark(int32_t build) {
    platform::makeFolderPath(platform::nativePath(platform::kUpdateFolder), 0755);
    platform::replaceFileContents(platform::mapPath(platform::kUpdateRefusedFile),
                                  std::to_string(build) + "\n");
}

}  // namespace

Updater::~Updater() {
    stop();
}

bool updaterRunning(UpdaterState state) {
    return state == UpdaterState::Checking || state == UpdaterState::Downloading ||
           state == UpdaterState::Installing;
}

void Updater::start(bool /*install*/) {
    const UpdaterState before = state.load();
    if (updaterRunning(before)) return;
    // A run that has set its last state may not have returned yet: the job would refuse to
    // start beside it.
    join();
    state.exchange(UpdaterState::Checking);
    if (!job_.start([this] { run(); })) state.exchange(before);
}

void Updater::join() {
    job_.join();
}

void Updater::stop() {
    // The next start clears the request.
    job_.stop();
    join();
}

std::string Updater::message() {
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

void Updater::setState(UpdaterState newState, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        message_ = text;
    }
    state.exchange(newState);
    changed.exchange(true);
}

bool Updater::installProgramFiles(const std::string& archivePath, std::string& error) {
    return store::installProgramFiles(archivePath, error, progress);
}

void Updater::run() {
    progress.exchange(0.0f);
    folderRefused.exchange(false);
    {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            hook = workerHook;
        }
        if (hook) hook();
    }
    std::string feed;
    UpdateSink feedSink;
    feedSink.memory = &feed;
    feedSink.stop = &job_.stopRequested;
    UpdateInfo info;
    std::string cause;
    if (!updateFetch(updateFeedAddress(), feedSink, kFeedSeconds, cause) ||
        !parseFeed(feed, info)) {
        // The bare words go unshown; a server that couldn't be verified is told.
        setState(UpdaterState::Failed,
                 cause.empty() ? couldntCheckForUpdates : couldntCheckForUpdates + (": " + cause));
        return;
    }
    if (info.build <= currentBuild()) {
        setState(UpdaterState::UpToDate, "Quorvex is up to date");
        return;
    }
    const InstalledMark mark = readInstalledMark();
    if (mark.build == info.build) {
        // Installed before, yet the program that came back is older: the archive doesn't hold
        // the feed's build, and installing it again would restart again at every start.
        const std::string text =
            "Quorvex " +
            (info.version.empty() ? "build " + std::to_string(info.build) : info.version) +
            " didn't take after its restart; it won't be installed again";
        if (mark.reported) {
            setState(UpdaterState::UpToDate, text);
        } else {
            platform::logLine(
                "update: build %d was installed, yet build %d came back; not "
                "installing it again",
                static_cast<int>(info.build), static_cast<int>(currentBuild()));
            writeInstalledMark(info.build, true);
            setState(UpdaterState::Failed, text);
        }
        return;
    }
    if (!info.verifySignature()) {
        setState(UpdaterState::Failed, "Update skipped: it isn't signed by Quorvex");
        return;
    }
    // A folder the user can't write (the program installed under Program Files or /usr) would
    // take the download and then refuse its first file, at every start: it is asked first, and
    // the build it can't take is told once.
    const std::string app = platform::appFolder();
    const int refused = appFolderWriteError(app);
    folderRefused.exchange(refused != 0);
    if (refused != 0) {
        const std::string cause = "Quorvex's folder can't be written: " + platform::shownPath(app) +
                                  " (" + folderRefusalWords(refused) + ")";
        platform::logLine("update: build %d not installed: %s", static_cast<int>(info.build),
                          cause.c_str());
        const bool told = readRefusedMark() == info.build;
        if (!told) writeRefusedMark(info.build);
        setState(told ? UpdaterState::UpToDate : UpdaterState::Failed, "Update failed: " + cause);
        return;
    }
    setState(UpdaterState::Downloading, "Downloading Quorvex " + info.version + "...");

    platform::makeFolderPath(platform::nativePath(platform::kUpdateFolder), 0755);
    FILE* file = platform::openFile(platform::kUpdateArchiveFile, "wb");
    if (!file) {
        setState(UpdaterState::Failed, "Update failed: can't save the download");
        return;
    }
    const std::string address =
        info.zip.compare(0, 4, "http") == 0 ? info.zip : online::siteBase() + info.zip;
    online::Sha256 hash;
    UpdateSink sink;
    sink.file = file;
    sink.hash = &hash;
    sink.progress = &progress;
    sink.stop = &job_.stopRequested;
    bool fetched = updateFetch(address, sink, kArchiveSeconds, cause);
    if (std::fclose(file) != 0) fetched = false;
    if (!fetched || job_.stopRequested) {
        platform::removePath(platform::kUpdateArchiveFile);
        setState(UpdaterState::Failed, "Update download failed" +
                                           (cause.empty() ? std::string() : ": " + cause) +
                                           ". Quorvex will try again next time");
        return;
    }
    // Compared exactly: the signed text carries the digest as the publisher wrote it.
    const std::array<uint8_t, 32> digest = hash.finish();
    if (online::lowerHex(digest.data(), digest.size()) != info.sha256) {
        platform::removePath(platform::kUpdateArchiveFile);
        setState(UpdaterState::Failed, "Update skipped: the download didn't match");
        return;
    }

    setState(UpdaterState::Installing, "Installing Quorvex " + info.version + "...");
    progress.exchange(0.0f);
    std::string error;
    const bool installed =
        installProgramFiles(platform::mapPath(platform::kUpdateArchiveFile), error);
    platform::removePath(platform::kUpdateArchiveFile);
    if (installed) {
        writeInstalledMark(info.build, false);
        setState(UpdaterState::Updated, "Updated to Quorvex " + info.version);
    } else {
        platform::logLine("update: installing build %d failed: %s", static_cast<int>(info.build),
                          error.c_str());
        setState(UpdaterState::Failed, "Update failed: " + error);
    }
}

void setUpdaterWorkerHookForTest(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    workerHook = std::move(hook);
}

}  // namespace store
