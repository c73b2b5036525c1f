// The settings overlay's drawing: the page column, the current page's rows in a window of six,
// the selected row's help and the hints.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/program_version.h"
#include "store/updater.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/overlays/settings_rows.h"
#include "ui/session/app.h"

namespace ui {

namespace {

constexpr int kWindowRows = 6;
constexpr int kFirstRowY = 136;
constexpr int kRowPitch = 62;
constexpr int kValueRight = 1174;
constexpr int kValueRoom = 728;
constexpr int kHelpWidth = 780;
constexpr int kHelpHeight = 116;      // down to the panel's inner edge
constexpr int kPageTitleWidth = 240;  // inside the current page's box

// The first row of the window of six: the selection in its fourth line where the list allows.
int firstShownRow(int selected, int count) {
    return std::max(0, std::min(selected - 3, count - kWindowRows));
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string fitSettingsValue(const std::string& value, int available,
                             const std::function<int(const std::string&)>& width) {
    if (value.size() <= 3 || width(value) <= available) return value;
    // Once cut, a value is shown with "..." after it, even where the cut text alone would fit.
    std::string cut = value;
    while (true) {
        // The last whole character goes, then the blanks before it.
        size_t end = cut.size() - 1;
        while (end > 0 && isContinuation(static_cast<unsigned char>(cut[end]))) --end;
        cut.erase(end);
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        if (width(cut + "...") <= available) return cut + "...";
        if (cut.size() <= 3) return cut;
    }
}

void App::drawSettings() {
    refreshSettingsValues(*this, SDL_GetTicks());
    const int radius = theme.radius;

    drawVeil(renderer, 245);
    fillRoundRect(60, 36, 1160, 600, radius, withAlpha(theme.panel, 255));

    // The page column.
    fillRoundRect(70, 46, 290, 580, std::max(0, radius - 4), withAlpha(theme.text, 10));
    drawSparkle(renderer, 104, 82, 13, theme.accent);
    drawText(2, "Settings", 126, 58, theme.text);
    const std::vector<SettingsSection>& sections = settingsSections();
    for (int page = 0; page < kSettingsPageCount; ++page) {
        const int y = 128 + 56 * page;
        const bool current = page == settingsPage;
        if (current) fillRoundRect(82, y, 266, 46, radius / 2 + 2, withAlpha(theme.accent, 70));
        drawTextBox(1, sections[static_cast<size_t>(page)].title, 102, y + 8, kPageTitleWidth, 0,
                    current ? theme.text : theme.textDim);
    }
    std::string version = std::string("Quorvex ") + platform::versionText();
    if (store::currentBuild() != 0)
        version += "  \xC2\xB7  build " + std::to_string(store::currentBuild());
    drawText(0, version, 92, 584, theme.textDim);

    // The current page's rows.
    const std::vector<SettingsRow> rows = visibleSettingsItems(*this, settingsPage);
    const int count = static_cast<int>(rows.size());
    const auto found = std::find(rows.begin(), rows.end(), settingsRow);
    const int selected = found == rows.end() ? 0 : static_cast<int>(found - rows.begin());
    if (settingsPage >= 0 && settingsPage < kSettingsPageCount) {
        drawText(2, sections[static_cast<size_t>(settingsPage)].title, 392, 58, theme.text);
    }
    const int first = firstShownRow(selected, count);
    const auto measure = [this](const std::string& text) { return textWidth(1, text); };
    for (int i = first; i < std::min(count, first + kWindowRows); ++i) {
        const int y = kFirstRowY + kRowPitch * (i - first);
        const bool isSelected = i == selected;
        const SettingsRow row = rows[static_cast<size_t>(i)];
        if (isSelected) {
            fillRoundRect(384, static_cast<float>(y - 12), 812, 54, radius / 2 + 4,
                          withAlpha(theme.accent, 60));
        } else {
            fillRoundRect(400, static_cast<float>(y + 45), 780, 1, 0, withAlpha(theme.text, 18));
        }
        const std::string label = settingsLabel(*this, row);
        drawText(1, label, 406, y, isSelected ? theme.text : withAlpha(theme.text, 200));
        const std::string value = settingsValue(*this, row);
        if (value.empty()) continue;
        int room = kValueRoom - textWidth(1, label);
        if (isSelected) room -= textWidth(1, "<    >");
        const std::string shown = fitSettingsValue(value, room, measure);
        if (isSelected) {
            drawText(1, "<  " + shown + "  >", kValueRight, y, theme.accent, 2);
        } else {
            drawText(1, shown, kValueRight, y, theme.textDim, 2);
        }
    }
    if (count > kWindowRows) {
        drawText(0, std::to_string(selected + 1) + " of " + std::to_string(count), kValueRight, 76,
                 theme.textDim, 2);
    }
    if (count > 0) {
        fillRoundRect(392, 498, 796, 1, 0, withAlpha(theme.text, 30));
        drawTextBox(0, settingsHelp(*this, rows[static_cast<size_t>(selected)]), 400, 510,
                    kHelpWidth, kHelpHeight, theme.textDim);
    }

    drawButtonHints({buttonHint(kGlyphL, ""), buttonHint(kGlyphR, "Section"),
                     buttonHint(kGlyphB, "Close"), buttonHint(kGlyphA, "Select")});
}

}  // namespace ui
