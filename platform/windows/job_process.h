#pragma once
// A hidden helper started inside a job object of its own, so that it and whatever it starts
// end with the launcher.
#include <windows.h>

#include <string>
#include <vector>

namespace platform {

struct JobProcess {
    HANDLE process = nullptr;  // null when the start failed
    HANDLE job = nullptr;
};

// startProcess (command_line.h) in a new job object whose one handle is ours and which ends
// everything in it when that handle closes, however the launcher ends. The process is created
// suspended, put in the job and only then resumed, so that nothing of it runs outside the job;
// when it can't be put in the job it is ended before it ran, and the start failed.
JobProcess startInJob(const std::vector<std::string>& argv, const std::string& folder,
                      DWORD creationFlags, const STARTUPINFOA& startup, const char* environment);
// Ends the process and everything in its job when the process still runs, then closes both
// handles (which ends whatever an ended process left running in the job).
void endJobProcess(JobProcess& run);

}  // namespace platform
