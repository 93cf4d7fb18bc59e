#include "win32/win32_platform.h"

#include <string>

#include "driver/trace.h"
#include "win32/resource.h"
#include "win32/text.h"
#include "win32/winmm.h"

namespace quellon::win32 {
namespace {

struct NameDialog {
    std::wstring prompt;
    std::optional<std::wstring> typed;
};

HWND openNameDialog = nullptr;

std::wstring editText(HWND dialog) {
    const HWND edit = GetDlgItem(dialog, IDC_NAME);
    // The extra unit is for the terminating null: "Ann" gets 4 units, GetWindowTextW returns 3 and
    // the resize drops the null.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

INT_PTR CALLBACK nameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<NameDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            state = reinterpret_cast<NameDialog*>(lParam);
            openNameDialog = dialog;
            SetDlgItemTextW(dialog, IDC_PROMPT, state->prompt.c_str());
            return TRUE;  // the edit line has the focus
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                state->typed = editText(dialog);
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
        case WM_CLOSE:
            // Closed by anything but its own Cancel (or Escape), which would
            // come as IDCANCEL: the name typed so far, as the session's end takes it.
            state->typed = editText(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

void playSound(const std::wstring& folder, std::string_view fileName) {
    const std::wstring file = folder + (folder.ends_with(L'\\') ? L"" : L"\\") + wide(fileName);
    // "sound" once PlaySoundW has the file, which may still find it missing or
    // no device to play it on; "silent" when there is no winmm.dll to ask.
    const bool handedToWinmm = playSoundFile(file.c_str());
    if (trace::enabled()) trace::event((handedToWinmm ? "sound " : "silent ") + std::string(fileName));
}

Answer showMessageBox(HWND owner, const MessageBox& box) {
    UINT style = box.buttons == Buttons::YesNo ? MB_YESNO : MB_OK;
    if (box.icon == Icon::Information) style |= MB_ICONINFORMATION;
    const int answer = ::MessageBoxW(owner, wide(box.text).c_str(), wide(box.title).c_str(), style | MB_APPLMODAL);
    if (box.buttons == Buttons::Ok) return Answer::Ok;
    // A Yes/No box that fails to open returns 0 and so counts as No.
    return answer == IDYES ? Answer::Yes : Answer::No;
}

std::optional<std::string> askName(HWND owner, std::string_view prompt) {
    NameDialog state{wide(prompt), std::nullopt};
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NAME), owner, nameDialogProc,
                    reinterpret_cast<LPARAM>(&state));
    // The window is gone by now, so its handle must not be used again.
    openNameDialog = nullptr;
    if (!state.typed) return std::nullopt;
    return narrow(*state.typed);
}

std::optional<std::string> nameTypedSoFar() {
    if (openNameDialog == nullptr) return std::nullopt;
    return narrow(editText(openNameDialog));
}

void closeNameBox() {
    // Leaves typed unset, so the waiting askName returns nullopt, as after Cancel.
    if (openNameDialog != nullptr) EndDialog(openNameDialog, IDCANCEL);
}

}  // namespace quellon::win32
