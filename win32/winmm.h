// The multimedia calls of winmm.dll, which is not one of Windows' known DLLs:
// imported by name, the loader would take a winmm.dll lying beside the
// program (in a download folder, say) in its place. It is loaded at the first
// call, from the system folder only; without it, nothing plays.
#pragma once

namespace quellon::win32 {

// Every later load of a DLL by name, by this program or by Windows' own DLLs
// on its behalf, searches the system folder only. Called first thing.
void loadDllsFromSystemFolderOnly();

// PlaySoundW(file, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT); false
// when winmm.dll could not be loaded.
bool playSoundFile(const wchar_t* file);
// timeBeginPeriod(1): the system's timer resolution raised to 1 ms.
void raiseTimerResolution();

}  // namespace quellon::win32
