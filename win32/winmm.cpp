#include "win32/winmm.h"

// <windows.h> before the multimedia header, which needs its types.
#include "win32/system.h"

#include <mmsystem.h>

namespace quellon::win32 {
namespace {

HMODULE winmm() {
    static const HMODULE module = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module;
}

// A function of winmm.dll by name, or nothing.
template <typename Function>
Function* winmmFunction(const char* name) {
    if (winmm() == nullptr) return nullptr;
    // Through the type that matches every function, as GetProcAddress's must.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(winmm(), name)));
}

}  // namespace

void loadDllsFromSystemFolderOnly() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

bool playSoundFile(const wchar_t* file) {
    static auto* const play = winmmFunction<BOOL WINAPI(LPCWSTR, HMODULE, DWORD)>("PlaySoundW");
    if (play == nullptr) return false;
    play(file, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    return true;
}

void raiseTimerResolution() {
    static auto* const raise = winmmFunction<MMRESULT WINAPI(UINT)>("timeBeginPeriod");
    if (raise != nullptr) raise(1);
}

}  // namespace quellon::win32
