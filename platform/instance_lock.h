#pragma once
// One program per data folder: a second start on the same data folder would rotate the first
// one's log and write over its saves. The lock is a file in the data folder's config folder,
// locked by the OS for as long as the process lives (released by the kernel when the process
// ends, killed or not, so a lock left by a crash never blocks the next start). The file holds
// the holder's process id, with which a second start brings the first one's window forward.
#include <string>

namespace platform {

enum class InstanceLock {
    taken,          // this process holds the lock now
    heldElsewhere,  // another running process holds it
    unavailable,    // the lock file can't be opened (a read-only data folder): not a refusal
};

// The lock file in a local config folder: "<folder>/quorvex.lock".
std::string instanceLockPath(const std::string& configFolder);

// System part. Takes the lock on the file (created when missing) without waiting and writes
// this process's id into it; the lock stays until releaseInstanceLock or the process's end. A
// second call while the lock is held does nothing and answers taken.
InstanceLock lockInstance(const std::string& lockFile);
// Lets the lock go, before the program starts itself anew after an update.
void releaseInstanceLock();
// System part. Brings forward the window of the process whose id the lock file holds; false
// when there is none to bring (or, on Linux, always).
bool bringInstanceForward(const std::string& lockFile);

// Start-up, before the log is opened: true when this process may use the data folder whose
// local config folder is given. False when another process holds it: "Quorvex is already
// running" is written to stderr, that one's window is brought forward where the system can,
// and the caller ends.
bool claimDataFolder(const std::string& configFolder);

}  // namespace platform
