/*
 * Works out which game pictures are missing, turns that into a request, applies the request to the
 * scraper and words the run's progress and outcome. The planning half changes nothing: it looks at
 * the picture folders and returns jobs, a label, a toast or a stop wish, and downloadBoxArt then
 * carries these out. The wording half builds its texts purely from the counts and flags it is
 * given. No state is kept between calls, so a plan is only as current as the systems, settings and
 * running flag passed in.
 */
#include "tools/box_art_requests.h"

#include <algorithm>
#include <string>
#include <vector>

#include "library/art_names.h"
#include "online/request_failure_words.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/platform_names.h"
#include "tools/scraper.h"

namespace tools {

// The order matters: boxArtKindCount returns how many entries to take from the front, so 1 means
// covers, 2 adds snaps and 3 adds titles.
const PictureKind pictureKinds[3] = {
    {"covers", boxartsKind},
    {"snaps", snapsKind},
    {"titles", titlesKind},
};
const char* const stoppingBoxArtToast = "Stopping box art download...";
const char* const noBoxArtSourceToast = "No box art source for ";
const char* const offlineBoxArtToast =
    "Box art stopped: the picture servers couldn't be reached (check Wi-Fi)";

namespace {

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

// Whether a picture of the game stands under any name the picture loader looks for.
bool hasPicture(const std::string& stem) {
    // Any of the endings counts as present, although new jobs save as ".png"; a picture in another
    // listed format is therefore not fetched again.
    for (const char* ending : platform::kPictureFileEndings) {
        if (exists(stem + ending)) return true;
    }
    return false;
}

std::string allPresentToast(const BoxArtSettings& settings) {
    return settings.media ? "Every game here already has box art and screenshots"
                          : "Every game here already has box art";
}

}  // namespace

// A manual run with `media` takes all three kinds even when `backgroundArt` is off. With media on
// and backgroundArt off, a manual run gets 3 and an automatic one gets 1.
int boxArtKindCount(const BoxArtSettings& settings, bool automatic) {
    if (settings.media && !automatic) return 3;
    return settings.backgroundArt ? 2 : 1;
}

void collectMissingArt(const std::vector<library::System>& systems, const library::Game& game,
                       int kinds, const std::function<bool(const ScrapeJob&)>& skip,
                       std::vector<ScrapeJob>& jobs) {
    if (game.system < 0 || static_cast<size_t>(game.system) >= systems.size()) return;
    // Folder and art name come from the game's own system, not from the entry shown, because a
    // collection can hold games of several systems.
    const library::System& own = systems[static_cast<size_t>(game.system)];
    if (!library::artNameFitsPaths(own.artName)) return;
    // The second bound keeps a larger `kinds` from reading past the table.
    for (int i = 0; i < kinds && i < 3; ++i) {
        const std::string stem = own.romFolder + "/" + pictureKinds[i].folder + "/" + game.title;
        if (hasPicture(stem)) continue;
        ScrapeJob job{own.artName, game.title, stem + ".png", pictureKinds[i].kind};
        if (skip && skip(job)) continue;
        jobs.push_back(std::move(job));
    }
}

BoxArtRequest planBoxArt(const std::vector<library::System>& systems, const library::System* shown,
                         bool automatic, const BoxArtSettings& settings, bool running) {
    BoxArtRequest request;
    // While a run is going no folder is looked at: a manual call becomes a stop request, and an
    // automatic one returns an empty request that changes nothing.
    if (running) {
        if (!automatic) {
            request.stopRun = true;
            request.toast = stoppingBoxArtToast;
        }
        return request;
    }
    const int kinds = boxArtKindCount(settings, automatic);
    std::function<bool(const ScrapeJob&)> skip;
    // A manual run leaves `skip` empty, so it also asks for the pictures an automatic run would
    // pass over.
    if (automatic) skip = &Scraper::shouldSkip;
    if (shown) {
        for (const library::Game& game : shown->games) {
            collectMissingArt(systems, game, kinds, skip, request.jobs);
        }
    } else {
        for (const library::System& system : systems) {
            for (const library::Game& game : system.games) {
                collectMissingArt(systems, game, kinds, skip, request.jobs);
            }
        }
    }
    // Automatic runs return before the toasts below, so having nothing to fetch stays silent.
    if (automatic) {
        if (!request.jobs.empty()) request.label = "New games";
        return request;
    }
    // This must come before the empty-list test, which would otherwise claim that every game of a
    // system without an art name has its picture. Collections are exempt since their games use
    // their own systems' art names.
    if (shown && !shown->isCollection && shown->artName.empty()) {
        request.jobs.clear();
        request.toast = noBoxArtSourceToast + shown->name;
        return request;
    }
    if (request.jobs.empty()) {
        request.toast = allPresentToast(settings);
        return request;
    }
    request.label = shown ? shown->name : "All systems";
    return request;
}

std::string downloadBoxArt(Scraper& scraper, const std::vector<library::System>& systems,
                           const library::System* shown, bool automatic,
                           const BoxArtSettings& settings) {
    BoxArtRequest request = planBoxArt(systems, shown, automatic, settings, scraper.running);
    if (request.stopRun) scraper.stop();
    // Only the job list is moved from. A plan with jobs carries no toast, so the text returned
    // below is empty when a run starts.
    if (!request.jobs.empty()) scraper.start(std::move(request.jobs), request.label, automatic);
    return request.toast;
}

std::string boxArtProgressText(const std::string& label, int32_t processed, int32_t total,
                               int32_t found) {
    return "Box art \xC2\xB7 " + label + "  " + std::to_string(processed) + "/" +
           std::to_string(total) + "  (" + std::to_string(found) + " found)";
}

// With a total of 0 the divisor is 1, which avoids dividing by zero; 3 of 12 gives 0.25.
float boxArtProgressFraction(int32_t processed, int32_t total) {
    return static_cast<float>(processed) / static_cast<float>(std::max(total, 1));
}

// The array is indexed by the PictureMiss value, and the parts follow the order of the tests. Two
// unreachable and one unsaved give "2 couldn't be reached (check Wi-Fi), 1 couldn't be saved".
std::string pictureMissWords(const PictureMisses& misses) {
    const auto count = [&misses](PictureMiss miss) {
        return std::to_string(misses[static_cast<size_t>(miss)]);
    };
    const auto has = [&misses](PictureMiss miss) { return misses[static_cast<size_t>(miss)] != 0; };
    std::vector<std::string> parts;
    if (has(PictureMiss::unreachable)) {
        parts.push_back(count(PictureMiss::unreachable) + " couldn't be reached (check Wi-Fi)");
    }
    if (has(PictureMiss::untrusted)) {
        parts.push_back(online::requestFailureWords(online::HttpEnd::untrusted) + " for " +
                        count(PictureMiss::untrusted));
    }
    if (has(PictureMiss::connectionFailed)) {
        parts.push_back(online::requestFailureWords(online::HttpEnd::failed) + " for " +
                        count(PictureMiss::connectionFailed));
    }
    if (has(PictureMiss::noPicture)) {
        parts.push_back("the picture server sent no usable picture for " +
                        count(PictureMiss::noPicture));
    }
    if (has(PictureMiss::unsaved))
        parts.push_back(count(PictureMiss::unsaved) + " couldn't be saved");
    std::string words;
    for (const std::string& part : parts) words += (words.empty() ? "" : ", ") + part;
    return words;
}

std::string boxArtDoneMessage(int32_t found, int32_t total, const PictureMisses& misses,
                              bool automatic, ScrapeCut cut, int refusedWrite) {
    // The cut is tested first, so a run that was cut short reports its cause and leaves out the
    // counts.
    if (cut == ScrapeCut::offline) return offlineBoxArtToast;
    if (cut == ScrapeCut::untrusted) {
        return "Box art stopped: " + online::requestFailureWords(online::HttpEnd::untrusted);
    }
    if (cut == ScrapeCut::refusedWrite) {
        return "Box art stopped: " + platform::fileErrorWords(refusedWrite, "");
    }
    if (automatic) {
        if (found == 0) return "";
        return "Downloaded box art for " + std::to_string(found) +
               (found == 1 ? " game" : " games");
    }
    std::string text =
        "Box art done: found " + std::to_string(found) + " of " + std::to_string(total);
    std::string missed = pictureMissWords(misses);
    // Only a leading ASCII letter is raised; a leading digit stays. Found 7 of 10 with three
    // `noPicture` misses ends as "found 7 of 10. The picture server sent no usable picture for 3;
    // Quorvex tries again later".
    if (!missed.empty()) {
        // It begins a sentence of the toast.
        if (missed[0] >= 'a' && missed[0] <= 'z') missed[0] = static_cast<char>(missed[0] - 32);
        text += ". " + missed + "; Quorvex tries again later";
    }
    return text;
}

std::string boxArtActionLabel(bool running) {
    return running ? "Stop box art download" : "Download box art now";
}

}  // namespace tools
