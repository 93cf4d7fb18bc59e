// quellon.exe: the game in its Win32 window.
#include "win32/system.h"

#include <filesystem>
#include <string>

#include "win32/main_window.h"

namespace {

// The folder of the program's own file, whatever the current folder is.
std::filesystem::path programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    quellon::win32::MainWindow window(instance, programFolder());
    if (!window.created()) return 1;
    return window.run(show);
}
