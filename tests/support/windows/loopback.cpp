/*
 * Gives tests the host name that reaches this machine itself.
 */
#include "tests/support/loopback.h"

namespace qxtest {

std::string loopbackHost() {
    return "localhost";
}

}  // namespace qxtest
