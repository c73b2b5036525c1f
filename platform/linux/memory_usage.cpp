/*
 * Measures the process's own memory from the kernel's status text: anonymous resident pages plus
 * swapped-out ones, in bytes. Reading and parsing are separate, so the parser works on any text
 * handed to it.
 */
#include "platform/memory_usage.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

namespace {

// The kB value of the line that starts with `key`; false when no line does.
bool fieldKilobytes(std::string_view status, std::string_view key, uint64_t* kilobytes) {
    size_t at = 0;
    while (at < status.size()) {
        size_t end = status.find('\n', at);
        if (end == std::string_view::npos) end = status.size();
        const std::string_view line = status.substr(at, end - at);
        // For a last line without a newline this lands past the end, which stops the loop.
        at = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        size_t i = key.size();
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A matching key without a number fails at once; later lines aren't tried.
        if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
        uint64_t value = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9')
            value = value * 10 + (line[i++] - '0');
        *kilobytes = value;
        return true;
    }
    return false;
}

}  // namespace

bool parseProcessMemory(std::string_view status, uint64_t* bytes) {
    uint64_t anon = 0;
    uint64_t swap = 0;
    if (!fieldKilobytes(status, "RssAnon:", &anon)) return false;
    // A missing swap line leaves 0 and is no failure. With 2000 kB anonymous and 48 kB swapped,
    // the result is 2048 * 1024 = 2097152 bytes.
    fieldKilobytes(status, "VmSwap:", &swap);
    *bytes = (anon + swap) * 1024;
    return true;
}

bool readProcessMemory(uint64_t* bytes) {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[8192];
    size_t length = 0;
    // One read may return less than the whole text, so it goes on until end of file, an error or a
    // full buffer.
    while (length < sizeof buffer) {
        const ssize_t got = read(fd, buffer + length, sizeof buffer - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length += static_cast<size_t>(got);
    }
    close(fd);
    return parseProcessMemory(std::string_view(buffer, length), bytes);
}

}  // namespace platform
