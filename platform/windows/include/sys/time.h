#pragma once
// The C runtime's time values, and utimes() as POSIX has it.
#include_next <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif
// Sets a file's access and modification times (seconds; the microseconds are dropped).
int utimes(const char* path, const struct timeval times[2]);
#ifdef __cplusplus
}
#endif
