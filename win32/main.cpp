// quellon.exe: the game in its Win32 window.
#include "win32/system.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/program_options.h"
#include "version_info.h"
#include "win32/main_window.h"
#include "win32/winmm.h"

namespace {

// The folder of the program's own file, whatever the current folder is;
// without its last separator, unless it is a drive's root.
std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            std::size_t cut = path.find_last_of(L"\\/");
            if (cut == std::wstring::npos) return {};
            if (cut == 2 && path[1] == L':') ++cut;  // a drive's root keeps its separator
            path.resize(cut);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool redirected(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A windowed program has no console, so its lines (a failed save's, the
// answer to --version) would go nowhere: started from a console, they go to
// that one. Output that was redirected stays where it was sent.
void reachTheConsole() {
    const bool out = redirected(STD_OUTPUT_HANDLE);
    const bool err = redirected(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err && std::freopen("CONOUT$", "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    quellon::win32::loadDllsFromSystemFolderOnly();
    reachTheConsole();
    if (const auto status = quellon::answerProgramOption(__argc, __argv, QUELLON_VERSION_TEXT)) return *status;
    quellon::win32::MainWindow window(instance, programFolder());
    if (!window.created()) return 1;
    return window.run(show);
}
