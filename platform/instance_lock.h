#pragma once
// One program per data folder: a second start on the same data folder would rotate the first
// one's log and write over its saves. Two locks hold it, both kept by the OS for as long as the
// process lives (released by the kernel when the process ends, killed or not, so a lock left by
// a crash never blocks the next start):
// - one on the config folder itself (Linux: flock on the folder; Windows: a named mutex keyed by
//   the folder's volume and file id), which no file of another user, folder or link at the lock
//   file's path can stand in the way of, and which a read-only folder takes as well;
// - the lock file "quorvex.lock" in the config folder, which holds the holder's process id, with
//   which a second start brings the first one's window forward.
// Either one held elsewhere refuses the start. One that can't be taken for another reason is
// logged by name; the start goes on as long as the other one holds.
#include <string>

namespace platform {

enum class InstanceLock {
    taken,          // this process holds the lock now
    heldElsewhere,  // another running process holds it
    unavailable,    // it can't be taken for another reason (errno given): not a refusal
};

// The lock file in a local config folder: "<folder>/quorvex.lock".
std::string instanceLockPath(const std::string& configFolder);

// System part. Takes the lock on the config folder itself without waiting; it stays until
// releaseInstanceLock or the process's end. On unavailable, `error` is an errno value. A second
// call while the lock is held does nothing and answers taken.
InstanceLock lockConfigFolder(const std::string& configFolder, int& error);
// System part. Takes the lock on the file (created when missing) without waiting and writes
// this process's id into it; the lock stays until releaseInstanceLock or the process's end. A
// link at the path is not followed. On unavailable, `error` is an errno value (EISDIR for a
// folder in its place, ELOOP for a link). A second call while the lock is held does nothing and
// answers taken.
InstanceLock lockInstance(const std::string& lockFile, int& error);
// Lets both locks go, before the program starts itself anew after an update.
void releaseInstanceLock();
// System part. Whether each lock this process holds lies on what stands at its path now: the
// config folder at `configFolder` and its lock file are the very ones locked. False once either
// is another (a drive pulled and plugged back has new files, on which a second start would take
// locks of its own) or isn't there; true while neither lock is held. Safe on any thread.
bool locksStandAt(const std::string& configFolder);
// System part. Brings forward the window of the process whose id the lock file holds; false
// when there is none to bring (or, on Linux, always).
bool bringInstanceForward(const std::string& lockFile);

// Start-up, before the log is opened: true when this process may use the data folder whose
// local config folder is given. False when another process holds it: "Quorvex is already
// running" is written to stderr, that one's window is brought forward where the system can,
// and the caller ends. False too, with the causes on stderr, when neither lock can be taken:
// then nothing tells whether another process uses the folder. A config folder that isn't there
// (the data folder couldn't be made) counts as free, as nothing can be written into it.
bool claimDataFolder(const std::string& configFolder);
// Once the data folder is back after it went away: lets both locks go, as they may lie on the
// files of a drive that went (a stick plugged back has new ones), and takes them again on the
// config folder that claimDataFolder claimed. heldElsewhere when another process holds either
// one now (this process then holds neither: it doesn't fight the other one); unavailable when
// neither can be taken for another cause, as nothing then tells whether another process uses
// the folder; taken otherwise, also when no claim was made (a test of its own files).
InstanceLock claimDataFolderAgain();
// Whether the locks this process holds lie on the config folder that claimDataFolder claimed as
// it stands now (locksStandAt); true when no claim was made (a test of its own files).
bool claimStands();
// What kept one of the claim's locks from being taken ("the lock file /.../quorvex.lock can't
// be used (permission denied): the data folder is held by the lock on its config folder"), for
// the log once it is open; empty when the claim took both.
const std::string& claimTrouble();

}  // namespace platform
