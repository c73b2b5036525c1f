#include "platform/instance_lock.h"

#include <cstdio>

#include "platform/start_failure_message.h"

namespace platform {

std::string instanceLockPath(const std::string& configFolder) {
    return configFolder + "/quorvex.lock";
}

bool claimDataFolder(const std::string& configFolder) {
    const std::string lockFile = instanceLockPath(configFolder);
    if (lockInstance(lockFile) != InstanceLock::heldElsewhere) return true;
    if (bringInstanceForward(lockFile)) return false;
    std::fprintf(stderr, "Quorvex is already running\n");
    showWarningBox("Quorvex Halvorn", "Quorvex is already running");
    return false;
}

}  // namespace platform
