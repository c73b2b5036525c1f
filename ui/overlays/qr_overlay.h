#pragma once
// The QR overlay: a panel over everything with a QR code for the phone. Its panel is the cloud
// saves' link, the account's pairing (with the first-run prompt's choices while that is open),
// the guides page or the support page, as the App's overlay flags say.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/overlays/qr_encoder.h"

namespace ui {

class App;
struct FrameInput;

enum class QrPanel { Cloud, Account, Guides, Support };

// The panel the flags choose: the cloud saves' while qrOverlayCloud is set, the account's while
// qrOverlayAccount is, the guides' while qrOverlayGuides is, else the support page.
QrPanel qrPanel(const App& app);

// One frame of input while the overlay is open: it closes by itself once the cloud link or the
// pairing has ended (a cloud link once its token is stored, while its first sync may still run);
// the first-run prompt takes A, B (not now) and Y (never ask again); otherwise A or B close it,
// ending a link or a pairing that still waits for the phone.
void qrOverlayInput(App& app, const FrameInput& input);

// Where a panel drew one of its texts: the font, the box and the colour.
struct PanelTextBox {
    int font;
    int x, y, width, height;
    uint32_t colour;
};

// The panels' texts: the title on one line, then the column beside the symbol, each text below
// the last moved down by what the texts above it needed beyond their room, and all of them in
// the smaller body font where at the usual one they would pass the panel's bottom edge. Each
// returns the boxes of its texts, the title's first.
//
// The account's and the cloud's panels as their pairing stands: the phone page and the short
// code (and for the cloud the address the phone types), each empty until the service has
// given it. A new page is encoded as the symbol, once.
std::vector<PanelTextBox> drawAccountPanel(App& app, const std::string& link,
                                           const std::string& code);
std::vector<PanelTextBox> drawCloudPanel(App& app, const std::string& url, const std::string& code,
                                         const std::string& hint);
std::vector<PanelTextBox> drawGuidesPanel(App& app);
std::vector<PanelTextBox> drawSupportPanel(App& app);

// The side of the drawn symbol with its four-module quiet zone: the largest whole number of
// pixels per module that fits 340 px; 0 for no symbol.
int qrSymbolSide(const QrImage& image);

}  // namespace ui
