#include "ui/overlays/qr_overlay.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "library/unix_time.h"
#include "online/web_service.h"
#include "platform/buttons.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/drawing/font_slots.h"
#include "ui/drawing/solid_fills.h"
#include "ui/session/app.h"
#include "ui/session/frame_input.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

constexpr int kSymbolBox = 340;
constexpr int kQuietModules = 4;
constexpr int kSymbolX = 240;
constexpr int kSymbolY = 180;
constexpr int kTitleX = 684;
constexpr int kTitleY = 162;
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

// A text of the panel's column: its font, its top as the panel is laid out, its colour, and
// whether it wraps at the column's width or stays on one line.
struct ColumnText {
    int font;
    std::string text;
    int top;
    uint32_t colour;
    bool wraps = true;
};

// The boxes of the texts with `body` as the body font, top to bottom: each as tall as the
// text's lines, and each moved down by what the texts above it needed beyond their room (from
// their top to the next one's).
std::vector<PanelTextBox> placeColumn(App& app, const std::vector<ColumnText>& texts, int body) {
    std::vector<PanelTextBox> boxes;
    int shift = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const ColumnText& text = texts[i];
        const int font = text.font == kBodyFont ? body : text.font;
        const int height = app.textBoxHeight(font, text.text, kTextWrap, text.wraps ? 0 : 1);
        boxes.push_back({font, kTextX, text.top + shift, kTextWrap, height, text.colour});
        if (i + 1 < texts.size()) shift += std::max(0, height - (texts[i + 1].top - text.top));
    }
    return boxes;
}

// The column's texts whole where they fit the panel at the body font, else at the smaller
// one. The boxes stack, so the last one's bottom is the column's. A text that still passes the
// panel's bottom edge is cut there, to the lines that fit, and what has no line left there is
// left out. The boxes drawn.
std::vector<PanelTextBox> drawColumn(App& app, std::vector<ColumnText> texts) {
    std::erase_if(texts, [](const ColumnText& text) { return text.text.empty(); });
    std::vector<PanelTextBox> boxes = placeColumn(app, texts, kBodyFont);
    if (!boxes.empty() && boxes.back().y + boxes.back().height > kPanelBottom) {
        boxes = placeColumn(app, texts, kSmallBodyFont);
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        PanelTextBox& box = boxes[i];
        const int room = kPanelBottom - box.y;
        if (box.height > room) {
            const int oneLine = app.textBoxHeight(box.font, texts[i].text, box.width, 1);
            if (!texts[i].wraps || room < oneLine) {
                boxes.resize(i);
                break;
            }
            box.height = room;
        }
        app.drawTextBox(box.font, texts[i].text, box.x, box.y, box.width,
                        texts[i].wraps ? box.height : 0, box.colour);
    }
    return boxes;
}

// The title on one line, in the title font or, where that would pass the column's right edge,
// the smaller one; cut at that edge in any case.
PanelTextBox drawPanelTitle(App& app, const std::string& title) {
    const int width = kTextX + kTextWrap - kTitleX;
    const int font = app.textWidth(kTitleFont, title) <= width ? kTitleFont : kSmallTitleFont;
    const uint32_t colour = app.theme.text;
    app.drawTextBox(font, title, kTitleX, kTitleY, width, 0, colour);
    return {font, kTitleX, kTitleY, width, app.textBoxHeight(font, title, width, 1), colour};
}

// The title first, then the column's boxes.
std::vector<PanelTextBox> drawPanelTexts(App& app, const std::string& title,
                                         std::vector<ColumnText> texts) {
    std::vector<PanelTextBox> boxes = {drawPanelTitle(app, title)};
    for (const PanelTextBox& box : drawColumn(app, std::move(texts))) boxes.push_back(box);
    return boxes;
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
    fillRects(app.renderer, dark.data(), static_cast<int>(dark.size()));
}

}  // namespace

std::vector<PanelTextBox> drawAccountPanel(App& app, const std::string& link,
                                           const std::string& code) {
    const Theme& theme = app.theme;
    const bool linking = app.account.linkMode;
    std::vector<ColumnText> texts;
    if (!link.empty()) {
        texts.push_back({kBodyFont,
                         linking ? "Scan with your phone and choose the sign-in to add. Check "
                                   "the phone shows this code:"
                                 : "Scan with your phone and sign in with Google or Discord. "
                                   "Check the phone shows this code:",
                         kIntroY, theme.textDim});
        texts.push_back({kTitleFont, code, kCodeY, theme.accent, false});
    } else {
        texts.push_back(
            {kBodyFont,
             "Getting a sign-in code from " + online::addressHost(online::accountApiBase()) + "...",
             kIntroY, theme.textDim});
    }
    // Encoded once per link: the symbol stays until the link changes or an opener clears it.
    if (!link.empty() && link != app.qrOverlayText && qrEncode(link, app.overlayQr)) {
        app.qrOverlayText = link;
    }
    texts.push_back({kBodyFont,
                     linking ? "Either sign-in then opens this same account. If the one you add "
                               "already has its own Quorvex account, the phone asks before "
                               "combining them (nothing is lost)."
                             : "Favourites, play time, recently played and your collection "
                               "follow you to every Switch and PC you sign in on. Saves stay "
                               "with Cloud saves.",
                     kAboutY, theme.textDim});
    if (app.account.waiting) {
        texts.push_back({kMediumFont, "Waiting for your phone...", kStatusY, theme.accent, false});
    }
    if (app.accountPromptOpen) {
        texts.push_back({kBodyFont, "Optional: Quorvex works the same without an account.",
                         kPromptY, theme.textDim});
        app.drawButtonHints(
            {buttonHint(kGlyphB, "Not now"), buttonHint(kGlyphY, "Don't ask again")});
    } else {
        app.drawButtonHints({buttonHint(kGlyphB, "Close")});
    }
    return drawPanelTexts(app, linking ? "Add a sign-in" : "Quorvex account", std::move(texts));
}

std::vector<PanelTextBox> drawCloudPanel(App& app, const std::string& url, const std::string& code,
                                         const std::string& hint) {
    const Theme& theme = app.theme;
    std::vector<ColumnText> texts;
    if (!code.empty()) {
        texts.push_back(
            {kBodyFont, "On your phone, go to " + hint + " (or scan) and enter this code:", kIntroY,
             theme.textDim});
        texts.push_back({kTitleFont, code, kCodeY, theme.accent, false});
    } else {
        texts.push_back({kBodyFont,
                         url.empty() ? "Getting a sign-in code from Google..."
                                     : "Scan with your phone and sign in to Dropbox. Quorvex "
                                       "only gets its own folder (Dropbox > Apps > Quorvex), "
                                       "never the rest of your files.",
                         kIntroY, theme.textDim});
    }
    if (!url.empty() && url != app.qrOverlayText && qrEncode(url, app.overlayQr)) {
        app.qrOverlayText = url;
    }
    texts.push_back({kBodyFont,
                     "Saves, save states, play time and favourites are kept in your own account "
                     "and synced every time Quorvex starts.",
                     kAboutY, theme.textDim});
    if (app.cloud.waiting) {
        texts.push_back({kMediumFont, "Waiting for your phone...", kStatusY, theme.accent, false});
    } else if (app.cloud.busy) {
        texts.push_back(
            {kMediumFont, "Linked! First sync running...", kStatusY, theme.accent, false});
    }
    app.drawButtonHints({buttonHint(kGlyphB, "Close")});
    return drawPanelTexts(app, "Cloud saves", std::move(texts));
}

std::vector<PanelTextBox> drawGuidesPanel(App& app) {
    const Theme& theme = app.theme;
    const std::string host = online::addressHost(online::siteBase());
    app.drawButtonHints({buttonHint(kGlyphB, "Close")});
    return drawPanelTexts(
        app, "Guides & help",
        {{kBodyFont, "Scan with your phone to open Quorvex's guides:", kPageIntroY, theme.textDim},
         {kMediumFont, host + "/guides", kGuidesAddressY, theme.accent, false},
         {kBodyFont,
          "Setting up, where every system's games and BIOS files go, the Store, clock "
          "profiles, themes, cheats, and fixes when a game won't start.",
          kGuidesAboutY, theme.textDim},
         {kBodyFont, "Still stuck? Ask in the Discord: " + host + "/discord", kPageLastY,
          theme.text}});
}

std::vector<PanelTextBox> drawSupportPanel(App& app) {
    const Theme& theme = app.theme;
    app.drawButtonHints({buttonHint(kGlyphB, "Close")});
    return drawPanelTexts(
        app, "Support Quorvex",
        {{kBodyFont,
          "Quorvex is free, with no ads. If you enjoy it, an optional tip helps cover hosting.",
          kPageIntroY, theme.textDim},
         {kBodyFont, "Scan to buy me a beer in crypto (SOL or USDC):", kSupportScanY,
          theme.textDim},
         {kMediumFont, online::addressHost(online::siteBase()) + "/#support", kSupportAddressY,
          theme.accent, false},
         {kBodyFont, "Thank you!", kPageLastY, theme.text}});
}

namespace {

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
