/*
 * Runs a modal text panel over the main window and blocks until the user answers. textInputShow
 * draws a frame, then hands the waiting events to handleEvent while the outcome is Open and to
 * handleEventWhileClosing once it is decided. The handlers share one DialogRun, in which outcome
 * holds the answer and finished ends the loop; the gap between the two is the wait for a key or
 * button to come up. The caller's buffer is written only after an accepted answer.
 */
#include "platform/text_input_dialog.h"

#include <cstring>
#include <string>

#include "platform/events.h"
#include "platform/log.h"
#include "platform/renderer.h"
#include "platform/stages.h"
#include "platform/text_edit_line.h"
#include "platform/text_input_panel.h"
#include "platform/window.h"
#include "platform/window_buttons.h"

namespace platform {

namespace {

constexpr int kFrameWaitMs = 16;
constexpr uint32_t kCaretBlinkMs = 530;

enum class Outcome { Open, Accepted, Cancelled };

struct DialogRun {
    TextEditLine edit;
    DialogFocus focus = DialogFocus::Edit;
    Outcome outcome = Outcome::Open;
    // The key that closed the panel: the panel returns once it is up again, so the frame loop
    // does not take the still-held Return or Escape as a fresh A or B.
    SDL_Scancode closingKey = SDL_SCANCODE_UNKNOWN;
    // The same for a controller's button (SDL_CONTROLLER_BUTTON_INVALID: none): a Start still
    // held would be Plus, which ends the program.
    int closingButton = SDL_CONTROLLER_BUTTON_INVALID;
    bool finished = false;
};

// With a key or button to wait for, this only records the answer, and handleEventWhileClosing sets
// finished at the release. A mouse click passes neither, so the panel ends at once.
void close(DialogRun& run, Outcome outcome, SDL_Scancode key,
           int button = SDL_CONTROLLER_BUTTON_INVALID) {
    run.outcome = outcome;
    run.closingKey = key;
    run.closingButton = button;
    if (key == SDL_SCANCODE_UNKNOWN && button == SDL_CONTROLLER_BUTTON_INVALID) run.finished = true;
}

// A controller can answer without a keyboard: B cancels, A or Start confirms what was typed
// (an empty answer when nothing was). Typing itself stays on the keyboard.
void onPadButton(DialogRun& run, const SDL_ControllerButtonEvent& pad) {
    if (pad.button == SDL_CONTROLLER_BUTTON_B) {
        close(run, Outcome::Cancelled, SDL_SCANCODE_UNKNOWN, pad.button);
    } else if (pad.button == SDL_CONTROLLER_BUTTON_A || pad.button == SDL_CONTROLLER_BUTTON_START) {
        close(run, Outcome::Accepted, SDL_SCANCODE_UNKNOWN, pad.button);
    }
}

// Every focus other than Cancel counts as acceptance.
void press(DialogRun& run, DialogFocus button, SDL_Scancode key) {
    close(run, button == DialogFocus::Cancel ? Outcome::Cancelled : Outcome::Accepted, key);
}

// Escape, Return and Tab work whatever has the focus, so they are handled before the split between
// the buttons and the edit field.
void onKeyDown(DialogRun& run, const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    const uint16_t mods = key.keysym.mod;
    const SDL_Scancode scancode = key.keysym.scancode;
    if (code == SDLK_ESCAPE) {
        // A repeat comes from a key held since before the panel opened.
        if (key.repeat == 0) close(run, Outcome::Cancelled, scancode);
        return;
    }
    if (code == SDLK_RETURN || code == SDLK_KP_ENTER) {
        // Return confirms from the edit field as well as from OK; only a focused Cancel button
        // turns it into a cancel.
        if (key.repeat == 0)
            press(run, run.focus == DialogFocus::Cancel ? run.focus : DialogFocus::Ok, scancode);
        return;
    }
    if (code == SDLK_TAB) {
        // Shift+Tab goes one back by going two forward in the ring of three, which avoids a
        // negative remainder: from 0, (0 + 2) % 3 is 2. This relies on the focus values being 0 to
        // 2.
        const int step = (mods & KMOD_SHIFT) != 0 ? 2 : 1;
        run.focus = static_cast<DialogFocus>((static_cast<int>(run.focus) + step) % 3);
        return;
    }
    if (run.focus != DialogFocus::Edit) {
        // Space presses a button only here; in the edit field it arrives as SDL_TEXTINPUT like
        // other characters.
        if (code == SDLK_SPACE && key.repeat == 0) press(run, run.focus, scancode);
        return;
    }
    switch (code) {
        case SDLK_BACKSPACE:
            run.edit.backspace();
            break;
        case SDLK_DELETE:
            run.edit.deleteForward();
            break;
        case SDLK_LEFT:
            run.edit.moveLeft();
            break;
        case SDLK_RIGHT:
            run.edit.moveRight();
            break;
        case SDLK_HOME:
            run.edit.moveHome();
            break;
        case SDLK_END:
            run.edit.moveEnd();
            break;
        case SDLK_v:
            // Without Ctrl nothing happens here, because the typed letter comes separately as
            // SDL_TEXTINPUT and would otherwise be entered twice.
            if ((mods & KMOD_CTRL) != 0 && SDL_HasClipboardText()) {
                char* pasted = SDL_GetClipboardText();
                run.edit.insert(pasted != nullptr ? pasted : "");
                // SDL hands over an allocated copy, which the caller has to release.
                SDL_free(pasted);
            }
            break;
        default:
            break;
    }
}

// Returns false for a click outside the panel, which handleEvent then passes to filterEvent.
// Inside the panel clicks of every button are consumed, though only the left one acts.
bool onMouseDown(DialogRun& run, const SDL_MouseButtonEvent& button) {
    const DialogLayout layout = dialogLayout();
    auto inside = [&](const SDL_Rect& rect) {
        // The right and bottom edges are exclusive: x 10 with width 20 covers 10 to 29.
        return rect.x <= button.x && button.x < rect.x + rect.w && rect.y <= button.y &&
               button.y < rect.y + rect.h;
    };
    if (!inside(layout.panel)) return false;
    // Setting the lowest bit keeps the stored tick from ever being 0, at a cost of at most one
    // millisecond: 500 is stored as 501.
    lastMouseTick = SDL_GetTicks() | 1u;
    if (button.button != SDL_BUTTON_LEFT) return true;
    if (inside(layout.ok)) {
        press(run, DialogFocus::Ok, SDL_SCANCODE_UNKNOWN);
    } else if (inside(layout.cancel) || inside(layout.closeBox)) {
        press(run, DialogFocus::Cancel, SDL_SCANCODE_UNKNOWN);
    } else if (inside(layout.edit)) {
        run.focus = DialogFocus::Edit;
    }
    return true;
}

// One event while the panel is open.
void handleEvent(DialogRun& run, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            // The window's own keys (Ctrl+Q, F11, Alt+Return) keep working.
            if ((event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0 &&
                event.key.keysym.sym != SDLK_v) {
                // When filterEvent returns false the panel is cancelled and finished together,
                // with no wait for a key release. Ctrl+V is excluded above so that it reaches the
                // paste in onKeyDown.
                if (!filterEvent(event)) {
                    run.outcome = Outcome::Cancelled;
                    run.finished = true;
                }
                return;
            }
            if (event.key.keysym.sym == SDLK_F11) {
                filterEvent(event);
                return;
            }
            onKeyDown(run, event.key);
            return;
        case SDL_TEXTINPUT:
            // Text typed while a button has the focus is dropped.
            if (run.focus == DialogFocus::Edit) run.edit.insert(event.text.text);
            return;
        case SDL_MOUSEBUTTONDOWN:
            if (onMouseDown(run, event.button)) return;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            onPadButton(run, event.cbutton);
            return;
        case SDL_CONTROLLERBUTTONUP:
        case SDL_KEYUP:
        case SDL_TEXTEDITING:
            // Releases and unfinished input-method text are swallowed here, so they do not reach
            // filterEvent.
            return;
        default:
            break;
    }
    if (!filterEvent(event)) {
        run.outcome = Outcome::Cancelled;
        run.finished = true;
    }
}

// Events after the panel was closed by a key, until that key is released.
void handleEventWhileClosing(DialogRun& run, const SDL_Event& event) {
    // The test for an unknown closing key matters after a controller answer: without it, a key-up
    // with an unknown scancode would end the wait. The button needs no such test, since an event's
    // unsigned button number cannot equal the negative invalid value.
    if (event.type == SDL_KEYUP && run.closingKey != SDL_SCANCODE_UNKNOWN &&
        event.key.keysym.scancode == run.closingKey) {
        run.finished = true;
    } else if (event.type == SDL_CONTROLLERBUTTONUP && event.cbutton.button == run.closingButton) {
        run.finished = true;
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED &&
               run.closingButton != SDL_CONTROLLER_BUTTON_INVALID) {
        // Its button-up will never come.
        filterEvent(event);
        run.finished = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // The key-up goes to another window now.
        run.finished = true;
    } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
               event.type == SDL_TEXTINPUT || event.type == SDL_TEXTEDITING ||
               event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONDOWN ||
               event.type == SDL_CONTROLLERBUTTONUP) {
        // The answer is already decided, so further input is swallowed and can neither change it
        // nor reach filterEvent.
        return;
    } else if (!filterEvent(event)) {
        // This ends only the wait; outcome keeps the answer already chosen.
        run.finished = true;
    }
}

DialogView viewOf(const DialogRun& run, const TextInputConfig& config, char32_t mask) {
    DialogView view;
    view.title = config.header[0] != '\0' ? config.header : "Quorvex";
    view.guide = config.guide;
    view.shown = run.edit.displayText(mask);
    view.beforeCursor = run.edit.displayTextBeforeCursor(mask);
    view.selected = run.edit.allSelected();
    view.focus = run.focus;
    // The caret changes state every 530 ms: at tick 1000 the quotient is 1 and it is off, at 1060
    // it is 2 and it is on.
    view.caretOn = (SDL_GetTicks() / kCaretBlinkMs) % 2 == 0;
    view.mouseX = mouseX;
    view.mouseY = mouseY;
    return view;
}

// A 32-byte buffer gives a limit of 10, and a 2-byte buffer gives 0.
size_t limitFor(size_t answerSize) {
    return answerSize < 2 ? 1 : answerSize / 3;
}

}  // namespace

// Returns 0 for an accepted text and 1 for everything else, including a missing window or font; in
// those cases answer is left untouched.
int textInputShow(const TextInputConfig& config, char* answer, size_t answerSize) {
    if (answer == nullptr || answerSize == 0) return 1;
    SDL_Renderer* renderer = mainWindow != nullptr ? SDL_GetRenderer(mainWindow) : nullptr;
    if (renderer == nullptr || quitRequested) return 1;
    TextInputPanel panel;
    if (!openPanel(panel, renderer)) {
        // The error is logged before closePanel, whose own SDL calls could replace the message.
        logLine("text input: no font: %s", SDL_GetError());
        closePanel(panel);
        return 1;
    }
    const char32_t mask = config.password != 0 ? passwordMask(panel) : 0;

    DialogRun run{TextEditLine(limitFor(answerSize))};
    // strnlen stops at the array's size, so an initial text that fills it without a terminator is
    // not read past its end.
    run.edit.setText(std::string(config.initial, strnlen(config.initial, sizeof config.initial)));
    SDL_StartTextInput();
    for (int frame = 0; !run.finished; ++frame) {
        drawPanel(panel, viewOf(run, config, mask));
        if (textInputFrameHookForTest) textInputFrameHookForTest(frame, renderer);
        presentFrame(renderer);
        setStage("text input");
        SDL_Event event;
        // The timeout lets the loop redraw about every 16 ms without input, which keeps the caret
        // blinking. The inner loop then drains the queue, so a burst of events costs one redraw.
        // Once finished is set it stops, leaving later events queued for the caller's own loop.
        int got = SDL_WaitEventTimeout(&event, kFrameWaitMs);
        while (got == 1 && !run.finished) {
            if (run.outcome == Outcome::Open) {
                handleEvent(run, event);
            } else {
                handleEventWhileClosing(run, event);
            }
            got = SDL_PollEvent(&event);
        }
    }
    SDL_StopTextInput();
    closePanel(panel);
    if (run.outcome != Outcome::Accepted) return 1;

    const std::string text = run.edit.text();
    // The limit keeps every accepted text within the buffer; a tiny buffer gets an empty text.
    const size_t length = text.size() <= answerSize - 1 ? text.size() : 0;
    std::memcpy(answer, text.data(), length);
    answer[length] = '\0';
    return 0;
}

}  // namespace platform
