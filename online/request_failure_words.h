#pragma once
// The one wording of why a request failed, which every message that tells it uses: the Store's,
// the updates', the box art's, the account's and the cloud saves'.
#include <string>

#include "online/web_request.h"

namespace online {

// Why no answer came, by how the transfer ended:
//   unreachable  "the server couldn't be reached (check the internet connection)"
//   untrusted    "the server's certificate isn't trusted by cacert.pem" while that file is
//                there, else "the server's certificate isn't trusted"
//   failed       "the connection to the server failed"
//   tooLarge     "the server's answer was larger than 4 MB" (the request's bound, rounded to
//                its unit), or "... larger than Quorvex accepts" where the bound isn't known
// Otherwise the request's error: the server's own words (or "server said N") for an answer of
// status 400 and above, libcurl's for an answer cut off by its caller, "" for a success.
std::string requestFailureWords(const HttpResult& result);
// The words of the four ends above, for a caller that kept only how the transfer ended; "" for
// any other end.
std::string requestFailureWords(HttpEnd end);

}  // namespace online
