#pragma once
// The toast: the single message slot through which background jobs and actions talk to the
// user. A new message replaces the old one at once and restarts its time. A standing notice
// (a finding no action of the user's asked for just now) never replaces a message: it waits
// until the slot is free, and one that a message replaces waits for its turn again.
#include <cstdint>
#include <string>

namespace ui {

class App;

inline constexpr uint32_t kToastMs = 4000;
// A longer message stays as long as its words take to read, up to what the toast's two lines
// hold.
inline constexpr uint32_t kToastMsPerWord = 300;
inline constexpr uint32_t kToastLongestMs = 12000;

// How long the toast shows the text: kToastMs, or kToastMsPerWord for each of its words when
// that is longer, kToastLongestMs at most.
uint32_t toastDuration(const std::string& text);
// Shows text for toastDuration from now (SDL ticks).
void toast(App& app, const std::string& text);
// The same at a given tick.
void toastAt(App& app, const std::string& text, uint32_t now);
// toast, with the text logged as "on screen: <text>": for what went wrong, which the log then
// tells beside what the program did.
void tell(App& app, const std::string& text);
// A standing notice: shown now when the slot is free, otherwise once it is (a notice already
// shown or waiting is not added twice).
void notice(App& app, const std::string& text);
void noticeAt(App& app, const std::string& text, uint32_t now);
// Shows the oldest waiting notice once the toast's time has run out; called every frame.
void showWaitingNotice(App& app, uint32_t now);
// The toast has a text and its time has not run out at `now`; compared by subtraction, so a
// wrap of the tick counter does no harm.
bool toastVisible(const App& app, uint32_t now);
// The toast's panel above the bottom line, at most 1200 px wide, with the text on up to two
// lines inside it (the second ended with an ellipsis when the text needs more).
void drawToast(App& app, int bottomLine);
// The frame's toast above its bottom line, which the progress lines standing above the hint
// row have moved up from firstLine. Over the base screens it lies over the hint row, on an
// opaque strip that hides the hints: below those progress lines on one line, below the Vexa
// view's big title, else on up to two lines; the Store's list, the home screen's info line and
// the Vexa view's details line give way where it reaches them. Over the settings' panel it lies
// below the panel when it fits there without progress lines, otherwise inside the panel above
// its bottom edge and the progress lines. Over the game options it is no wider than their panel
// and lies between its rows and its bottom edge. Over the other panels it lies above the
// progress lines.
void drawFrameToast(App& app, int line, int firstLine);
// The top of the toast's panel over the base screen that this frame shows.
int baseScreenToastTop(App& app);

}  // namespace ui
