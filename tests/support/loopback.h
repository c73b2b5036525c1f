#pragma once
// The name the tests' HTTPS clients give their local servers on 127.0.0.1.
#include <string>

namespace qxtest {

// "127.0.0.1" where TLS checks a certificate's addresses; "localhost" on Windows, whose TLS
// (Schannel) matches only a certificate's names. The certificates name both.
std::string loopbackHost();

}  // namespace qxtest
