// quellon-window-facts.exe: what Windows itself says about the game's window, for
// the window tests under Wine. Prints, one per line:
//   window CAPTION
//   style fixed|resizable minimize=0|1 maximize=0|1 sysmenu=0|1
//   client W H
//   box TITLE TEXT             (each open message box or dialog it owns)
//   box-text LEFT TOP RIGHT BOTTOM  (where that text lies on the screen)
//   box-edit TEXT              (what its edit line holds, where it has one)
// Texts are UTF-8 with CR and LF as \r and \n. Exit 1 when no window.
// With --end-session, it only sends the window a logout's end of session;
// with --close-box, it only closes the boxes that the window owns, as a
// close box or another program would (WM_CLOSE).
// With --post, it first posts the window a close, a "1" (the fast drop) and
// a "-" (the restart), as a program or a stray key might while a box is open.
// (Wine keeps menus and window classes inside their process, so the window's
// trace lists those.)
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c == L'\r') {
            out += "\\r";
        } else if (c == L'\n') {
            out += "\\n";
        } else {
            char buf[8];
            const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, buf, sizeof buf, nullptr, nullptr);
            out.append(buf, static_cast<std::size_t>(n > 0 ? n : 0));
        }
    }
    return out;
}

std::wstring textOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

HWND owner;

BOOL CALLBACK ownedBox(HWND window, LPARAM) {
    if (GetWindow(window, GW_OWNER) != owner || !IsWindowVisible(window)) return TRUE;
    std::wstring text;
    RECT area{};
    // A message box's text is its static control 0xFFFF; a dialog's, its first static.
    if (const HWND item = GetDlgItem(window, 0xFFFF)) {
        text = textOf(item);
        GetWindowRect(item, &area);
    }
    std::printf("box %s %s\n", utf8(textOf(window)).c_str(), utf8(text).c_str());
    if (!text.empty()) std::printf("box-text %ld %ld %ld %ld\n", area.left, area.top, area.right, area.bottom);
    // Another process's control gives its text only to WM_GETTEXT.
    if (const HWND edit = FindWindowExW(window, nullptr, L"Edit", nullptr)) {
        std::wstring typed(static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
        typed.resize(static_cast<std::size_t>(
            SendMessageW(edit, WM_GETTEXT, typed.size(), reinterpret_cast<LPARAM>(typed.data()))));
        std::printf("box-edit %s\n", utf8(typed).c_str());
    }
    return TRUE;
}

BOOL CALLBACK closeOwned(HWND window, LPARAM) {
    if (GetWindow(window, GW_OWNER) == owner && IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    owner = FindWindowW(L"QuellonForm1", nullptr);
    if (owner == nullptr) {
        std::puts("no window");
        return 1;
    }
    if (argc > 1 && std::string(argv[1]) == "--end-session") {
        // What Windows sends every top-level window at logout, and waits for.
        SendMessageW(owner, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        SendMessageW(owner, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        std::puts("session ended");
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--close-box") {
        EnumWindows(closeOwned, 0);
        std::puts("boxes closed");
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--post") {
        PostMessageW(owner, WM_CLOSE, 0, 0);
        PostMessageW(owner, WM_CHAR, L'1', 0);
        PostMessageW(owner, WM_CHAR, L'-', 0);
    }
    std::printf("window %s\n", utf8(textOf(owner)).c_str());
    const LONG_PTR style = GetWindowLongPtrW(owner, GWL_STYLE);
    std::printf("style %s minimize=%d maximize=%d sysmenu=%d\n", (style & WS_THICKFRAME) ? "resizable" : "fixed",
                (style & WS_MINIMIZEBOX) ? 1 : 0, (style & WS_MAXIMIZEBOX) ? 1 : 0, (style & WS_SYSMENU) ? 1 : 0);
    RECT client;
    GetClientRect(owner, &client);
    std::printf("client %ld %ld\n", client.right, client.bottom);
    EnumWindows(ownedBox, 0);
    return 0;
}
