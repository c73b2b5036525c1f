#pragma once
// getrandom() on Windows: the system's random number generator (BCryptGenRandom).
#include <stddef.h>
#include <sys/types.h>

#define GRND_NONBLOCK 1
#define GRND_RANDOM 2

#ifdef __cplusplus
extern "C" {
#endif
ptrdiff_t getrandom(void* buffer, size_t length, unsigned int flags);
#ifdef __cplusplus
}
#endif
