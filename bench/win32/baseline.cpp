// quellon-win32-baseline.exe: the least that a Win32 window like the game's
// costs, the floor that bench/windows measures quellon.exe against: the same
// fixed frame, the same menus, the empty board and preview painted the same
// way with GDI, and an ordinary message loop.
#include <windows.h>

#include <initializer_list>

namespace {

// The pitch is one pixel less than the cell, so neighbours share a border: cell 0 covers pixels 0
// to 16 and cell 1 starts at 16.
constexpr int kPitch = 16;
constexpr int kCell = 17;

// Fills the whole client area first, because WM_ERASEBKGND leaves the old pixels in place.
// BeginPaint also validates the update region; without it WM_PAINT would keep coming.
void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // A black square with a face-coloured one inset by a pixel leaves a one-pixel outline around
    // 15 by 15.
    const auto cell = [dc](int left, int top) {
        const RECT outer{left, top, left + kCell, top + kCell};
        FillRect(dc, &outer, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const RECT inner{left + 1, top + 1, left + kCell - 1, top + kCell - 1};
        FillRect(dc, &inner, GetSysColorBrush(COLOR_BTNFACE));
    };
    // 11 columns by 20 rows: i = 25 gives column 3, row 2, at (48, 32).
    for (int i = 0; i < 220; ++i) cell(kPitch * (i % 11), kPitch * (i / 11));
    for (int i = 0; i < 12; ++i) cell(192 + kPitch * (i % 4), kPitch * (i / 4));
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: paint(hwnd); return 0;
        // Nonzero tells Windows that the background is done, which avoids a second fill and
        // flicker.
        case WM_ERASEBKGND: return 1;
        case WM_COMMAND:
            // Quit arrives here from the menu and from F3 alike; other ids do nothing.
            if (LOWORD(wParam) == 2) DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Each popup belongs to the menu it is appended to, and the bar to the window, which destroys them
// all with itself.
HMENU menus() {
    const HMENU speed = CreatePopupMenu();
    for (const wchar_t* level : {L"level1", L"level2", L"level3", L"level4"}) AppendMenuW(speed, MF_STRING, 10, level);
    const HMENU game = CreatePopupMenu();
    AppendMenuW(game, MF_STRING, 1, L"New\tF2");
    AppendMenuW(game, MF_POPUP, reinterpret_cast<UINT_PTR>(speed), L"Speed");
    AppendMenuW(game, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(game, MF_STRING, 2, L"Quit\tF3");
    const HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, 3, L"About");
    AppendMenuW(help, MF_STRING, 4, L"Key");
    const HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(game), L"Game");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"Help");
    return bar;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"QuellonBaseline";
    RegisterClassExW(&wc);
    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, 268, 320};
    // Grows the 268 by 320 client area by caption, borders and menu bar (TRUE). Left and top go
    // negative, hence the subtractions below.
    AdjustWindowRectEx(&frame, style, TRUE, 0);
    const HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Quellon", style, 239, 118, frame.right - frame.left,
                                      frame.bottom - frame.top, nullptr, menus(), instance, nullptr);
    const ACCEL keys[] = {{FVIRTKEY, VK_F3, 2}};
    const HACCEL accelerators = CreateAcceleratorTableW(const_cast<ACCEL*>(keys), 1);
    ShowWindow(hwnd, show);
    MSG msg;
    // WM_QUIT gives 0 and an error -1; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // A translated key has already been sent as WM_COMMAND, so it must not be dispatched too.
        if (TranslateAcceleratorW(hwnd, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
