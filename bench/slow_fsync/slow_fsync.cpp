// A disk that other programs keep busy, for the start-up benchmark: loaded with LD_PRELOAD,
// every fsync and fdatasync of the program takes a second before it does its work.
#include <dlfcn.h>
#include <time.h>

namespace {

void waitASecond() {
    timespec second{1, 0};
    while (nanosleep(&second, &second) != 0) {
    }
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    waitASecond();
    return real(fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    waitASecond();
    return real(fd);
}
