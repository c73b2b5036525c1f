// The settings overlay's input: pages with L and R, rows with up and down, the selected row's
// action, and B or Minus closing it with its save.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/buttons.h"
#include "tools/backups.h"
#include "tools/name_fixer.h"
#include "ui/overlays/settings_actions.h"
#include "ui/overlays/settings_rows.h"
#include "ui/session/app.h"
#include "ui/session/frame_input.h"
#include "ui/session/frame_pacing.h"
#include "ui/settings/confirm_twice.h"

namespace ui {

namespace {

// drawSettings asks for a refresh each time it draws; this interval keeps most of those calls from
// reading the undo and backup state again.
constexpr uint32_t kRefreshMs = 1999;

// Keeps a step in both directions inside 0 to count - 1: L on page 0 of 7 gives -1, then 6, the
// last page. The count must be above zero.
int wrapped(int value, int count) {
    return ((value % count) + count) % count;
}

// An empty page still needs some row id. Theme stands in, and the input code treats an id the page
// doesn't hold as its first row.
SettingsRow firstRow(App& app, int page) {
    const std::vector<SettingsRow> rows = visibleSettingsItems(app, page);
    return rows.empty() ? SettingsRow::Theme : rows.front();
}

// Whether this frame's presses reach the row's action, and with which step.
bool triggered(SettingsTrigger trigger, const FrameInput& input, SettingsPress& press) {
    // The press is filled in even when the answer is false. Left decides the step, so left
    // together with A still steps back.
    const bool a = (input.pressed & platform::kButtonA) != 0;
    const bool left = input.directions.left;
    const bool right = input.directions.right;
    press.a = a;
    press.step = left ? -1 : 1;
    switch (trigger) {
        case SettingsTrigger::Any:
            return a || left || right;
        case SettingsTrigger::A:
            return a;
        case SettingsTrigger::LeftOrRight:
            return left || right;
    }
    return false;
}

}  // namespace

void refreshSettingsValues(App& app, uint32_t now) {
    if (!stampDue(app.settingsRefreshedAt, now, kRefreshMs)) return;
    app.settingsRefreshedAt = tickStamp(now);
    app.undoAvailable = tools::NameFixer::hasUndo();
    app.lastBackupText = tools::lastBackupLabel();
}

void openSettings(App& app, uint32_t now) {
    app.settingsOpen = true;
    app.settingsPage = 0;
    app.settingsRow = firstRow(app, 0);
    // Zero makes the refresh below read at once, however recent the last reading was.
    app.settingsRefreshedAt = 0;
    refreshSettingsValues(app, now);
}

// Handles one frame in a fixed order: page change, row movement, the selected row's action, then
// closing. A page change ends the frame, so no row of the new page is acted on by the same press.
void settingsInputAt(App& app, const FrameInput& input, uint32_t now) {
    const uint64_t pressed = input.pressed;
    if ((pressed & (platform::kButtonL | platform::kButtonR)) != 0) {
        // R wins when L and R are pressed together.
        const int step = (pressed & platform::kButtonR) != 0 ? 1 : -1;
        app.settingsPage = wrapped(app.settingsPage + step, kSettingsPageCount);
        app.settingsRow = firstRow(app, app.settingsPage);
        // A confirmation half given on the old page must not be completed after leaving it.
        disarmConfirm(app);
        return;
    }

    // Asked for again each frame, since signing in or out changes which rows the page has.
    const std::vector<SettingsRow> rows = visibleSettingsItems(app, app.settingsPage);
    if (!rows.empty()) {
        const int count = static_cast<int>(rows.size());
        const auto found = std::find(rows.begin(), rows.end(), app.settingsRow);
        // A selected row that has disappeared falls back to the first. On a page of 8, down from
        // place 7 wraps to 0.
        int i = found == rows.end() ? 0 : static_cast<int>(found - rows.begin());
        if (input.directions.down) i = wrapped(i + 1, count);
        if (input.directions.up) i = wrapped(i - 1, count);
        app.settingsRow = rows[static_cast<size_t>(i)];

        // Y belongs to no trigger, so account deletion is handled apart from the table. When the
        // call reports true, the frame ends here, before the row's action and the closing check.
        if ((pressed & platform::kButtonY) != 0 && app.settingsRow == SettingsRow::SignOut) {
            if (app.pressDeleteAccount(now)) return;
        }

        SettingsPress press;
        press.now = now;
        const SettingsRowEntry* entry = settingsRowEntry(app.settingsRow);
        if (entry != nullptr && triggered(entry->trigger, input, press)) {
            entry->act(app, press);
            // A switch turned and turned back before the overlay saves is a choice all the same.
            app.noteSettingsChanges();
        }
        // Resets the stamp even if the row ignored the press, so the next draw reads the undo and
        // backup values again and shows what an action changed.
        if ((pressed & platform::kButtonA) != 0 || input.directions.left ||
            input.directions.right) {
            app.settingsRefreshedAt = 0;
        }
    }

    // Checked last, so an action pressed in the same frame is carried out first and is covered by
    // the save.
    if ((pressed & (platform::kButtonB | platform::kButtonMinus)) != 0) closeSettings(app);
}

// This save is what keeps the rows whose actions just set a value, such as theme and card size.
void closeSettings(App& app) {
    app.settingsOpen = false;
    app.saveSettings();
}

void App::settingsInput(const FrameInput& input) {
    settingsInputAt(*this, input, SDL_GetTicks());
}

}  // namespace ui
