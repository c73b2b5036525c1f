/*
 * Ties a child process's life to a job object. startInJob returns either both handles or an empty
 * JobProcess, so callers need test only the process handle, and a filled one is passed to
 * endJobProcess, which closes both. An exit code has to be read before that call.
 */
#include "platform/windows/job_process.h"

#include "platform/windows/command_line.h"

namespace platform {

namespace {

HANDLE killOnCloseJob() {
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return job;
    }
    CloseHandle(job);
    return nullptr;
}

}  // namespace

JobProcess startInJob(const std::vector<std::string>& argv, const std::string& folder,
                      DWORD creationFlags, const STARTUPINFOA& startup, const char* environment) {
    JobProcess run;
    const HANDLE job = killOnCloseJob();
    if (!job) return run;
    const StartedProcess started =
        startProcess(argv, folder, creationFlags | CREATE_SUSPENDED, startup, environment);
    // The order matters: a failed assignment stops the chain before the thread is resumed.
    // ResumeThread returns the previous suspend count, so 1 is success here and only -1 means
    // failure.
    const bool inJob = started.process && started.thread &&
                       AssignProcessToJobObject(job, started.process) &&
                       ResumeThread(started.thread) != static_cast<DWORD>(-1);
    if (started.thread) CloseHandle(started.thread);
    if (!inJob) {
        if (started.process) {
            // Closing the job would not end a process that never joined it.
            TerminateProcess(started.process, 1);
            WaitForSingleObject(started.process, 5000);
            CloseHandle(started.process);
        }
        CloseHandle(job);
        return run;
    }
    run.process = started.process;
    run.job = job;
    return run;
}

void endJobProcess(JobProcess& run) {
    if (WaitForSingleObject(run.process, 0) != WAIT_OBJECT_0) {
        TerminateJobObject(run.job, 1);
        TerminateProcess(run.process, 1);
        // Termination is asynchronous, so this waits up to 5 seconds for the exit.
        WaitForSingleObject(run.process, 5000);
    }
    CloseHandle(run.process);
    CloseHandle(run.job);
    run = JobProcess();
}

}  // namespace platform
