/*
 * Turns the play records into a push body and merges the service's reply back into them, split
 * over two threads. syncNow builds the body on the caller's thread and hands it with the token to
 * syncWorker, which runs on the job and only parks the reply under the mutex. applyPulled takes
 * the parked reply on a later frame and merges it, so the worker never touches the library.
 * Favourite, owned, emulator and clock choices go by change time, while the play totals in the
 * other_ fields are replaced outright.
 */
#include "online/account_sync.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "library/play_records.h"
#include "library/unix_time.h"
#include "online/account.h"
#include "online/request_failure_words.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/log.h"
#include "platform/text_utils.h"

namespace online {

namespace {

const uint32_t syncTimeoutSeconds = 60;
// The service's answer holds a line per game with play records: some megabytes for the largest
// libraries, never this much.
const int64_t syncReplyLimit = int64_t{32} << 20;
// In bytes. A longer name or provider list is ignored whole, not cut.
const size_t longestAccountText = 64;

// Either character inside a field would shift the columns or split the row for whoever reads it
// back.
bool holdsLineBreakOrTab(const std::string& text) {
    return text.find_first_of("\t\n") != std::string::npos;
}

// A change recorded before change times existed still counts as made, but as the oldest one.
int32_t sentChangeTime(bool set, int32_t changed) {
    // mergeRow takes only a strictly later time, so a set flag sent with 0 could not win even
    // against an untouched entry's 0. Sent as 1 it does, and still loses to a real time.
    return changed == 0 && set ? 1 : changed;
}

std::string withoutTrailingCrAndSpaces(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Every tab splits, so empty fields, also a last one, count.
std::vector<std::string> rowFields(const std::string& line) {
    // Starting with one empty field gives one field more than there are tabs: seven tabs make the
    // eight fields a row needs at least.
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\r') continue;
        if (c == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The caller has checked that there are at least eight fields and a key. The columns stand in the
// order syncPushLines writes them, so the two must change together.
bool mergeRow(const std::vector<std::string>& fields, library::Library& library) {
    library::LibraryEntry& entry = library.entries[fields[0]];
    bool changed = false;
    const int32_t favTime = syncNumber(fields[2]);
    // Value and time are taken together, or the next push would send the old choice under the new
    // time. Against a local time of 100, a received 100 changes nothing and 101 wins.
    if (favTime > entry.fav_changed) {
        entry.fav = fields[1] == "1";
        entry.fav_changed = favTime;
        changed = true;
    }
    const int32_t ownedTime = syncNumber(fields[4]);
    if (ownedTime > entry.owned_changed) {
        entry.owned = fields[3] == "1";
        entry.owned_changed = ownedTime;
        changed = true;
    }
    // The four emulator and clock columns count only when all are there; a shorter row leaves both
    // local choices alone.
    if (fields.size() >= 12) {
        const int32_t emulatorTime = syncNumber(fields[9]);
        if (emulatorTime > entry.emulator_changed) {
            entry.emulator_name = fields[8];
            entry.emulator_changed = emulatorTime;
            changed = true;
        }
        const int32_t clockTime = syncNumber(fields[11]);
        if (clockTime > entry.clock_changed) {
            entry.clock = fields[10];
            entry.clock_changed = clockTime;
            changed = true;
        }
    }
    // These totals carry no change time, so the received numbers hold even when they are smaller.
    // The comparison only keeps an unchanged reply from causing a save.
    const int32_t plays = syncNumber(fields[5]);
    const int32_t seconds = syncNumber(fields[6]);
    const int32_t last = syncNumber(fields[7]);
    if (plays != entry.other_plays || seconds != entry.other_seconds || last != entry.other_last) {
        entry.other_plays = plays;
        entry.other_seconds = seconds;
        entry.other_last = last;
        changed = true;
    }
    return changed;
}

}  // namespace

// Read as long long because long has 32 bits on some platforms: "3000000000" becomes 2147483647.
// Even longer numbers are already held at the long long range by strtoll, so they end at the same
// limits.
int32_t syncNumber(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string syncPushLines(const library::Library& library) {
    std::string lines;
    for (const auto& [key, e] : library.entries) {
        if (holdsLineBreakOrTab(key)) continue;
        // A cleared favourite or owned flag keeps its change time and so is still sent, which lets
        // the removal travel. The other_ totals are neither tested nor sent, so they don't go back
        // as this device's own plays.
        if (!e.fav && !e.owned && e.fav_changed == 0 && e.owned_changed == 0 && e.plays == 0 &&
            e.play_seconds == 0 && e.emulator_changed == 0 && e.clock_changed == 0) {
            continue;
        }
        // The longest text is 7 tabs, 2 flag digits and five numbers of 11 characters, 64 in all,
        // plus the closing zero.
        char numbers[96];
        std::snprintf(numbers, sizeof numbers,
                      "\t%d\t%" PRId32 "\t%d\t%" PRId32 "\t%" PRId32 "\t%" PRId32 "\t%" PRId32,
                      e.fav ? 1 : 0, sentChangeTime(e.fav, e.fav_changed), e.owned ? 1 : 0,
                      sentChangeTime(e.owned, e.owned_changed), e.plays, e.play_seconds,
                      e.last_played);
        lines += key;
        lines += numbers;
        // The four columns go together or not at all. A tab or line feed in either text costs only
        // these columns; the row still goes out with its eight fields.
        if ((e.emulator_changed != 0 || e.clock_changed != 0) &&
            !holdsLineBreakOrTab(e.emulator_name) && !holdsLineBreakOrTab(e.clock)) {
            lines += "\t" + e.emulator_name + "\t" + std::to_string(e.emulator_changed) + "\t" +
                     e.clock + "\t" + std::to_string(e.clock_changed);
        }
        lines += "\n";
    }
    return lines;
}

PulledSync mergePulledBody(const std::string& body, library::Library& library) {
    PulledSync pulled;
    // The lines keep their CR: a "#set" line travels on as it came.
    for (const std::string& line : platform::splitFields(body, '\n')) {
        if (line.rfind("#name\t", 0) == 0) {
            std::string value = withoutTrailingCrAndSpaces(line.substr(6));
            if (!value.empty() && value.size() <= longestAccountText) {
                pulled.hasName = true;
                pulled.name = std::move(value);
            }
        } else if (line.rfind("#providers\t", 0) == 0) {
            std::string value = withoutTrailingCrAndSpaces(line.substr(11));
            // An empty list is accepted and replaces the stored one, unlike an empty name, which
            // is ignored.
            if (value.size() <= longestAccountText) {
                pulled.hasProviders = true;
                pulled.providers = std::move(value);
            }
        } else if (line.rfind("#set\t", 0) == 0) {
            // The known "#" lines must be tested before the branch below, which skips every other
            // line that starts with "#".
            pulled.settingLines.push_back(line);
        } else if (line.empty() || line[0] == '#') {
            continue;
        } else {
            const std::vector<std::string> fields = rowFields(line);
            // Checked before mergeRow, which reads up to field 7 unasked and would create an entry
            // under an empty key.
            if (fields.size() < 8 || fields[0].empty()) continue;
            if (mergeRow(fields, library)) pulled.libraryChanged = true;
        }
    }
    return pulled;
}

void Account::syncNow(const library::Library& library) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (token_.empty()) return;
    }
    if (busy) return;
    std::string body = syncPushLines(library);
    std::string token;
    {
        // The token and the settings lines are copied under the lock; the worker then uses only
        // its own copies, whatever changes meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        token = token_;
        body += settingsLines_;
    }
    // This sync covers a scheduled one too, so the schedule is dropped.
    syncDue_ = 0;
    startJob([this, body = std::move(body), token = std::move(token)] { syncWorker(body, token); });
}

void Account::syncWorker(std::string body, std::string token) {
    HttpRequest sync;
    sync.url = accountApiBase() + "sync";
    sync.headers = {"Authorization: Bearer " + token, "Content-Type: text/tab-separated-values"};
    sync.body = &body;
    sync.totalSeconds = syncTimeoutSeconds;
    sync.answerLimit = syncReplyLimit;
    sync.stop = &cancel;
    HttpResult synced = httpRequest(sync);
    if (synced.end == HttpEnd::stopped) {
        // Quit cut it short; the next session's sync sends the same values again.
        finish("");
        return;
    }
    // A reply cut short (past the cap, or broken off) is no answer, whatever its status.
    const int32_t status = synced.end == HttpEnd::completed ? synced.status : 0;
    std::string& reply = synced.body;
    const std::string& error = synced.error;
    // Of the failures handled here, only a 401 gives up the credentials; the others keep the token
    // for another try.
    if (status == 401) {
        platform::logLine("account: the service refused the token; signed out");
        setCredentials("", "");
        finish("Signed out of your Quorvex account");
        return;
    }
    if (status == 200) {
        {
            // The lock must end before save(), which takes the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            pulledBody_ = std::move(reply);
            pulledPending_ = true;
            lastSync_ = static_cast<int32_t>(now());
        }
        save();
        finish("");
        return;
    }
    platform::logLine("account: sync failed (status %d): %s", static_cast<int>(status),
                      error.c_str());
    const std::string told = requestFailureWords(synced);
    finish(told.empty() ? "Account sync failed" : "Account sync failed: " + told);
}

bool Account::applyPulled(library::Library& library) {
    std::string body;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pulledPending_) return false;
        body = std::move(pulledBody_);
        // A moved-from string has no specified content, so it is emptied explicitly.
        pulledBody_.clear();
        pulledPending_ = false;
    }
    if (body.empty()) return false;
    // Parsing runs without the mutex, so a large reply doesn't hold up other users of the account
    // texts.
    PulledSync pulled = mergePulledBody(body, library);
    bool accountChanged = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pulled.hasName && pulled.name != name_) {
            name_ = pulled.name;
            accountChanged = true;
        }
        if (pulled.hasProviders && pulled.providers != providers_) {
            providers_ = pulled.providers;
            accountChanged = true;
        }
        // Appended, not replaced: lines of an earlier reply that nobody has taken yet stay in
        // front.
        for (std::string& line : pulled.settingLines) {
            pulledSettingLines_.push_back(std::move(line));
        }
    }
    if (accountChanged) save();
    if (pulled.libraryChanged) library.save();
    return pulled.libraryChanged;
}

}  // namespace online
