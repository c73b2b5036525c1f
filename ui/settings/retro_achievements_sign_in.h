#pragma once
// The RetroAchievements sign-in's login request and the writing of retroachievements.ini, as a
// background job: the service may take up to 20 s to answer, and the frames go on meanwhile.
//
// The UI thread polls like the other online jobs: it exchanges `done` with false once per
// frame, then reads message() and signedIn().
#include <atomic>
#include <string>

#include "platform/background_job.h"

namespace ui {

class RetroAchievementsSignIn {
    // Before the job, which joins a running sign-in when the object ends.
    std::atomic<bool> signedIn_{false};
    platform::BackgroundJob job_;

public:
    std::atomic<bool>& busy = job_.busy;      // a sign-in runs
    std::atomic<bool>& done = job_.finished;  // a sign-in has ended; the UI exchanges it with false

    RetroAchievementsSignIn() = default;
    RetroAchievementsSignIn(const RetroAchievementsSignIn&) = delete;
    RetroAchievementsSignIn& operator=(const RetroAchievementsSignIn&) = delete;

    // Nothing while busy. Sends the login for the user name on the worker; the password goes
    // with it and is overwritten with zero bytes here, and there once the request is made.
    void start(const std::string& user, std::string& password);
    // The one toast that ends the last sign-in.
    std::string message();
    // The last sign-in wrote retroachievements.ini.
    bool signedIn();
    // Waits for a running sign-in (at most its request's time-out).
    void join();

private:
    void run(const std::string& user, std::string& password);
};

}  // namespace ui
