// Installing one module: a release asset of a GitHub repository or a direct download, unpacked
// into the module's staging folder and copied over its folder; or a runner core taken straight
// out of the buildbot's zip into its file. What a download is, its first bytes tell: a zip is
// unpacked by our own reader, a .7z by 7-Zip's extractor (seven_zip.h) and, where the system's
// downloads come as programs that unpack themselves (Windows), a program that a release offered
// as its .exe download by running it hidden.
//
// Every failure leaves the module's folder as it was: the download, the unpacking and the
// checks all happen in sdmc:/emulators/.quorvex/<id>, which goes afterwards, and the copy is
// made beside the folder and swapped in whole (platform/folder_swap.h). A new version that
// can't be placed whole (a file of it would go through a link of the user's) is refused before
// the copy, with the link named. Only folders the Store made and marked are ever deleted.
// The staging folder holds only plain files and folders when the copy starts: links, devices
// and pipes an archive brought are dropped, so nothing placed can point outside the data folder.
#include <cerrno>
#include <cstdio>

#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/folder_swap.h"
#include "platform/folder_trees.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"
#include "store/download_kind.h"
#include "store/release_choice.h"
#include "store/seven_zip.h"
#include "store/store.h"
#include "store/store_endpoints.h"
#include "store/store_files.h"
#include "store/zip_reader.h"

namespace store {

namespace {

const int extractorTimeoutMs = 600 * 1000;

const char* const cancelledMessage = "The install was stopped";
const char* const tooLargeToUnpack = "The download is too large to unpack";
const char* const noSevenZip = "Couldn't unpack the .7z download (install the 7zip package)";

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() > ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The kind the address names by its ending; what the file is, its first bytes tell.
DownloadKind addressKindOf(const std::string& address) {
    const std::string lower = platform::lowerCased(address);
    if (endsWith(lower, ".zip")) return DownloadKind::Zip;
    if (endsWith(lower, ".7z")) return DownloadKind::SevenZip;
    if (endsWith(lower, ".exe")) return DownloadKind::Program;
    return DownloadKind::Other;
}

std::string releaseLookupError(const FetchResult& result) {
    // Its status came before the bytes that passed the bound.
    if (result.end == online::HttpEnd::tooLarge) {
        return "Couldn't ask GitHub for the release: " + result.failure;
    }
    const long code = result.httpCode;
    if (code == 0) {
        if (result.end == online::HttpEnd::unreachable || result.failure.empty()) {
            return "Couldn't reach GitHub. Check the internet connection";
        }
        return "Couldn't ask GitHub for the release: " + result.failure;
    }
    if (code == 403 || code == 429) {
        return "GitHub's hourly download limit was reached on this network. Try again in an hour";
    }
    if (code == 404) return "GitHub says this emulator's releases aren't there any more (HTTP 404)";
    return "Couldn't reach GitHub (HTTP " + std::to_string(code) + ")";
}

std::string downloadError(const FetchResult& result) {
    if (result.error == transferCancelled) return cancelledMessage;
    if (result.error == downloadTooLarge) return "The download is larger than the Store allows";
    if (result.error == downloadNotWritten) {
        if (result.writeError == 0) return "Couldn't save the download";
        return "Couldn't save the download: " +
               platform::fileErrorWords(result.writeError, "the download");
    }
    // The server said yes, but the bytes stopped before the end.
    if (result.httpCode == 200) return "The download was cut short. Try again";
    if (result.httpCode == 0) {
        return "Download failed: " + (result.failure.empty() ? result.error : result.failure);
    }
    return "Download failed (HTTP " + std::to_string(result.httpCode) + ")";
}

// An entry name as it is unpacked: '\' taken as a folder separator; "" for a folder entry.
std::string entryPath(const std::string& stored) {
    std::string name = stored;
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (name.empty() || name.back() == '/') return "";
    return name;
}

bool hasControlByte(const std::string& name) {
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// The zip at `archive` into the folder `files` (both sdmc:/ paths). Every name is checked and
// the sizes added up before anything is written.
bool unpackZip(Store& store, const std::string& archive, const std::string& files,
               std::string& error) {
    platform::FileHandle file(platform::openPlainFile(archive));
    std::vector<ZipFileEntry> entries;
    if (!file || !readZipDirectory(file.get(), entries)) {
        error = "The download isn't a valid zip";
        return false;
    }
    uint64_t total = 0;
    for (const ZipFileEntry& entry : entries) {
        const std::string name = entryPath(entry.name);
        if (name.empty() || isLinkEntry(entry)) continue;
        if (!isSafeArchivePath(name) || hasControlByte(name)) {
            error = "The zip has an unsafe file path";
            return false;
        }
        total += entry.size;
    }
    if (total > static_cast<uint64_t>(storeUnpackLimit())) {
        error = tooLargeToUnpack;
        return false;
    }
    const std::string root = platform::mapPath(files);
    uint64_t done = 0;
    for (const ZipFileEntry& entry : entries) {
        const std::string name = entryPath(entry.name);
        if (name.empty() || isLinkEntry(entry)) continue;
        if (store.storeCancel.load()) {
            error = cancelledMessage;
            return false;
        }
        const std::string target = root + "/" + name;
        platform::makeFolderPath(target.substr(0, target.find_last_of('/')), 0755);
        const unsigned mode = (unixModeOf(entry) & 0111) ? 0755 : 0644;
        const std::string part = target + ".part";
        const ZipExtract outcome = extractToTemporary(file.get(), entry, part, mode);
        if (outcome == ZipExtract::Unsupported) {
            error = "Couldn't unpack " + name + " (unsupported compression)";
            return false;
        }
        if (outcome == ZipExtract::Damaged) {
            error = "Couldn't unpack " + name + " (the download is damaged)";
            return false;
        }
        if (outcome != ZipExtract::Done ||
            platform::renamePath(part.c_str(), target.c_str()) != 0) {
            platform::removePath(part.c_str());
            error = "Couldn't write " + name;
            return false;
        }
        done += entry.size;
        if (total > 0) store.progress.exchange(static_cast<float>(double(done) / double(total)));
    }
    return true;
}

// The outcome of an extractor run as the install's result; `failed` is the message of a run
// that failed or ran out of time.
bool unpackerOutcome(SevenZipRun run, const char* failed, std::string& error) {
    switch (run) {
        case SevenZipRun::Done:
            return true;
        case SevenZipRun::TooLarge:
            error = tooLargeToUnpack;
            return false;
        case SevenZipRun::Cancelled:
            error = cancelledMessage;
            return false;
        case SevenZipRun::TimedOut:
        case SevenZipRun::Failed:
            break;
    }
    error = failed;
    return false;
}

bool unpackSevenZip(Store& store, const std::string& extractor, const std::string& archive,
                    const std::string& files, std::string& error) {
    const std::string local = platform::nativePath(files);
    platform::makeFolderPath(local, 0755);
    return unpackerOutcome(runSevenZip(extractor, platform::nativePath(archive), local,
                                       storeUnpackLimit(), extractorTimeoutMs, store.storeCancel),
                           "Couldn't unpack the .7z download", error);
}

// A download that unpacks itself, run hidden with 7-Zip's self-extractor switches: yes to
// every question, and the folder to unpack into.
bool unpackSelfExtracting(Store& store, const std::string& program, const std::string& files,
                          std::string& error) {
    const std::string local = platform::nativePath(files);
    platform::makeFolderPath(local, 0755);
    return unpackerOutcome(runUnpacker({platform::nativePath(program), "-y", "-o" + local}, local,
                                       storeUnpackLimit(), extractorTimeoutMs, store.storeCancel),
                           "Couldn't unpack the download", error);
}

// The fetched 7-Zip extractor, ready to run: the kept one when it still matches its SHA-256,
// else fetched again (one that no longer matches is removed first). "" with the message when
// there is none that matches.
std::string readyExtractor(Store& store, const StoreModule& module, std::string& error) {
    const std::string path = downloadedExtractorPath();
    if (keptExtractorMatches()) return platform::nativePath(path);
    if (sevenZipExtractorSha256().empty()) {
        error = "Couldn't check 7-Zip's extractor: no checksum for it is set";
        return "";
    }
    platform::removePath(path.c_str());
    store.setStatus("Getting 7-Zip's extractor");
    const ExtractorFetch fetched = fetchExtractor(store.storeCancel);
    if (fetched == ExtractorFetch::Mismatch) {
        error = "7-Zip's extractor didn't match its checksum, so it wasn't run";
        return "";
    }
    if (fetched != ExtractorFetch::Ready) {
        error = store.storeCancel.load() ? cancelledMessage : "Couldn't download 7-Zip's extractor";
        return "";
    }
    store.setStatus("Unpacking " + module.name);
    return platform::nativePath(path);
}

// The version as the records keep it.
std::string installedText(const std::string& version) {
    const std::string text = recordText(version);
    return text.empty() ? "installed" : text;
}

// True when the records file now holds it.
bool recordInstalled(Store& store, const StoreModule& module, const std::string& version) {
    const std::string text = installedText(version);
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        store.installed[module.id] = text;
        store.latest[module.id] = text;
    }
    return store.saveInstalled();
}

bool isRegularFile(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0 && status.isFile;
}

// The module's version goes into its new folder before the swap, as "<id>\t<version>\n", and
// stays there until the records hold it: a kill between the swap and the record leaves the
// new version saying what it is (Store::recordFinishedInstalls).
const char* const installedMarker = ".qxinstalled";

std::string installedMarkerIn(const std::string& folder) {
    return folder + platform::kFolderSeparator + installedMarker;
}

// The working folder of an install, made anew and marked as the Store's, so that the start-up
// repair deletes what a kill leaves of it (platform::repairStoreInstalls): "<id>" in the
// Store's working place, or "<id>.2", "<id>.3"... while a folder of the user's (one without the
// marker) has the name, which is left as it is. Ids hold no '.', so no other module's name is
// taken. "" with the errno of the refusal when none could be made.
std::string startStaging(const StoreModule& module, int& error) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string staging = storeStagingFolder + module.id;
        if (attempt > 1) staging += '.' + std::to_string(attempt);
        const std::string local = platform::nativePath(staging);
        if (platform::leftAsTheUsers(local)) continue;
        platform::deleteStoreWorkingFolder(local);
        if (!platform::makeStoreWorkingFolder(local, error)) return "";
        return staging;
    }
    error = EEXIST;
    return "";
}

void endStaging(const std::string& staging) {
    platform::deleteStoreWorkingFolder(platform::nativePath(staging));
}

std::string stagingError(int error) {
    return "Couldn't save the download: " + platform::fileErrorWords(error, "the download");
}

const char* const linkRule = "nothing is written through a link, so the old version stays";

std::string filesText(size_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

// The new version has files to put where the module's folder has links of the user's: said by
// the first link and the count, each link logged with the files it stands in the way of.
std::string linksError(const StoreModule& module,
                       const std::vector<platform::LinkInTheWay>& links) {
    const size_t shownNames = 5;
    size_t files = 0;
    for (const platform::LinkInTheWay& link : links) {
        files += link.files.size();
        std::string names;
        for (size_t i = 0; i < link.files.size() && i < shownNames; ++i) {
            names += (i ? ", " : "") + link.files[i];
        }
        if (link.files.size() > shownNames) {
            names += " and " + std::to_string(link.files.size() - shownNames) + " more";
        }
        const std::string shown =
            platform::shownPath(module.folder + (link.rel.empty() ? "" : "/" + link.rel));
        platform::logLine("Store: %s is a link, and %s's new version has %s for it (%s): %s",
                          shown.c_str(), module.name.c_str(), filesText(link.files.size()).c_str(),
                          names.c_str(), linkRule);
    }
    const std::string first =
        platform::shownPath(module.folder + (links[0].rel.empty() ? "" : "/" + links[0].rel));
    if (links.size() == 1) {
        return first + " is a link, and the new version has " + filesText(files) +
               " to put there: " + linkRule;
    }
    const size_t others = links.size() - 1;
    return first + " and " + std::to_string(others) +
           (others == 1 ? " other link" : " other links") + " are where the new version has " +
           filesText(files) + ": " + linkRule;
}

// A path of the copy into place as the user knows it: the copy is made in the fresh folder
// beside the module's folder, whose name it then takes.
std::string shownInFolder(const std::string& path, const std::string& folder) {
    const std::string native = platform::withFolderSeparators(path);
    const std::string fresh = platform::withFolderSeparators(platform::freshFolderFor(folder));
    if (native.size() > fresh.size() && native.compare(0, fresh.size(), fresh) == 0 &&
        native.compare(fresh.size(), 1, platform::kFolderSeparator) == 0) {
        return platform::shownPath(folder + native.substr(fresh.size()));
    }
    return platform::shownPath(native);
}

// Why the copy into place failed, in the words of the other save failures; "is it running?"
// only for a file another program holds.
std::string placementError(const StoreModule& module, const std::string& folder,
                           const platform::TreeFailure& failure) {
    const std::string start = "Couldn't copy " + module.name + " into place: ";
    const int error = failure.error;
    if (error == 0) return "Couldn't copy " + module.name + " into place";
    if (platform::isDiskFullError(error)) return start + "the disk is full";
    if (error == EROFS) return start + platform::fileErrorWords(error, "");
    const std::string shown = shownInFolder(failure.path, folder);
    switch (error) {
        case EBUSY:
            return start + "another program is using " + shown + " (is it running?)";
        case EEXIST:
            return start + shown + " is in the way: it isn't the Store's, so it was left as it is";
        case ENOTDIR:
            return start + shown + " is a file, where the new version has a folder";
        case EISDIR:
            return start + shown + " is a folder, where the new version has a file";
        default:
            break;
    }
    return start + shown + (failure.reading ? " can't be read: " : " can't be written: ") +
           platform::fileErrorWords(error, shown);
}

// Whether the relative path below `folder` is reached through folders alone: a link of the
// user's on the way would lead the program's checks out of the folder.
bool reachedWithoutLinks(const std::string& folder, const std::string& relative) {
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        const std::string step = folder + "/" + relative.substr(0, slash);
        if (platform::isSymbolicLink(step.c_str())) return false;
    }
    return !platform::isSymbolicLink((folder + "/" + relative).c_str());
}

// The unpacked tree in staging/files goes over the module's folder.
bool placeModule(Store& store, const StoreModule& module, const std::string& staging,
                 const std::string& version, std::string& error) {
    store.setStatus("Installing " + module.name);
    const std::string rel = module.dest.substr(module.folder.size() + 1);
    const std::string root = platform::findFolderContaining(staging + "/files", rel);
    if (root.empty()) {
        endStaging(staging);
        error = "The download doesn't have " + rel;
        return false;
    }
    if (store.storeCancel.load()) {
        endStaging(staging);
        error = cancelledMessage;
        return false;
    }
    const std::string folder = platform::nativePath(module.folder);
    // A version of which a file would be passed over is no new version: the old one stays whole.
    const std::vector<platform::LinkInTheWay> links = platform::linksInTheWay(root, folder);
    if (!links.empty()) {
        endStaging(staging);
        error = linksError(module, links);
        return false;
    }
    // The new tree goes into a whole copy of the folder beside it, which then takes the
    // folder's place: a kill part-way leaves the old install or the new one, never a mix that
    // the record would offer to update again.
    platform::finishFolderSwap(folder);
    platform::TreeFailure failure;
    bool placed = platform::prepareFreshFolder(root, folder, &failure);
    endStaging(staging);
    const std::string fresh = platform::freshFolderFor(folder);
    const std::string program = fresh + "/" + rel;
    if (placed && !reachedWithoutLinks(fresh, rel)) {
        platform::finishFolderSwap(folder);
        error = platform::shownPath(module.dest) + " is reached through a link: " + linkRule;
        return false;
    }
    // The program must start whatever bits the archive gave it.
    if (placed && platform::makeExecutable(program.c_str()) != 0) {
        failure = {program, false, errno};
        placed = false;
    }
    if (placed && !isRegularFile(program)) {
        platform::finishFolderSwap(folder);
        error = "The download doesn't have " + rel;
        return false;
    }
    int markerError = 0;
    if (placed &&
        !writeFileAtomic(installedMarkerIn(fresh), module.id + "\t" + installedText(version) + "\n",
                         &markerError)) {
        failure = {installedMarkerIn(fresh), false, markerError};
        placed = false;
    }
    if (!placed) platform::finishFolderSwap(folder);
    if (!placed || !platform::swapFolderIn(folder, &failure)) {
        error = placementError(module, folder, failure);
        return false;
    }
    if (recordInstalled(store, module, version)) {
        platform::removePath(installedMarkerIn(folder).c_str());
    }
    return true;
}

bool installArchive(Store& store, const StoreModule& module, std::string& error) {
    std::string address;
    std::string version;
    if (module.kind == "github") {
        store.setStatus("Finding the latest " + module.name + " release");
        FetchResult release;
        if (!fetchRelease(store.storeCancel, module.source, module.prerelease, release)) {
            error = store.storeCancel.load() ? cancelledMessage : releaseLookupError(release);
            return false;
        }
        address = chooseAsset(release.body, module.asset, module.skip, module.prerelease, version);
        if (address.empty()) {
            error = std::string("The latest release has no ") + platform::kSystemName +
                    " download Quorvex recognises";
            return false;
        }
    } else {
        address = module.source;
    }

    // Refused before anything is fetched: a .7z with no extractor to unpack it.
    const DownloadKind named = addressKindOf(address);
    const bool fetchedExtractor = !downloadedExtractorPath().empty();
    std::string extractor;
    if (named == DownloadKind::SevenZip && !fetchedExtractor) {
        extractor = findSevenZip();
        if (extractor.empty()) {
            error = noSevenZip;
            return false;
        }
    }

    int stagingRefusal = 0;
    const std::string staging = startStaging(module, stagingRefusal);
    if (staging.empty()) {
        error = stagingError(stagingRefusal);
        return false;
    }
    store.setStatus("Downloading " + module.name);
    store.progress.exchange(0.0f);
    const std::string archive = staging + (named == DownloadKind::Zip        ? "/download.zip"
                                           : named == DownloadKind::SevenZip ? "/download.7z"
                                                                             : "/download.exe");
    FetchResult download;
    download.progress = &store.progress;
    if (!downloadToFile(store.storeCancel, address, archive, download)) {
        endStaging(staging);
        error = store.storeCancel.load() ? cancelledMessage : downloadError(download);
        return false;
    }
    if (module.kind == "url")
        version = download.lastModified.empty() ? address : download.lastModified;

    // The file's own bytes decide how it is unpacked. A program is run only where downloads
    // unpack themselves, and only as the release download the asset rules chose for being one:
    // never a direct address, never a program behind an archive's name.
    const DownloadKind kind = downloadKindOf(archive);
    const bool runnable = platform::kSelfExtractingDownloads && module.kind == "github" &&
                          named == DownloadKind::Program;
    if (kind == DownloadKind::Other || (kind == DownloadKind::Program && !runnable)) {
        error = kind == DownloadKind::Other && named == DownloadKind::Zip
                    ? "The download isn't a valid zip"
                    : "The download isn't a kind Quorvex can unpack";
        endStaging(staging);
        return false;
    }
    if (kind == DownloadKind::SevenZip && !fetchedExtractor && extractor.empty()) {
        extractor = findSevenZip();
        if (extractor.empty()) {
            error = noSevenZip;
            endStaging(staging);
            return false;
        }
    }

    store.setStatus("Unpacking " + module.name);
    store.progress.exchange(0.0f);
    const std::string files = staging + "/files";
    bool unpacked = false;
    if (kind == DownloadKind::Zip) {
        unpacked = unpackZip(store, archive, files, error);
    } else if (kind == DownloadKind::Program) {
        unpacked = unpackSelfExtracting(store, archive, files, error);
    } else {
        if (fetchedExtractor) extractor = readyExtractor(store, module, error);
        unpacked = !extractor.empty() && unpackSevenZip(store, extractor, archive, files, error);
    }
    platform::removePath(archive.c_str());
    if (unpacked && platform::pruneToPlainTree(platform::mapPath(files)) > storeUnpackLimit()) {
        error = tooLargeToUnpack;
        endStaging(staging);
        return false;
    }
    if (!unpacked) {
        endStaging(staging);
        return false;
    }
    return placeModule(store, module, staging, version, error);
}

// The outcome of taking one core entry out of its zip.
std::string coreEntryError(ZipExtract outcome, const std::string& file, const std::string& dest) {
    if (outcome == ZipExtract::Damaged)
        return "Couldn't unpack " + file + " (the download is damaged)";
    if (outcome == ZipExtract::Unsupported) {
        return "Couldn't unpack " + file + " (unsupported compression)";
    }
    if (outcome == ZipExtract::NotWritten) return "Couldn't write " + platform::shownPath(dest);
    return "The download has no " + file;
}

bool installCore(Store& store, const StoreModule& module, const std::vector<StoreModule>& catalog,
                 std::string& error) {
    if (!isRegularFile(storeRunnerPath)) {
        for (const StoreModule& runner : catalog) {
            if (runner.id != "pellion" || runner.kind != "github") continue;
            if (!store.installModule(runner, catalog, error)) return false;
            break;
        }
    }
    platform::makeFolderPath(platform::nativePath(storeCoresFolder), 0755);
    store.setStatus("Downloading " + module.name);
    store.progress.exchange(0.0f);
    int stagingRefusal = 0;
    const std::string staging = startStaging(module, stagingRefusal);
    if (staging.empty()) {
        error = stagingError(stagingRefusal);
        return false;
    }
    const std::string archive = staging + "/download.zip";
    FetchResult download;
    download.progress = &store.progress;
    if (!downloadToFile(store.storeCancel, buildbotCoreUrl(module.source), archive, download)) {
        endStaging(staging);
        error = store.storeCancel.load() ? cancelledMessage : downloadError(download);
        return false;
    }

    const std::string file = module.source + platform::kLibretroSuffix;
    const std::string target = platform::mapPath(module.dest);
    const std::string part = target + ".part";
    ZipExtract outcome = ZipExtract::Done;
    bool found = false;
    bool written = false;
    {
        platform::FileHandle zip(platform::openPlainFile(archive));
        std::vector<ZipFileEntry> entries;
        if (zip && readZipDirectory(zip.get(), entries)) {
            for (const ZipFileEntry& entry : entries) {
                // The exact name at the top of the zip; a link entry is never a core.
                if (entry.name != file || entry.size == 0 || isLinkEntry(entry)) continue;
                found = true;
                outcome = extractToTemporary(zip.get(), entry, part, 0644);
                if (outcome == ZipExtract::Done) {
                    written = true;
                    break;
                }
            }
        }
    }
    endStaging(staging);
    if (!written) {
        error = coreEntryError(found ? outcome : ZipExtract::Done, file, module.dest);
        return false;
    }
    if (platform::renamePath(part.c_str(), target.c_str()) != 0) {
        platform::removePath(part.c_str());
        error = "Couldn't write " + platform::shownPath(module.dest);
        return false;
    }
    recordInstalled(store, module, download.lastModified);
    return true;
}

}  // namespace

void Store::recordFinishedInstalls() {
    bool changed = false;
    std::vector<std::string> recorded;
    for (const StoreModule& module : modules) {
        if (module.kind == "libretro" || !isRegularFile(platform::nativePath(module.dest))) {
            continue;
        }
        const std::string marker = installedMarkerIn(platform::nativePath(module.folder));
        // The Store's own marker is never a link: what one points to is not read.
        if (platform::isSymbolicLink(marker.c_str())) {
            platform::logLine("%s is a link: it is not read", marker.c_str());
            continue;
        }
        // The module and its version on one line: a larger marker isn't the Store's.
        std::string text;
        if (platform::readWholeFile(marker, text, 4096) != platform::FileRead::whole) continue;
        const size_t tab = text.find('\t');
        if (tab == std::string::npos || text.compare(0, tab, module.id) != 0) continue;
        std::string version = text.substr(tab + 1);
        while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) {
            version.pop_back();
        }
        if (version.empty()) continue;
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::string& have = installed[module.id];
            if (have != version) changed = true;
            have = version;
        }
        recorded.push_back(marker);
    }
    if (changed) {
        // Records that are there but can't be read are never written over: the markers wait.
        std::string records;
        if (platform::readStoredText(platform::kStoreInstalledFile, records, kInstalledRecordsBytes)
                    .found == platform::FileFound::unreadable ||
            !saveInstalled()) {
            return;
        }
    }
    for (const std::string& marker : recorded) platform::removePath(marker.c_str());
}

bool Store::installModule(const StoreModule& module, const std::vector<StoreModule>& catalog,
                          std::string& error) {
    error.clear();
    // The catalog's own check, again: this is where its paths get written.
    if (isInvalidModule(module)) {
        error = "The Store catalog's entry for it isn't valid";
        return false;
    }
    if (module.kind == "libretro") return installCore(*this, module, catalog, error);
    return installArchive(*this, module, error);
}

}  // namespace store
