/*
 * Chooses between the game.dat beside the program and the one in the player's roaming data folder,
 * working on UTF-16 strings throughout. GameDat's load() and save() ask places() at each call, and
 * it learns by creating a probe file whether the program's folder takes writes. The chosen paths
 * then go to the UTF-16 store, after save() has made the player's folder if that is where the
 * record goes.
 */
#include "highscore/places.h"
#include "highscore/store_windows.h"

#include <windows.h>

// The known folders' ids defined here, rather than linking libuuid's table
// of every id Windows has.
#include <initguid.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace quellon::gamefile {
namespace {

constexpr wchar_t kFileName[] = L"game.dat";

std::wstring inFolder(const std::wstring& folder, const wchar_t* name) {
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder + name;
    return folder + L'\\' + name;
}

// C:game and \game both fail here, since they depend on the current folder or drive.
bool absolute(const std::wstring& path) {
    // C:\..., or \\server\share\...
    return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && path[1] == path[0]);
}

}  // namespace

// The roaming application data folder, as %APPDATA% names it.
std::wstring windows::userFolder() {
    PWSTR known = nullptr;
    std::wstring folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) folder = known;
    // Freed whether or not the call succeeded; null is fine, and `folder` already has its own
    // copy.
    CoTaskMemFree(known);
    if (folder.empty()) {
        if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData != nullptr) folder = appData;
    }
    // An empty result makes places() keep everything beside the program.
    if (!absolute(folder)) return {};
    return inFolder(folder, L"Quellon");
}

// The folder's rights are asked the only way that Windows answers for
// certain, by creating a file there; it goes again as it is closed.
bool windows::refusesWrites(const std::wstring& folder) {
    // The process id keeps two running copies from probing with the same name.
    const std::wstring probe = inFolder(folder, (L".quellon-probe-" + std::to_wstring(GetCurrentProcessId())).c_str());
    const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    const DWORD error = GetLastError();
    // Other errors, such as a missing folder, return false, so the save is tried there and reports
    // the fault itself.
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

windows::Places windows::places(const std::wstring& programFolder, const std::wstring& userFolder) {
    const std::wstring beside = inFolder(programFolder, kFileName);
    if (userFolder.empty() || !refusesWrites(programFolder)) return {beside, beside};
    // Attributes that cannot be read for a reason other than a missing file or folder also count
    // as kept.
    const std::wstring own = inFolder(userFolder, kFileName);
    // Anything already there is the player's file.
    const bool kept = GetFileAttributesW(own.c_str()) != INVALID_FILE_ATTRIBUTES ||
                      (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND);
    return {kept ? own : beside, own, true};
}

highscore::SaveResult windows::save(const Places& places, const HighScore& record) {
    if (places.perUser) {
        // Cuts at the last separator: C:\Data\Quellon\game.dat gives C:\Data\Quellon.
        const std::wstring folder = places.save.substr(0, places.save.find_last_of(L"\\/"));
        // Makes missing parent folders too and returns its error code directly. After the first
        // save the folder is normally there already, which is no failure.
        const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
            highscore::SaveResult failed;
            failed.line = highscore::format(record);
            // The Windows code is turned into a portable condition where one matches, so
            // ERROR_ACCESS_DENIED reads as permission denied.
            const std::error_code code(made, std::system_category());
            failed.error = highscore::oneLine("cannot create " + highscore::windows::shown(folder) + ": " +
                                              code.default_error_condition().message());
            return failed;
        }
    }
    return highscore::windows::write(places.save, record);
}

HighScore windows::GameDat::load(std::string* why) const {
    std::string problem;
    HighScore record = highscore::windows::read(places(folder, userFolder).load, &problem);
    // Printed before the move below empties it, and through %s, so a percent sign in a path stays
    // plain text.
    if (!problem.empty()) std::fprintf(stderr, "quellon: %s\n", problem.c_str());
    if (why != nullptr) *why = std::move(problem);
    return record;
}

SaveOutcome windows::GameDat::save(const HighScore& record, std::string* why) const {
    highscore::SaveResult saved = windows::save(places(folder, userFolder), record);
    if (!saved.ok) std::fprintf(stderr, "quellon: %s\n", saved.error.c_str());
    if (why != nullptr) *why = std::move(saved.error);
    return highscore::outcome(saved);
}

}  // namespace quellon::gamefile
