/*
 * Answers requests from scripted replies and in-memory accounts, while the test changes both
 * through calls that take the same mutex. A request is routed by its path; its bearer token leads
 * to an account name and from there to that account's stored values. A sync first merges the
 * pushed lines and then writes its reply from the merged state. Tokens must be known, through a
 * device added directly or an approved pairing, before a sync is accepted. To catch a request
 * midway, call hold() before it is sent, then arrived(), then release().
 */
#pragma once
// A stand-in for the account service on 127.0.0.1 over HTTPS: pairing with a "phone" hook,
// sign-out and deletion, and a sync store that keeps the newest change of every value and each
// device's play figures apart, answering every device with the sum of the others.
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/local_https.h"

namespace webtest {

class AccountFake {
public:
    // Answers one poll; the default keeps the phone "not done yet".
    using PollAnswer = std::function<void(int poll, httplib::Response&)>;

    // The handler keeps a pointer to this object. The mutex member rules out copying and moving,
    // so that pointer can't be left behind.
    explicit AccountFake(const Certificate& certificate)
        : server_(certificate,
                  [this](const httplib::Request& q, httplib::Response& r) { answer(q, r); }) {}
    // Wakes a request still held; otherwise its handler would wait on while the server is being
    // torn down, with nobody left to free it.
    ~AccountFake() { release(); }

    std::string base() const { return server_.base(); }
    std::string accountBase() const { return server_.base() + "/api/account/"; }
    std::vector<SeenRequest> seen() { return server_.seen(); }
    std::vector<SeenRequest> seen(const std::string& pathEnd) {
        std::vector<SeenRequest> matching;
        for (SeenRequest& request : server_.seen()) {
            if (endsWith(request.target, pathEnd)) matching.push_back(request);
        }
        return matching;
    }

    // Scripting; each takes effect for the requests that follow.
    void answerStart(int status, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        startStatus_ = status;
        startBody_ = body;
    }
    // The hook runs inside answer() with mutex_ held, so it must not call polls(), approve() or
    // another method that locks. An empty function brings back the waiting reply.
    void answerPolls(PollAnswer answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        pollAnswer_ = std::move(answer);
    }
    // The phone finishes: every later poll gets 200 with this reply.
    void phoneDone(const std::string& reply) {
        // No lock is taken here because answerPolls() takes it, and the mutex isn't recursive.
        answerPolls([reply](int, httplib::Response& r) {
            r.status = 200;
            r.set_content(reply, "application/json");
        });
    }
    // The phone signs in on the page of the pairing `id`: from then on the polls of that
    // pairing get the sign-in, with `token` as a new device of the account.
    void approve(const std::string& id, const std::string& token, const std::string& account,
                 const std::string& name = "Ann") {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_[token] = account;
        accounts_[account].name = name;
        // Token and name enter the JSON as they are, so they must need no escaping.
        approved_[id] = "{\"token\":\"" + token + "\",\"name\":\"" + name + "\"}";
    }
    // 0: the normal behaviour of that request.
    void answerActions(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        actionStatus_ = status;
    }
    void answerSync(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        syncStatus_ = status;
    }
    int polls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return polls_;
    }

    // A device of an account: its token and the account's name and providers.
    void addDevice(const std::string& token, const std::string& account,
                   const std::string& name = "Ann", const std::string& providers = "google") {
        std::lock_guard<std::mutex> lock(mutex_);
        // Adding a second device to an account replaces its name and providers but keeps its
        // settings and records.
        devices_[token] = account;
        accounts_[account].name = name;
        accounts_[account].providers = providers;
    }
    void addSetting(const std::string& account, const std::string& key, const std::string& value,
                    int32_t time) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Overwrites whatever is held, even with an older time, unlike a setting pushed by a sync.
        accounts_[account].settings[key] = {value, time};
    }
    // A row as another device pushed it (only its own fields; figures under "elsewhere").
    void addRecord(const std::string& account, const std::string& row) {
        std::lock_guard<std::mutex> lock(mutex_);
        storeRow(accounts_[account], "elsewhere", row);
    }

    // Requests whose path holds `part` wait until release(); arrived() waits for the first.
    void hold(const std::string& part) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = part;
        // Cleared so that arrived() speaks of this hold and not of an earlier one.
        arrived_ = false;
    }
    bool arrived() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns at once if the request is already here, and false when none comes within 60
        // seconds.
        return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return arrived_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.clear();
        changed_.notify_all();
    }

private:
    // Each value carries its own time, so one device can win the favourite and another the
    // emulator of the same record.
    struct Record {
        std::string fav = "0";
        int32_t favTime = 0;
        std::string owned = "0";
        int32_t ownedTime = 0;
        std::string emulator;
        int32_t emulatorTime = 0;
        std::string clock;
        int32_t clockTime = 0;
        // Plays, seconds and last time, keyed by the device's token.
        std::map<std::string, std::array<int32_t, 3>> figures;  // per device
    };
    struct Store {
        std::string name;
        std::string providers;
        std::map<std::string, Record> records;
        std::map<std::string, std::pair<std::string, int32_t>> settings;
    };

    static bool endsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
    // Empty fields are kept, since callers go by position: "a\t\tb" gives three parts, and an
    // empty line gives one empty part.
    static std::vector<std::string> fields(const std::string& line) {
        std::vector<std::string> parts(1);
        for (char c : line) {
            if (c == '\t') {
                parts.emplace_back();
            } else {
                parts.back() += c;
            }
        }
        return parts;
    }
    // Text without a leading number reads as 0, which as a time never beats a stored one.
    static int32_t number(const std::string& text) { return std::atoi(text.c_str()); }

    // Fields in order: key, favourite and time, owned and time, plays, seconds, last, then
    // optionally emulator and time, clock and time. Rows with fewer than 8 fields are dropped
    // silently.
    static void storeRow(Store& store, const std::string& device, const std::string& line) {
        const std::vector<std::string> f = fields(line);
        if (f.size() < 8) return;
        Record& record = store.records[f[0]];
        // Strictly newer wins: against a stored time of 100, a push at 100 changes nothing and one
        // at 101 does. As times start at 0, a value pushed with time 0 isn't taken.
        if (number(f[2]) > record.favTime) {
            record.fav = f[1];
            record.favTime = number(f[2]);
        }
        if (number(f[4]) > record.ownedTime) {
            record.owned = f[3];
            record.ownedTime = number(f[4]);
        }
        // A shorter row still counts, but leaves emulator and clock as they were.
        if (f.size() >= 12) {
            if (number(f[9]) > record.emulatorTime) {
                record.emulator = f[8];
                record.emulatorTime = number(f[9]);
            }
            if (number(f[11]) > record.clockTime) {
                record.clock = f[10];
                record.clockTime = number(f[11]);
            }
        }
        // Figures are a device's totals and replace its earlier ones without comparing times.
        // Pushing 5 plays and then 7 leaves 7, so repeating a sync doesn't count plays twice.
        record.figures[device] = {number(f[5]), number(f[6]), number(f[7])};
    }

    std::string syncReply(Store& store, const std::string& device, const std::string& body) {
        std::istringstream lines(body);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("#set\t", 0) == 0) {
                const std::vector<std::string> f = fields(line);
                // A setting the account has never held is taken with any time, 0 included.
                const auto held = f.size() == 4 ? store.settings.find(f[1]) : store.settings.end();
                // The field count is tested again because a malformed line also ends up with the
                // end iterator and would otherwise pass for a new setting.
                if (f.size() == 4 &&
                    (held == store.settings.end() || number(f[3]) > held->second.second)) {
                    store.settings[f[1]] = {f[2], number(f[3])};
                }
            } else if (!line.empty() && line[0] != '#') {
                storeRow(store, device, line);
            }
        }
        std::string reply = "#name\t" + store.name + "\n#providers\t" + store.providers + "\n";
        for (const auto& [key, setting] : store.settings) {
            reply += "#set\t" + key + "\t" + setting.first + "\t" + std::to_string(setting.second) +
                     "\n";
        }
        for (const auto& [key, r] : store.records) {
            int32_t plays = 0, seconds = 0, last = 0;
            for (const auto& [who, figures] : r.figures) {
                // The asking device is left out so that it can add its own figures. With 5 plays
                // from A, 3 from B and 4 from "elsewhere", A is told 7 and B 9. The last time is
                // the latest of the others, not a sum.
                if (who == device) continue;
                plays += figures[0];
                seconds += figures[1];
                last = std::max(last, figures[2]);
            }
            // Every record of the account is sent, pushed just now or not, in the field order that
            // storeRow() reads.
            reply += key + "\t" + r.fav + "\t" + std::to_string(r.favTime) + "\t" + r.owned + "\t" +
                     std::to_string(r.ownedTime) + "\t" + std::to_string(plays) + "\t" +
                     std::to_string(seconds) + "\t" + std::to_string(last) + "\t" + r.emulator +
                     "\t" + std::to_string(r.emulatorTime) + "\t" + r.clock + "\t" +
                     std::to_string(r.clockTime) + "\n";
        }
        return reply;
    }

    void answer(const httplib::Request& request, httplib::Response& response) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!held_.empty() && request.path.find(held_) != std::string::npos) {
            arrived_ = true;
            // Test and handlers wait on the same condition variable, so all are woken and each
            // checks its own condition.
            changed_.notify_all();
            // Waiting gives up the mutex, so the test can change the script meanwhile; the reply
            // is made from the state found after the release.
            changed_.wait(lock, [this] { return held_.empty(); });
        }
        const std::string& path = request.path;
        const std::string bearer = request.get_header_value("Authorization");
        const std::string token = bearer.rfind("Bearer ", 0) == 0 ? bearer.substr(7) : "";
        if (endsWith(path, "/start")) {
            response.status = startStatus_;
            response.set_content(startBody_, "application/json");
        } else if (path.find("/pair/") != std::string::npos) {
            ++polls_;
            response.status = 202;
            response.set_content("{\"status\":\"waiting\"}", "application/json");
            // Later steps override earlier ones: the waiting reply, then the hook, then an
            // approval of this pairing. The first poll is number 1, and polls of all pairings
            // share the count.
            if (pollAnswer_) pollAnswer_(polls_, response);
            const auto approved = approved_.find(path.substr(path.find("/pair/") + 6));
            if (approved != approved_.end()) {
                response.status = 200;
                response.set_content(approved->second, "application/json");
            }
        } else if (endsWith(path, "/signout") || endsWith(path, "/delete")) {
            // A scripted status goes before the token check. Neither action removes the device, so
            // its token still works afterwards.
            response.status = actionStatus_ ? actionStatus_ : devices_.count(token) ? 200 : 401;
            response.set_content("{}", "application/json");
        } else if (endsWith(path, "/sync")) {
            // A scripted failure comes before the merge, so nothing from that request's body is
            // stored.
            if (syncStatus_) {
                response.status = syncStatus_;
                response.set_content("{\"message\":\"store is down\"}", "application/json");
            } else if (!devices_.count(token) ||
                       request.get_header_value("Content-Type") != "text/tab-separated-values") {
                response.status = 401;
            } else {
                // The token doubles as the device's identity: under a new token, figures pushed
                // with the old one count as another device's.
                response.set_content(syncReply(accounts_[devices_[token]], token, request.body),
                                     "text/tab-separated-values");
            }
        } else {
            response.status = 404;
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int startStatus_ = 200;
    std::string startBody_ = "{\"ready\":true}";
    PollAnswer pollAnswer_;
    int polls_ = 0;
    int actionStatus_ = 0;
    int syncStatus_ = 0;
    std::map<std::string, std::string> devices_;   // token -> account
    std::map<std::string, std::string> approved_;  // pairing id -> the poll's sign-in reply
    std::map<std::string, Store> accounts_;
    std::string held_;
    bool arrived_ = false;
    LocalServer server_;  // last: it stops before the state above goes
};

}  // namespace webtest
