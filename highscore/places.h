// Where game.dat is read and written. Beside the program while its folder can
// be written; an installed program's folder cannot be, so there the record
// goes to the player's own data folder, and until a first record is kept
// there, the copy beside the program (if any) is read instead.
#pragma once

#include <filesystem>
#include <string>

#include "highscore/store.h"

namespace quellon::gamefile {

#ifndef _WIN32
// The per-user data folder of the game: $XDG_DATA_HOME/quellon, or
// HOME/.local/share/quellon when XDG_DATA_HOME is unset, empty or relative
// (the XDG rule). Empty when neither gives an absolute path.
std::filesystem::path userFolder(const char* xdgDataHome, const char* home);
#endif

// The same from this process's environment (and the password database when
// HOME is unusable); on Windows %APPDATA%\Quellon.
std::filesystem::path userFolder();

// The folder exists and this process may not write it. Only then does the
// record go elsewhere: a missing folder is a fault that the save reports.
bool refusesWrites(const std::filesystem::path& folder);

struct Places {
    std::filesystem::path load;  // the file the load step reads
    std::filesystem::path save;  // the file a game over writes
    bool perUser = false;        // save lies in the user's folder, made on demand
};

// The program's folder is read-only when it exists and this process may not
// write it. Decided afresh at every call: a first save in userFolder changes
// what the next load reads. An empty userFolder keeps everything beside the
// program.
Places places(const std::filesystem::path& programFolder, const std::filesystem::path& userFolder);

// Writes the record to `places.save`, creating the user's folder first if
// needed (never the program's).
highscore::SaveResult save(const Places& places, const HighScore& record);

#ifndef _WIN32
// game.dat as a window reads and writes it, where places() says at each call.
// A read or save that fails says why in one line on standard error, and in
// `why` when given; another copy's higher record is kept.
struct GameDat {
    std::filesystem::path folder;  // the program's
    std::filesystem::path userFolder = gamefile::userFolder();

    HighScore load(std::string* why = nullptr) const;
    SaveOutcome save(const HighScore& record, std::string* why = nullptr) const;
};
#endif

}  // namespace quellon::gamefile
