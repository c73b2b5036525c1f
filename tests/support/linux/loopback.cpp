/*
 * Names the loopback host by its IPv4 address.
 */
#include "tests/support/loopback.h"

namespace qxtest {

std::string loopbackHost() {
    return "127.0.0.1";
}

}  // namespace qxtest
