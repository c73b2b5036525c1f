#pragma once
// The console's Wi-Fi file receiver. It never starts on the PC: every field keeps its
// initial value, and start refuses with a fixed text.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// One file the receiver took in.
struct ReceivedFile {
    std::string name;
    std::string folder;
    std::string path;
};

// One system the receiver may store files for.
struct DropTarget {
    std::string folder;  // the last part of the system's ROM folder
    std::string name;    // the system's name
    std::string romFolder;
};

class DropZone {
public:
    // Sets error to "The Wi-Fi drop zone is a Switch feature" and returns false; nothing
    // else changes.
    bool start(const std::vector<DropTarget>& targets, std::string& error);
    // Does nothing on the PC.
    void stop();

    std::vector<ReceivedFile> files;
    std::thread worker;
    std::mutex mutex;
    std::string address;
    std::string pin;
    std::string currentName;
    int32_t listenSocket = -1;
    bool running = false;
    std::atomic<bool> received{false};
    int64_t bytesTotal = 0;
    int64_t bytesReceived = 0;
    int32_t fileCount = 0;
};

}  // namespace platform
