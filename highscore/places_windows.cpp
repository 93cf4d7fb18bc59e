#include "highscore/places.h"

#include <windows.h>

// The known folders' ids defined here, rather than linking libuuid's table
// of every id Windows has.
#include <initguid.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace quellon::gamefile {
namespace fs = std::filesystem;

// The roaming application data folder, as %APPDATA% names it.
fs::path userFolder() {
    PWSTR known = nullptr;
    fs::path folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) folder = known;
    CoTaskMemFree(known);
    if (folder.empty()) {
        if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData != nullptr && *appData != L'\0') folder = appData;
    }
    if (folder.empty() || !folder.is_absolute()) return {};
    return folder / L"Quellon";
}

// The folder's rights are asked the only way that Windows answers for
// certain, by creating a file there; it goes again as it is closed.
bool refusesWrites(const fs::path& folder) {
    const std::wstring probe = (folder / (L".quellon-probe-" + std::to_wstring(GetCurrentProcessId()))).native();
    const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

}  // namespace quellon::gamefile
