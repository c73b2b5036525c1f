#include "ui/session/toast.h"

#include <SDL.h>

#include <algorithm>

#include "platform/log.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/text_layout.h"
#include "ui/overlays/game_options.h"
#include "ui/overlays/settings_rows.h"
#include "ui/screens/games_parts.h"
#include "ui/session/app.h"
#include "ui/session/overlays.h"
#include "ui/session/progress_lines.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

constexpr int kToastPadding = 24;
constexpr int kToastMaxWidth = 1200;
constexpr int kToastMaxLines = 2;
constexpr int kToastOneLineHeight = 46;
// Between the toast's panel and its bottom line.
constexpr int kToastGap = 16;
// The toast's bottom line when it lies over the hint row: its panel ends 8 px above the
// screen's bottom edge.
constexpr int kHintRowToastLine = 728;
// Over an overlay's panel the toast keeps this far inside the panel's sides.
constexpr int kPanelMargin = 16;

struct ToastPlace {
    int x, y, width, height, textHeight;
};

// The toast's panel at most maxWidth wide, centred on the screen, with as many lines as the
// room from top to bottom holds (maxLines at most, one always): kToastGap above the room's
// bottom, or centred in a room too low for that gap.
ToastPlace placeToast(App& app, int maxWidth, int top, int bottom, int maxLines = kToastMaxLines) {
    const int padding = kToastOneLineHeight - app.lineHeight(0);
    const int lines = std::min(app.linesIn(0, bottom - top - padding), maxLines);
    ToastPlace place{};
    // As wide as the text on one line, up to maxWidth: a long message is measured only as far as
    // that width.
    const TextMeasure measure = [&](const std::string& part) { return app.textWidth(0, part); };
    place.width = fitsOneLine(app.toastText, maxWidth - 2 * kToastPadding, measure)
                      ? app.textWidth(0, app.toastText) + 2 * kToastPadding
                      : maxWidth;
    place.textHeight = app.textBoxHeight(0, app.toastText, place.width - 2 * kToastPadding, lines);
    place.height = place.textHeight + padding;
    const int gap = std::clamp((bottom - top - place.height) / 2, 0, kToastGap);
    place.x = 640 - place.width / 2;
    place.y = bottom - gap - place.height;
    return place;
}

void drawToastAt(App& app, const ToastPlace& place) {
    app.fillRoundRect(static_cast<float>(place.x), static_cast<float>(place.y),
                      static_cast<float>(place.width), static_cast<float>(place.height), 23,
                      app.theme.panel);
    app.drawTextBox(0, app.toastText, place.x + kToastPadding, place.y + 10,
                    place.width - 2 * kToastPadding, place.textHeight, app.theme.accent, 1);
}

void drawToastIn(App& app, int maxWidth, int top, int bottom) {
    drawToastAt(app, placeToast(app, maxWidth, top, bottom));
}

// The top of the toast's panel when it lies over the hint row on up to two lines.
int hintRowToastTop(App& app) {
    return placeToast(app, kToastMaxWidth, 0, kHintRowToastLine).y;
}

// Over a base screen the toast lies over the hint row, below everything the screen shows: on
// one line below the progress lines standing above the hint row; below the Vexa view's big
// title; elsewhere on up to two lines.
ToastPlace baseScreenPlace(App& app, int line, int firstLine) {
    if (line != firstLine) {
        return placeToast(app, kToastMaxWidth, kHintRowTop - kToastGap, kHintRowToastLine, 1);
    }
    if (app.screen == Screen::Games && app.gamesView == GamesView::Vexa &&
        displayOptions.gameDetails == GameDetails::UnderTheCards) {
        return placeToast(app, kToastMaxWidth, vexaTitleTop(app) + app.lineHeight(2),
                          kHintRowToastLine);
    }
    return placeToast(app, kToastMaxWidth, 0, kHintRowToastLine);
}

}  // namespace

uint32_t toastDuration(const std::string& text) {
    // Counted only as far as the longest time, and over the bytes that two lines can show: the
    // text may be far longer than the toast.
    const uint32_t mostWords = kToastLongestMs / kToastMsPerWord;
    const size_t end = std::min<size_t>(text.size(), 1024);
    uint32_t words = 0;
    bool inWord = false;
    for (size_t i = 0; i < end && words < mostWords; ++i) {
        const bool blank = text[i] == ' ' || text[i] == '\t' || text[i] == '\n';
        if (!blank && !inWord) ++words;
        inWord = !blank;
    }
    return std::max(kToastMs, words * kToastMsPerWord);
}

void toast(App& app, const std::string& text) {
    toastAt(app, text, SDL_GetTicks());
}

void toastAt(App& app, const std::string& text, uint32_t now) {
    if (app.toastIsNotice && text != app.toastText && toastVisible(app, now)) {
        app.waitingNotices.push_front(app.toastText);
    }
    app.toastText = text;
    app.toastUntil = now + toastDuration(text);
    app.toastIsNotice = false;
}

void tell(App& app, const std::string& text) {
    platform::logLine("on screen: %s", text.c_str());
    toast(app, text);
}

void notice(App& app, const std::string& text) {
    noticeAt(app, text, SDL_GetTicks());
}

void noticeAt(App& app, const std::string& text, uint32_t now) {
    if (text.empty()) return;
    const bool visible = toastVisible(app, now);
    if (visible && app.toastText == text) return;
    if (std::find(app.waitingNotices.begin(), app.waitingNotices.end(), text) !=
        app.waitingNotices.end()) {
        return;
    }
    if (visible) {
        app.waitingNotices.push_back(text);
        return;
    }
    toastAt(app, text, now);
    app.toastIsNotice = true;
}

void showWaitingNotice(App& app, uint32_t now) {
    if (app.waitingNotices.empty() || toastVisible(app, now)) return;
    const std::string text = app.waitingNotices.front();
    app.waitingNotices.pop_front();
    toastAt(app, text, now);
    app.toastIsNotice = true;
}

void drawToast(App& app, int bottomLine) {
    // Two lines at most, so that a long message is read to its end rather than cut at the
    // panel's edge; the panel grows upward from its bottom edge.
    drawToastIn(app, kToastMaxWidth, 0, bottomLine);
}

void drawFrameToast(App& app, int line, int firstLine) {
    const Overlay overlay = topOverlay(app);
    if (overlay == Overlay::None) {
        app.coverButtonHints();
        drawToastAt(app, baseScreenPlace(app, line, firstLine));
    } else if (overlay == Overlay::Settings && line == firstLine &&
               hintRowToastTop(app) >= kSettingsPanelBottom) {
        app.coverButtonHints();
        drawToast(app, kHintRowToastLine);
    } else if (overlay == Overlay::Settings) {
        drawToastIn(app, kSettingsPanelWidth - 2 * kPanelMargin, 0,
                    std::min(line, kSettingsPanelBottom));
    } else if (overlay == Overlay::GameOptions) {
        // The rows reach down to the summary's band, and the panel nearly to the screen's
        // bottom edge: the toast lies in the band, which the progress lines leave to it.
        drawToastIn(app, kOptionsPanelWidth - 2 * kPanelMargin, kOptionsRowsBottom,
                    kOptionsPanelTop + kOptionsPanelHeight);
    } else {
        drawToast(app, line);
    }
}

int baseScreenToastTop(App& app) {
    return baseScreenPlace(app, progressBottomLine(app), kFirstProgressLine).y;
}

bool toastVisible(const App& app, uint32_t now) {
    return !app.toastText.empty() && static_cast<int32_t>(app.toastUntil - now) > 0;
}

}  // namespace ui
