#include "ui/overlays/qr_overlay.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "library/unix_time.h"
#include "online/web_service.h"
#include "platform/buttons.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/session/app.h"
#include "ui/session/frame_input.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

constexpr int kSymbolBox = 340;
constexpr int kQuietModules = 4;
constexpr int kSymbolX = 240;
constexpr int kSymbolY = 180;
constexpr int kTextX = 640;
constexpr int kTextWrap = 420;
constexpr int kPanelBottom = 590;
// The tops of the account's and the cloud's texts: the introduction, the short code, what the
// service keeps, the waiting line and the first-run prompt.
constexpr int kIntroY = 230;
constexpr int kCodeY = 306;
constexpr int kAboutY = 380;
constexpr int kStatusY = 490;
constexpr int kPromptY = 530;
// The pages' texts: the introduction, the page's address, what it holds, the last line.
constexpr int kPageIntroY = 240;
constexpr int kGuidesAddressY = 278;
constexpr int kGuidesAboutY = 340;
constexpr int kSupportScanY = 360;
constexpr int kSupportAddressY = 396;
constexpr int kPageLastY = 490;
constexpr int32_t kAskAgainSeconds = 604800;  // seven days

// A text at kTextX from `top` on the lines above `bottom`, with the ellipsis where they end;
// a bottom of 0 gives one line.
void drawPanelText(App& app, int font, const std::string& text, int top, int bottom,
                   uint32_t colour) {
    app.drawTextBox(font, text, kTextX, top, kTextWrap, bottom > 0 ? bottom - top : 0, colour);
}

// The dark modules as squares over a white rounded square; its quiet zone is the margin.
void drawQrSymbol(App& app, const QrImage& image, int x, int y) {
    const int side = qrSymbolSide(image);
    if (side == 0) return;
    const int module = side / (image.size + 2 * kQuietModules);
    app.fillRoundRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(side),
                      static_cast<float>(side), 12, packedColour(255, 255, 255));
    std::vector<SDL_Rect> dark;
    const int origin = kQuietModules * module;
    for (int row = 0; row < image.size; ++row) {
        for (int column = 0; column < image.size; ++column) {
            if (!image.modules[static_cast<size_t>(row * image.size + column)]) continue;
            dark.push_back(
                {x + origin + column * module, y + origin + row * module, module, module});
        }
    }
    SDL_SetRenderDrawColor(app.renderer, 14, 8, 24, 255);
    SDL_RenderFillRects(app.renderer, dark.data(), static_cast<int>(dark.size()));
}

}  // namespace

void drawAccountPanel(App& app, const std::string& link, const std::string& code) {
    const Theme& theme = app.theme;
    const bool linking = app.account.linkMode;
    app.drawText(2, linking ? "Add a sign-in" : "Quorvex account", 684, 162, theme.text);
    if (!link.empty()) {
        drawPanelText(app, 0,
                      linking ? "Scan with your phone and choose the sign-in to add. Check the "
                                "phone shows this code:"
                              : "Scan with your phone and sign in with Google or Discord. Check "
                                "the phone shows this code:",
                      kIntroY, kCodeY, theme.textDim);
        drawPanelText(app, 2, code, kCodeY, 0, theme.accent);
    } else {
        drawPanelText(
            app, 0,
            "Getting a sign-in code from " + online::addressHost(online::accountApiBase()) + "...",
            kIntroY, kAboutY, theme.textDim);
    }
    // Encoded once per link: the symbol stays until the link changes or an opener clears it.
    if (!link.empty() && link != app.qrOverlayText && qrEncode(link, app.overlayQr)) {
        app.qrOverlayText = link;
    }
    drawPanelText(app, 0,
                  linking ? "Either sign-in then opens this same account. If the one you add "
                            "already has its own Quorvex account, the phone asks before combining "
                            "them (nothing is lost)."
                          : "Favourites, play time, recently played and your collection follow "
                            "you to every Switch and PC you sign in on. Saves stay with Cloud "
                            "saves.",
                  kAboutY, kStatusY, theme.textDim);
    if (app.account.waiting)
        drawPanelText(app, 1, "Waiting for your phone...", kStatusY, 0, theme.accent);
    if (app.accountPromptOpen) {
        drawPanelText(app, 0, "Optional: Quorvex works the same without an account.", kPromptY,
                      kPanelBottom, theme.textDim);
        app.drawButtonHints(
            {buttonHint(kGlyphB, "Not now"), buttonHint(kGlyphY, "Don't ask again")});
    } else {
        app.drawButtonHints({buttonHint(kGlyphB, "Close")});
    }
}

void drawCloudPanel(App& app, const std::string& url, const std::string& code,
                    const std::string& hint) {
    const Theme& theme = app.theme;
    app.drawText(2, "Cloud saves", 684, 162, theme.text);
    if (!code.empty()) {
        drawPanelText(app, 0,
                      "On your phone, go to " + hint + " (or scan) and enter this code:", kIntroY,
                      kCodeY, theme.textDim);
        drawPanelText(app, 2, code, kCodeY, 0, theme.accent);
    } else {
        drawPanelText(app, 0,
                      url.empty() ? "Getting a sign-in code from Google..."
                                  : "Scan with your phone and sign in to Dropbox. Quorvex only "
                                    "gets its own folder (Dropbox > Apps > Quorvex), never the "
                                    "rest of your files.",
                      kIntroY, kAboutY, theme.textDim);
    }
    if (!url.empty() && url != app.qrOverlayText && qrEncode(url, app.overlayQr)) {
        app.qrOverlayText = url;
    }
    drawPanelText(app, 0,
                  "Saves, save states, play time and favourites are kept in your own account and "
                  "synced every time Quorvex starts.",
                  kAboutY, kStatusY, theme.textDim);
    if (app.cloud.waiting) {
        drawPanelText(app, 1, "Waiting for your phone...", kStatusY, 0, theme.accent);
    } else if (app.cloud.busy) {
        drawPanelText(app, 1, "Linked! First sync running...", kStatusY, 0, theme.accent);
    }
    app.drawButtonHints({buttonHint(kGlyphB, "Close")});
}

namespace {

void drawGuidesPanel(App& app) {
    const Theme& theme = app.theme;
    const std::string host = online::addressHost(online::siteBase());
    app.drawText(2, "Guides & help", 684, 162, theme.text);
    drawPanelText(app, 0, "Scan with your phone to open Quorvex's guides:", kPageIntroY,
                  kGuidesAddressY, theme.textDim);
    drawPanelText(app, 1, host + "/guides", kGuidesAddressY, 0, theme.accent);
    drawPanelText(app, 0,
                  "Setting up, where every system's games and BIOS files go, the Store, clock "
                  "profiles, themes, cheats, and fixes when a game won't start.",
                  kGuidesAboutY, kPageLastY, theme.textDim);
    drawPanelText(app, 0, "Still stuck? Ask in the Discord: " + host + "/discord", kPageLastY,
                  kPanelBottom, theme.text);
    app.drawButtonHints({buttonHint(kGlyphB, "Close")});
}

void drawSupportPanel(App& app) {
    const Theme& theme = app.theme;
    app.drawText(2, "Support Quorvex", 684, 162, theme.text);
    drawPanelText(app, 0,
                  "Quorvex is free, with no ads. If you enjoy it, an optional tip helps cover "
                  "hosting.",
                  kPageIntroY, kSupportScanY, theme.textDim);
    drawPanelText(app, 0, "Scan to buy me a beer in crypto (SOL or USDC):", kSupportScanY,
                  kSupportAddressY, theme.textDim);
    drawPanelText(app, 1, online::addressHost(online::siteBase()) + "/#support", kSupportAddressY,
                  0, theme.accent);
    drawPanelText(app, 0, "Thank you!", kPageLastY, 0, theme.text);
    app.drawButtonHints({buttonHint(kGlyphB, "Close")});
}

// A page of the web site: its symbol is encoded here, once.
void openPagePanel(App& app, const std::string& address, bool guides) {
    qrEncode(address, app.overlayQr);
    app.qrOverlayOpen = true;
    app.qrOverlayCloud = false;
    app.qrOverlayAccount = false;
    app.qrOverlayGuides = guides;
}

void closeQrOverlay(App& app) {
    app.qrOverlayOpen = false;
    app.qrOverlayGuides = false;
    if (app.qrOverlayCloud) app.cloud.cancelPairing();
    if (app.qrOverlayAccount) app.account.cancelPairing();
}

}  // namespace

QrPanel qrPanel(const App& app) {
    if (app.qrOverlayCloud) return QrPanel::Cloud;
    if (app.qrOverlayAccount) return QrPanel::Account;
    if (app.qrOverlayGuides) return QrPanel::Guides;
    return QrPanel::Support;
}

int qrSymbolSide(const QrImage& image) {
    if (image.size <= 0) return 0;
    const int modules = image.size + 2 * kQuietModules;
    return kSymbolBox / modules * modules;
}

void App::drawQrOverlay() {
    drawVeil(renderer, 150);
    fillRoundRect(190, 110, 900, 480, theme.radius, theme.panel);
    drawQrSymbol(*this, overlayQr, kSymbolX, kSymbolY);
    drawLogo(658, 188, 44, static_cast<float>(SDL_GetTicks()) / 1000.0f);
    switch (qrPanel(*this)) {
        case QrPanel::Cloud: {
            std::string url, code, hint;
            cloud.pairingInfo(url, code, hint);
            drawCloudPanel(*this, url, code, hint);
            break;
        }
        case QrPanel::Account: {
            std::string link, code;
            account.pairingInfo(link, code);
            drawAccountPanel(*this, link, code);
            break;
        }
        case QrPanel::Guides:
            drawGuidesPanel(*this);
            break;
        case QrPanel::Support:
            drawSupportPanel(*this);
            break;
    }
}

void qrOverlayInput(App& app, const FrameInput& input) {
    const uint64_t pressed = input.pressed;
    const QrPanel panel = qrPanel(app);
    if (panel == QrPanel::Cloud) {
        // Linking has ended once nothing waits for the phone and the token is stored or the
        // job is over (failed, cancelled); its message is the toast.
        online::Cloud& cloud = app.cloud;
        if (!cloud.waiting && (cloud.linked() || !cloud.busy)) app.qrOverlayOpen = false;
    } else if (panel == QrPanel::Account && !app.account.waiting) {
        // The pairing has ended (signed in, failed, timed out): its message is the toast.
        app.qrOverlayOpen = false;
        if (app.accountPromptOpen) {
            // Unanswered, the prompt may come back at the next start.
            if (!app.account.signedIn()) app.accountAskAt = 0;
            app.accountPromptOpen = false;
        }
    } else if (app.accountPromptOpen &&
               (pressed & (platform::kButtonA | platform::kButtonB | platform::kButtonY)) != 0) {
        const bool never = (pressed & platform::kButtonY) != 0;
        app.accountAskNever = never;
        app.accountAskAt = library::unixNow() + kAskAgainSeconds;
        app.accountPromptOpen = false;
        app.qrOverlayOpen = false;
        app.account.cancelPairing();
        app.saveSettings();
        toast(app, never ? "Got it. You can sign in any time from Settings > Quorvex account"
                         : "No problem. Settings > Quorvex account when you're ready");
        return;
    }
    if ((pressed & (platform::kButtonA | platform::kButtonB)) != 0) closeQrOverlay(app);
}

void App::openAccountPanel() {
    overlayQr = QrImage{};
    qrOverlayText.clear();
    qrOverlayOpen = true;
    qrOverlayCloud = false;
    qrOverlayAccount = true;
}

void App::openCloudPanel() {
    overlayQr = QrImage{};
    qrOverlayText.clear();
    qrOverlayOpen = true;
    qrOverlayCloud = true;
    qrOverlayAccount = false;
}

void App::openGuidesPanel() {
    openPagePanel(*this, online::siteBase() + "/guides/", true);
}

void App::openSupportPanel() {
    openPagePanel(*this, online::siteBase() + "/#support", false);
}

}  // namespace ui
