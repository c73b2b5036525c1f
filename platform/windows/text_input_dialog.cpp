/*
 * Asks for one line of text in a small window and hands it back as UTF-8, running its own message
 * loop until the user is done. The state lives on the stack of textInputShow, and the window
 * carries a pointer to it, through which the window procedure reports the answer. The owner window
 * is disabled for that time. The result is 0 for an accepted text and 1 for a cancel or a failure.
 */
#include "platform/text_input_dialog.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/windows/wide_path.h"

namespace platform {

namespace {

constexpr int kDialogWidth = 520;
constexpr int kDialogHeight = 210;
constexpr int kEditId = 100;

// `done` ends the loop, and `accepted` tells OK from the other ways out. The window points to this
// object, so it must outlive that pointer.
struct TextInputState {
    HWND edit = nullptr;
    std::wstring text;
    bool accepted = false;
    bool done = false;
};

bool classRegistered = false;

// A null text becomes an empty one, so the header, guide and initial text may be left out.
std::wstring utf8ToWide(const char* text) {
    return text ? wideText(text) : std::wstring();
}

LRESULT CALLBACK textInputWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<TextInputState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent while the window is being created or destroyed find no state and get the
    // default handling.
    if (!state) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_COMMAND:
            // Arrives from the OK button, and from Enter in the edit line by way of
            // IsDialogMessageW.
            if (LOWORD(wParam) == IDOK) {
                const int length = GetWindowTextLengthW(state->edit);
                // GetWindowTextW also writes a NUL: "abc" needs 4 places, and the resize below
                // brings the string back to 3.
                std::wstring text(static_cast<size_t>(length) + 1, L'\0');
                GetWindowTextW(state->edit, text.data(), length + 1);
                text.resize(static_cast<size_t>(length));
                state->text = text;
                state->accepted = true;
                state->done = true;
                return 0;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                state->done = true;
                return 0;
            }
            break;
        // The default handling would destroy the window here. Only the flag is set, so that
        // textInputShow takes everything down in its own order.
        case WM_CLOSE:
            state->done = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createChildControl(HWND dialog, HFONT font, const wchar_t* windowClass, const wchar_t* text,
                        DWORD style, int x, int y, int width, int height, int id) {
    const bool edit = std::wcscmp(windowClass, L"EDIT") == 0;
    HWND control = CreateWindowExW(edit ? WS_EX_CLIENTEDGE : 0, windowClass, text,
                                   style | WS_CHILD | WS_VISIBLE, x, y, width, height, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return control;
}

}  // namespace

// A modal Win32 dialog over the active window: a label, one edit line, OK and Cancel.
int textInputShow(const TextInputConfig& config, char* answer, size_t answerSize) {
    if (!answer || answerSize == 0) return 1;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!classRegistered) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = textInputWndProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = L"QuorvexAsk";
        RegisterClassW(&windowClass);
        classRegistered = true;
    }

    HWND owner = GetActiveWindow();
    RECT around;
    if (!owner || !GetWindowRect(owner, &around)) {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
    }
    // Centres the dialog on the owner or the work area: from 0 to 1920 the left edge is (1920 -
    // 520) / 2 = 700.
    const int x = (around.left + around.right - kDialogWidth) / 2;
    const int y = (around.top + around.bottom - kDialogHeight) / 2;
    std::wstring title = utf8ToWide(config.header);
    if (title.empty()) title = L"Quorvex";
    HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, L"QuorvexAsk", title.c_str(),
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, kDialogWidth,
                                  kDialogHeight, owner, nullptr, instance, nullptr);
    // Nothing has been disabled or allocated yet, so there is nothing to undo.
    if (!dialog) return 1;

    TextInputState state;
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    HFONT font = nullptr;
    bool ownFont = false;
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // A negative height asks for the size of the characters themselves, here 16 pixels, rather
        // than of the whole line cell.
        metrics.lfMessageFont.lfHeight = -16;
        font = CreateFontIndirectW(&metrics.lfMessageFont);
        // Only a font created here is deleted at the end; the stock font belongs to the system.
        ownFont = font != nullptr;
    }
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    createChildControl(dialog, font, L"STATIC", utf8ToWide(config.guide).c_str(), 0, 20, 16, 480,
                       24, -1);
    const DWORD editStyle = WS_TABSTOP | ES_AUTOHSCROLL | (config.password ? ES_PASSWORD : 0);
    state.edit = createChildControl(dialog, font, L"EDIT", utf8ToWide(config.initial).c_str(),
                                    editStyle, 20, 48, 474, 30, kEditId);
    createChildControl(dialog, font, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 280, 104, 100,
                       34, IDOK);
    createChildControl(dialog, font, L"BUTTON", L"Cancel", WS_TABSTOP, 390, 104, 100, 34, IDCANCEL);
    // Each UTF-16 character takes at most three UTF-8 bytes.
    const size_t limit = answerSize < 2 ? 1 : answerSize / 3;
    // An answer of 256 bytes allows 85 characters, at most 255 bytes, and the NUL fills the last
    // one.
    SendMessageW(state.edit, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);

    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    SetFocus(state.edit);
    // Selects the initial text, so that typing replaces it.
    SendMessageW(state.edit, EM_SETSEL, 0, -1);

    int frame = 0;
    MSG message;
    while (!state.done) {
        // Runs before GetMessageW can block, with a frame number counted from 0.
        if (textInputFrameHookForTest) textInputFrameHookForTest(frame++, nullptr);
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // 0 is the quit message and -1 an error; both leave `accepted` false.
        if (got == 0 || got == -1) break;
        // Caught ahead of IsDialogMessageW, so Escape cancels whichever control has the focus.
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
            state.done = true;
            break;
        }
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // A quit message ends the dialog without an answer; it is kept for the caller's own loop.
    if (message.message == WM_QUIT && !state.done)
        PostQuitMessage(static_cast<int>(message.wParam));

    // The owner is enabled before the dialog goes: Windows can't activate a disabled window and
    // would bring another one to the front.
    if (owner) EnableWindow(owner, TRUE);
    // Cleared first, so that the messages of DestroyWindow no longer reach the state.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
    DestroyWindow(dialog);
    // Comes after DestroyWindow, when no control uses the font any more.
    if (ownFont) DeleteObject(font);
    if (owner) SetForegroundWindow(owner);

    // Without an accepted text the caller's buffer is left untouched.
    if (!state.accepted) return 1;
    answer[0] = '\0';
    if (!state.text.empty()) {
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, state.text.data(), static_cast<int>(state.text.size()),
                                answer, static_cast<int>(answerSize - 1), nullptr, nullptr);
        // With an explicit length the conversion writes no NUL, so it is added in the byte held
        // back above: "é" takes 2 bytes and the NUL goes to answer[2].
        answer[length > 0 ? length : 0] = '\0';
    }
    return 0;
}

}  // namespace platform
