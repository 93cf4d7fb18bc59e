#include "win32/main_window.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/trace.h"
#include "game/cascade.h"
#include "game/form.h"
#include "highscore/format.h"
#include "win32/resource.h"
#include "win32/text.h"
#include "win32/win32_platform.h"
#include "win32/window_slot.h"
#include "win32/winmm.h"

namespace quellon::win32 {
namespace {

constexpr wchar_t kClassName[] = L"QuellonForm1";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // fixed size, no minimise or maximise box
constexpr DWORD kExStyle = 0;
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// Posted when the driver hands out a box (showBox).
constexpr UINT kShowBox = WM_APP + 1;
// Sent by the console's handler, on its own thread, when the console closes
// or the user logs off: the window ends the session on its own thread.
constexpr UINT kSessionEnds = WM_APP + 2;

HWND consoleOwner = nullptr;

BOOL WINAPI consoleEnds(DWORD event) {
    if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) return FALSE;
    // Waits until the window has saved: the process ends when this returns.
    if (consoleOwner != nullptr) SendMessageW(consoleOwner, kSessionEnds, 0, 0);
    return TRUE;
}

// A menu entry's id is the number of its command after this one.
constexpr UINT kFirstMenuId = 1001;

constexpr UINT menuId(MenuCommand c) { return kFirstMenuId + static_cast<UINT>(c); }

std::optional<MenuCommand> commandFor(UINT id) {
    const std::optional<MenuCommand> c = form::menuCommand(static_cast<int>(id) - static_cast<int>(kFirstMenuId));
    // The close box comes as WM_CLOSE, never as a menu entry.
    if (c == MenuCommand::Close) return std::nullopt;
    return c;
}

WORD virtualKey(form::Shortcut key) {
    switch (key) {
        case form::Shortcut::F2: return VK_F2;
        case form::Shortcut::F3: return VK_F3;
        case form::Shortcut::None: break;
    }
    return 0;
}

// The menus' shortcuts, for the accelerator table.
void addShortcuts(std::span<const form::MenuItem> items, std::vector<ACCEL>& keys) {
    for (const form::MenuItem& entry : items) {
        if (entry.kind == form::MenuItem::Kind::Submenu) addShortcuts(entry.items, keys);
        if (entry.kind == form::MenuItem::Kind::Command && entry.shortcut != form::Shortcut::None) {
            keys.push_back({FVIRTKEY, virtualKey(entry.shortcut), static_cast<WORD>(menuId(entry.command))});
        }
    }
}

HMENU makeMenu(HMENU menu, std::span<const form::MenuItem> items) {
    for (const form::MenuItem& entry : items) {
        std::wstring caption = wide(entry.caption);
        switch (entry.kind) {
            case form::MenuItem::Kind::Separator: AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); break;
            case form::MenuItem::Kind::Submenu:
                AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(makeMenu(CreatePopupMenu(), entry.items)),
                            caption.c_str());
                break;
            case form::MenuItem::Kind::Command:
                if (entry.shortcut != form::Shortcut::None) caption += L"\t" + wide(form::shortcutName(entry.shortcut));
                AppendMenuW(menu, MF_STRING, menuId(entry.command), caption.c_str());
                break;
        }
    }
    return menu;
}

COLORREF colourRef(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

COLORREF colourOf(Colour colour) {
    switch (colour) {
        case Colour::Red: return colourRef(form::kRed);
        case Colour::LightGrey: return colourRef(form::kLightGrey);
        case Colour::Face: break;
    }
    return GetSysColor(COLOR_BTNFACE);
}

int CALLBACK fontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool fontInstalled(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, fontFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, const std::wstring& folder)
    : instance_(instance), folder_(folder), driver_(*this, gameDatBeside(folder)) {
    // A high-resolution timer where Windows has one (10, 1803 on); else the
    // classic one, with the system's timer resolution raised to 1 ms; else
    // none, and the message loop's own wait keeps the time (run).
    waitable_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (waitable_ == nullptr) {
        waitable_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        raiseTimerResolution();
    }

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUELLON), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUELLON), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc)) return;

    std::vector<ACCEL> keys;
    addShortcuts(form::kMenuBar, keys);
    accelerators_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));

    CreateWindowExW(kExStyle, kClassName, wide(form::kTitle).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (hwnd_ == nullptr) return;
    buildMenus();
    dpi_ = GetDpiForWindow(hwnd_);
    chooseFaces();
    makeFonts();
    placeOnScreen();
    driver_.start();
}

MainWindow::~MainWindow() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
    if (waitable_ != nullptr) CloseHandle(waitable_);
    for (HFONT font : {labelFont_, nameFont_, scoreFont_}) {
        if (font != nullptr) DeleteObject(font);
    }
    if (embeddedFont_ != nullptr) RemoveFontMemResourceEx(embeddedFont_);
}

int MainWindow::px(int twips) const { return MulDiv(twips, static_cast<int>(dpi_), form::kTwipsPerInch); }

void MainWindow::buildMenus() { SetMenu(hwnd_, makeMenu(CreateMenu(), form::kMenuBar)); }

// The design position, scaled for the monitor (a further copy's a step
// down), moved as little as needed to keep the whole window on that
// monitor's work area.
void MainWindow::placeOnScreen() {
    RECT frame{0, 0, px(form::kClientWidth), px(form::kClientHeight)};
    AdjustWindowRectExForDpi(&frame, kStyle, TRUE, kExStyle, dpi_);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT at{px(form::kWindowLeft), px(form::kWindowTop), px(form::kWindowLeft) + width, px(form::kWindowTop) + height};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&at, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // A further copy opens a step down from the one before, not on top of it.
        const ScreenPoint copy = cascaded({at.left, at.top}, width, height,
                                          {work.left, work.top, work.right - work.left, work.bottom - work.top},
                                          px(kCascadeStepTwips), takeWindowSlot());
        at.left = std::max(work.left, std::min<LONG>(copy.x, work.right - width));
        at.top = std::max(work.top, std::min<LONG>(copy.y, work.bottom - height));
    }
    SetWindowPos(hwnd_, nullptr, at.left, at.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The Song face: SimSun where Windows has it, else the subset that the
// program carries, which stays private to this process. The subset holds
// only the window's own texts, so a name is then shown in the face that
// Windows picks for Chinese text.
void MainWindow::chooseFaces() {
    songFace_ = nameFace_ = L"SimSun";
    if (fontInstalled(L"SimSun")) return;
    nameFace_.clear();
#ifdef QUELLON_EMBEDDED_FACE
    if (const HRSRC found = FindResourceW(instance_, MAKEINTRESOURCEW(IDR_SONG_FONT), MAKEINTRESOURCEW(10))) {
        const HGLOBAL data = LoadResource(instance_, found);
        DWORD fonts = 0;
        embeddedFont_ = AddFontMemResourceEx(LockResource(data), SizeofResource(instance_, found), nullptr, &fonts);
        if (embeddedFont_ != nullptr) songFace_ = QUELLON_EMBEDDED_FACE;
    }
#endif
}

void MainWindow::makeFonts() {
    const auto make = [this](int hundredthsOfPoint, const std::wstring& face) {
        return CreateFontW(-MulDiv(hundredthsOfPoint, static_cast<int>(dpi_), 7200), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                           FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    };
    for (HFONT font : {labelFont_, nameFont_, scoreFont_}) {
        if (font != nullptr) DeleteObject(font);
    }
    labelFont_ = make(form::kLabelPoints, songFace_);
    nameFont_ = make(form::kLabelPoints, nameFace_);
    scoreFont_ = make(form::kScorePoints, songFace_);
    if (trace::enabled()) {
        // The face that Windows actually gives for the labels.
        const HDC screen = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(screen, labelFont_);
        wchar_t given[LF_FACESIZE] = {};
        GetTextFaceW(screen, LF_FACESIZE, given);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        trace::event("face " + narrow(given));
    }
}

// For the tests: the menus and the icon as Windows holds them.
void MainWindow::traceLook() const {
    const auto items = [](const auto& self, HMENU menu, const std::string& path) -> void {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t caption[64] = {};
            MENUITEMINFOW item{};
            item.cbSize = sizeof item;
            item.fMask = MIIM_STRING | MIIM_FTYPE | MIIM_SUBMENU;
            item.dwTypeData = caption;
            item.cch = 63;
            GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item);
            const std::string name = (item.fType & MFT_SEPARATOR) ? "-" : narrow(caption);
            trace::event("item " + path + name);
            if (item.hSubMenu != nullptr) self(self, item.hSubMenu, path + name + " > ");
        }
    };
    items(items, GetMenu(hwnd_), "");
    ICONINFO icon{};
    if (GetIconInfo(reinterpret_cast<HICON>(GetClassLongPtrW(hwnd_, GCLP_HICON)), &icon)) {
        BITMAP picture{};
        GetObjectW(icon.hbmColor, sizeof picture, &picture);
        trace::event("icon " + std::to_string(picture.bmWidth) + " " + std::to_string(picture.bmHeight));
        DeleteObject(icon.hbmColor);
        DeleteObject(icon.hbmMask);
    }
}

int MainWindow::run(int show) {
    if (trace::enabled()) traceLook();
    consoleOwner = hwnd_;
    SetConsoleCtrlHandler(consoleEnds, TRUE);
    ShowWindow(hwnd_, show);
    UpdateWindow(hwnd_);
    MSG msg;
    for (;;) {
        // Nothing runs while no timer is due and no message waits.
        if (waitable_ != nullptr) {
            if (MsgWaitForMultipleObjectsEx(1, &waitable_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
                WAIT_OBJECT_0) {
                driver_.wake();
            }
        } else {
            // Without a timer of its own the wait's timeout keeps the time;
            // a wake-up due after messages is taken before more of them.
            MsgWaitForMultipleObjectsEx(0, nullptr, untilDue(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (due_ && std::chrono::steady_clock::now() >= *due_) driver_.wake();
        }
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
            if (hwnd_ != nullptr && TranslateAcceleratorW(hwnd_, accelerators_, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// WM_CHAR brings UTF-16 units; a character outside the BMP comes as two.
void MainWindow::typed(wchar_t unit) {
    char32_t c = unit;
    if (IS_HIGH_SURROGATE(unit)) {
        pendingHigh_ = unit;
        return;
    }
    if (IS_LOW_SURROGATE(unit)) {
        if (pendingHigh_ == 0) return;
        c = 0x10000 + ((static_cast<char32_t>(pendingHigh_) - 0xD800) << 10) + (static_cast<char32_t>(unit) - 0xDC00);
    }
    pendingHigh_ = 0;
    driver_.key(c);
}

// A box shows from the window's own message, never inside a call of the
// driver; an event that comes while it is open is dropped by the engine.
void MainWindow::showBox(const Box& box) {
    box_ = box;
    PostMessageW(hwnd_, kShowBox, 0, 0);
}

void MainWindow::answerBox() {
    if (!box_) return;
    const Box box = *std::exchange(box_, std::nullopt);
    UpdateWindow(hwnd_);  // the piece stands still under the box; the screen shows where it is
    if (box.kind == Asked::MessageBox) {
        driver_.answer(box.id, showMessageBox(hwnd_, box.message));
    } else {
        driver_.answerText(box.id, askName(hwnd_, box.prompt));
    }
}

void MainWindow::sessionEnds() {
    std::optional<std::string> typed = nameTypedSoFar();
    closeNameBox();
    box_.reset();
    // The save is written before this returns: the system may end the process then.
    driver_.sessionEnds(std::move(typed));
}

void MainWindow::draw(const GameState&) {
    if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

void MainWindow::endProgram(std::string_view notice) {
    if (hwnd_ == nullptr) return;
    // A record still unwritten is told of once, before the window goes.
    if (!notice.empty()) MessageBoxW(hwnd_, wide(notice).c_str(), wide(form::kTitle).c_str(), MB_OK | MB_ICONWARNING);
    DestroyWindow(hwnd_);
}

void MainWindow::playSound(std::string_view fileName) { win32::playSound(folder_, fileName); }

void MainWindow::arm(std::optional<std::int64_t> wait) {
    if (waitable_ == nullptr) {
        due_.reset();
        if (wait) due_ = std::chrono::steady_clock::now() + std::chrono::microseconds(*wait);
        return;
    }
    if (!wait) {
        CancelWaitableTimer(waitable_);
        return;
    }
    LARGE_INTEGER relative;
    relative.QuadPart = -std::max<std::int64_t>(*wait * 10, 1);  // in 100 ns, negative: from now
    SetWaitableTimer(waitable_, &relative, 0, nullptr, nullptr, FALSE);
}

// Whole milliseconds until the wake-up, rounded up: a wait never ends before it.
DWORD MainWindow::untilDue() const {
    if (!due_) return INFINITE;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due_ - std::chrono::steady_clock::now()).count();
    return static_cast<DWORD>(std::clamp<std::int64_t>(left, 0, INFINITE - 1));
}

void MainWindow::paint(HDC dc) const {
    const GameState& s = driver_.state();
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const int line = std::max(1, MulDiv(1, static_cast<int>(dpi_), 96));
    const auto box = [&](const form::Twips& t) {
        return RECT{px(t.left), px(t.top), px(t.left + t.width), px(t.top + t.height)};
    };
    const auto fill = [&](const RECT& r, COLORREF colour) {
        SetDCBrushColor(dc, colour);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    };

    RECT client;
    GetClientRect(hwnd_, &client);
    fill(client, GetSysColor(COLOR_BTNFACE));

    // A cell with a one-pixel border; a neighbour's border covers the shared line.
    const auto cell = [&](const form::Twips& t, Colour colour) {
        const RECT outer = box(t);
        FillRect(dc, &outer, black);
        const RECT inner{outer.left + line, outer.top + line, outer.right - line, outer.bottom - line};
        fill(inner, colourOf(colour));
    };
    for (int i = 0; i < kColumns * kVisibleRows; ++i) cell(form::boardCell(i), s.board.colour(i));
    for (int i = 0; i < kPreviewCells; ++i) cell(form::previewCell(i), s.preview[static_cast<std::size_t>(i)]);

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const HGDIOBJ oldFont = SelectObject(dc, labelFont_);
    constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;  // a name is never markup
    // A frame in the group box look: an etched line, its caption breaking it.
    const auto frame = [&](const form::Frame& f, std::string_view text, HFONT textFont) {
        RECT outer = box(f.where);
        const std::wstring caption = wide(f.caption);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        RECT edge = outer;
        edge.top += metrics.tmHeight / 2;
        DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
        SIZE extent{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        const int left = outer.left + px(form::kFrameCaptionLeft);
        const RECT label{left - 2, outer.top, left + extent.cx + 2, outer.top + metrics.tmHeight};
        fill(label, GetSysColor(COLOR_BTNFACE));
        TextOutW(dc, left, outer.top, caption.c_str(), static_cast<int>(caption.size()));
        const std::wstring shown = wide(text);
        SelectObject(dc, textFont);
        RECT inside{outer.left + px(form::kInFrame.left), outer.top + px(form::kInFrame.top),
                    outer.left + px(form::kInFrame.left + form::kInFrame.width),
                    outer.top + px(form::kInFrame.top + form::kInFrame.height)};
        DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &inside, kCentred);
        SelectObject(dc, labelFont_);
    };
    frame(form::kBestFrame, s.best, labelFont_);
    frame(form::kHolderFrame, highscore::shownName(s.holder), nameFont_);

    RECT score = box(form::kScore);
    FrameRect(dc, &score, black);
    SelectObject(dc, scoreFont_);
    const std::wstring shown = wide(s.score);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &score, kCentred);
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK MainWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        PostQuitMessage(0);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (const auto c = commandFor(LOWORD(wParam)); c && HIWORD(wParam) <= 1) {
                driver_.command(*c);
                return 0;
            }
            break;
        case WM_CHAR: typed(static_cast<wchar_t>(wParam)); return 0;
        // The close box ends the program, unless a box of the game is asked.
        case WM_CLOSE: driver_.command(MenuCommand::Close); return 0;
        case kShowBox: answerBox(); return 0;
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            if (wParam) sessionEnds();
            return 0;
        case kSessionEnds: sessionEnds(); return 0;
        case WM_ERASEBKGND: return 1;  // the paint covers everything
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd_, &ps);
            RECT client;
            GetClientRect(hwnd_, &client);
            // Drawn off screen first, so that nothing flickers.
            const HDC memory = CreateCompatibleDC(dc);
            const HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
            const HGDIOBJ old = SelectObject(memory, bitmap);
            paint(memory);
            BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
            EndPaint(hwnd_, &ps);
            if (!painted_) {
                painted_ = true;
                trace::event("painted");
            }
            return 0;
        }
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wParam);
            makeFonts();
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            InvalidateRect(hwnd_, nullptr, FALSE);
            return 0;
        }
        case WM_GETMINMAXINFO: {
            // The client area keeps its design size even on a screen too
            // small for the whole window.
            if (hwnd_ == nullptr) break;
            RECT frame{0, 0, px(form::kClientWidth), px(form::kClientHeight)};
            AdjustWindowRectExForDpi(&frame, kStyle, TRUE, kExStyle, dpi_);
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMaxTrackSize.x = std::max<LONG>(limits->ptMaxTrackSize.x, frame.right - frame.left);
            limits->ptMaxTrackSize.y = std::max<LONG>(limits->ptMaxTrackSize.y, frame.bottom - frame.top);
            return 0;
        }
        case WM_SETTINGCHANGE:
        case WM_SYSCOLORCHANGE: InvalidateRect(hwnd_, nullptr, FALSE); break;
        default: break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace quellon::win32
