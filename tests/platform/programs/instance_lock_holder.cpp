// Claims the data folder whose config folder is argv[1], as a start-up does. With "hold" it
// then keeps the lock until it is killed; without, it exits at once: 0 when the claim
// succeeded, 3 when another process holds the folder.
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/instance_lock.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (!platform::claimDataFolder(argv[1])) return 3;
    if (argc < 3 || std::strcmp(argv[2], "hold") != 0) return 0;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
