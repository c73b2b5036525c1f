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
#include "ui/drawing/text_layout.h"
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
constexpr int kHelpHeight = 116;       // down to the panel's inner edge
constexpr int kPageTitleWidth = 240;   // inside the current page's box
constexpr int kColumnTextRight = 346;  // the page column's inner edge
constexpr int kCounterGap = 24;        // between the page's title and the counter

// The first row of the window of six: the selection in its fourth line where the list allows.
int firstShownRow(int selected, int count) {
    return std::max(0, std::min(selected - 3, count - kWindowRows));
}

}  // namespace

std::string fitSettingsValue(const std::string& value, int available,
                             const std::function<int(const std::string&)>& width) {
    if (value.size() <= 3) return value;
    return fitLine(value, available, width);
}

void App::drawSettings() {
    refreshSettingsValues(*this, SDL_GetTicks());
    const int radius = theme.radius;

    drawVeil(renderer, 245);
    fillRoundRect(640 - kSettingsPanelWidth / 2, kSettingsPanelTop, kSettingsPanelWidth,
                  kSettingsPanelBottom - kSettingsPanelTop, radius, withAlpha(theme.panel, 255));

    // The page column.
    fillRoundRect(70, 46, 290, 580, std::max(0, radius - 4), withAlpha(theme.text, 10));
    drawSparkle(renderer, 104, 82, 13, theme.accent);
    drawTextBox(2, "Settings", 126, 58, kColumnTextRight - 126, 0, theme.text);
    const std::vector<SettingsSection>& sections = settingsSections();
    for (int page = 0; page < kSettingsPageCount; ++page) {
        const int y = 128 + 56 * page;
        const bool current = page == settingsPage;
        if (current) fillRoundRect(82, y, 266, 46, radius / 2 + 2, withAlpha(theme.accent, 70));
        drawTextBox(1, sections[static_cast<size_t>(page)].title, 102, y + 8, kPageTitleWidth, 0,
                    current ? theme.text : theme.textDim);
    }
    constexpr int kVersionWidth = kColumnTextRight - 92;
    std::string version = std::string("Quorvex ") + platform::versionText();
    if (store::currentBuild() != 0) {
        const std::string build = "build " + std::to_string(store::currentBuild());
        const std::string oneLine = version + "  \xC2\xB7  " + build;
        // Too wide for the column, the build number takes a line of its own.
        version = textWidth(0, oneLine) <= kVersionWidth ? oneLine : version + "\n" + build;
    }
    // The last line at y 584, a second one above it.
    const int versionHeight = textBoxHeight(0, version, kVersionWidth, 2);
    drawTextBox(0, version, 92, 584 + lineHeight(0) - versionHeight, kVersionWidth, versionHeight,
                theme.textDim);

    // The current page's rows.
    const std::vector<SettingsRow> rows = visibleSettingsItems(*this, settingsPage);
    const int count = static_cast<int>(rows.size());
    const auto found = std::find(rows.begin(), rows.end(), settingsRow);
    const int selected = found == rows.end() ? 0 : static_cast<int>(found - rows.begin());
    const std::string counter =
        count > kWindowRows ? std::to_string(selected + 1) + " of " + std::to_string(count) : "";
    if (settingsPage >= 0 && settingsPage < kSettingsPageCount) {
        const int titleRight =
            counter.empty() ? kValueRight : kValueRight - textWidth(0, counter) - kCounterGap;
        drawTextBox(2, sections[static_cast<size_t>(settingsPage)].title, 392, 58, titleRight - 392,
                    0, theme.text);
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
        const std::string value = settingsValue(*this, row);
        const int arrows = isSelected && !value.empty() ? textWidth(1, "<    >") : 0;
        // A value of three bytes is never cut: the label makes room for it instead.
        const int kept = !value.empty() && value.size() <= 3 ? textWidth(1, value) : 0;
        const std::string label = fitText(1, settingsLabel(*this, row), kValueRoom - arrows - kept);
        drawText(1, label, 406, y, isSelected ? theme.text : withAlpha(theme.text, 200));
        if (value.empty()) continue;
        const std::string shown =
            fitSettingsValue(value, kValueRoom - textWidth(1, label) - arrows, measure);
        if (isSelected) {
            drawText(1, "<  " + shown + "  >", kValueRight, y, theme.accent, 2);
        } else {
            drawText(1, shown, kValueRight, y, theme.textDim, 2);
        }
    }
    if (!counter.empty()) drawText(0, counter, kValueRight, 76, theme.textDim, 2);
    if (count > 0) {
        fillRoundRect(392, 498, 796, 1, 0, withAlpha(theme.text, 30));
        drawTextBox(0, settingsHelp(*this, rows[static_cast<size_t>(selected)]), 400, 510,
                    kHelpWidth, kHelpHeight, theme.textDim);
    }

    // L and R share one hint: a hint without a label is left out.
    const ButtonHint pages{std::string(kGlyphL.glyph) + kGlyphR.glyph,
                           std::string(kGlyphL.fallback) + " " + kGlyphR.fallback, "Section"};
    drawButtonHints({pages, buttonHint(kGlyphB, "Close"), buttonHint(kGlyphA, "Select")});
}

}  // namespace ui
