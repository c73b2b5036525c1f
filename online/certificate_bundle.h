#pragma once
// The certificates of a cacert.pem as every TLS library of ours reads them alike.
#include <string>
#include <string_view>

namespace online {

// The bundle's "-----BEGIN CERTIFICATE-----" to "-----END CERTIFICATE-----" blocks, each
// written anew with LF line ends and no blanks around its lines; everything between them
// (comments, titles, a byte-order mark) left out. A marker line counts with blanks, tabs and a
// CR after it, and a block that never ends is dropped. Windows' TLS (Schannel, through
// libcurl) reads a marker only when a line end follows it at once, and stops at the first that
// doesn't: one blank after a BEGIN line would leave every certificate after it untrusted,
// where OpenSSL reads them all.
std::string certificateBlocks(std::string_view bundle);

}  // namespace online
