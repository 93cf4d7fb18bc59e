// Linked into a copy of quellon.exe for window_wine.no_timer: Windows gives
// it no waitable timer, as when the system has no resources left for one.
#include <windows.h>

namespace {

HANDLE WINAPI noTimer(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
}

}  // namespace

// The program calls kernel32's function through this entry of its import
// table, which the linker takes from here rather than from kernel32's.
extern "C" {
decltype(&noTimer) __imp_CreateWaitableTimerExW = noTimer;
}
