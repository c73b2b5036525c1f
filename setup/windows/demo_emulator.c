/* The demo's Game Boy Advance emulator on Windows: a window that names the game it was given
 * and stays until it is closed (Escape, Return or the close box), then exits with 0, so that
 * ./run.sh --windows shows a launch and the return to Quorvex without any download. Written in
 * C against user32, gdi32 and shell32 alone, so it runs from any folder without the C++
 * runtime's DLLs. */
#include <windows.h>

#include <shellapi.h>

static const wchar_t kClassName[] = L"QuorvexDemoEmulator";
static wchar_t gameText[1024] = L"(no game)";

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE || wParam == VK_RETURN) DestroyWindow(window);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT area;
            GetClientRect(window, &area);
            FillRect(dc, &area, (HBRUSH)GetStockObject(BLACK_BRUSH));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            area.top += 40;
            DrawTextW(dc, L"Quorvex demo emulator", -1, &area, DT_CENTER | DT_TOP | DT_SINGLELINE);
            area.top += 40;
            DrawTextW(dc, gameText, -1, &area,
                      DT_CENTER | DT_TOP | DT_SINGLELINE | DT_PATH_ELLIPSIS);
            area.top += 40;
            DrawTextW(dc, L"Press Escape or close this window to go back to Quorvex", -1, &area,
                      DT_CENTER | DT_TOP | DT_SINGLELINE);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
    (void)previous;
    (void)line;
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args && count > 1) lstrcpynW(gameText, args[count - 1], 1024);
    if (args) LocalFree(args);

    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassW(&windowClass)) return 1;
    HWND window = CreateWindowW(kClassName, L"Quorvex demo emulator", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 720, 240, NULL, NULL, instance, NULL);
    if (!window) return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
