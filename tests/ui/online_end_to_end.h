#pragma once
// What the end-to-end tests of the account, the reports and the self-update share: one
// certificate for the test's local HTTPS servers, which the launcher trusts through cacert.pem;
// the text of the QR overlay's symbol read off a screenshot; and waiting for what the running
// launcher does.
#include <chrono>
#include <functional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"

namespace onlinetest {

class LocalTrust {
public:
    LocalTrust() : certificate_(webtest::makeCertificate(folder_.path(), "local")) {}
    const webtest::Certificate& certificate() const { return certificate_; }
    // The data folder's cacert.pem: the launcher verifies the local servers against it.
    void trustIn(const qxtest::UiDriver& ui) const {
        qxtest::writeFile(ui.configFolder() + "/cacert.pem", qxtest::readFile(certificate_.cert));
    }

private:
    qxtest::TempFolder folder_;
    webtest::Certificate certificate_;
};

// Asks `done` every 100 ms until it says yes or the time is up; its last answer. The time-out
// is only a safety net.
inline bool waitFor(const std::function<bool()>& done, double timeoutSeconds = 300) {
    return qxtest::waitUntil(done,
                             std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000)),
                             std::chrono::milliseconds(100));
}

// The text of the QR symbol in the QR overlay's box (340 px square at 240, 180), as zbarimg
// reads the picture cut out of the screenshot; empty when it finds none.
inline std::string qrOverlaySymbol(const qxtest::Screenshot& shot, const std::string& folder) {
    const std::string path = folder + "/qr-symbol.png";
    if (!qxtest::writePicture(shot, path, 240, 180, 340, 340)) return "";
    const qxtest::ChildResult read =
        qxtest::runChild({"/usr/bin/zbarimg", "-q", "--raw", "--nodbus", path});
    if (!read.exited || read.exitCode != 0) return "";
    std::string text = read.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace onlinetest
