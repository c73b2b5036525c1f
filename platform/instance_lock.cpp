#include "platform/instance_lock.h"

#include <cstdio>

namespace platform {

std::string instanceLockPath(const std::string& configFolder) {
    return configFolder + "/quorvex.lock";
}

bool claimDataFolder(const std::string& configFolder) {
    const std::string lockFile = instanceLockPath(configFolder);
    if (lockInstance(lockFile) != InstanceLock::heldElsewhere) return true;
    // No message box: it would wait for a click, and a TV with only a controller has no mouse.
    std::fprintf(stderr, "Quorvex is already running\n");
    bringInstanceForward(lockFile);
    return false;
}

}  // namespace platform
