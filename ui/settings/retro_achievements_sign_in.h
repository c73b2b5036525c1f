#pragma once
// The RetroAchievements sign-in's login request and the writing of retroachievements.ini, on a
// worker thread: the service may take up to 20 s to answer, and the frames go on meanwhile.
//
// The UI thread polls like the other online jobs: it exchanges `done` with false once per
// frame, then reads message() and signedIn().
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace ui {

class RetroAchievementsSignIn {
public:
    std::atomic<bool> busy{false};  // a sign-in runs
    std::atomic<bool> done{false};  // a sign-in has ended; the UI exchanges it with false

    RetroAchievementsSignIn() = default;
    ~RetroAchievementsSignIn();  // as join()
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

    std::thread worker_;
    std::mutex mutex_;  // guards message_ and signedIn_
    std::string message_;
    bool signedIn_ = false;
};

}  // namespace ui
