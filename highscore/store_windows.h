// game.dat on Windows, by UTF-16 paths: the store of store.h and the places
// of places.h, whose std::filesystem functions call these. The window calls
// these itself: MinGW's static std::filesystem brings the C++ library's whole
// locale machinery, some 850 KB, into a program that is otherwise a fraction
// of that.
#pragma once

#include <string>

#include "highscore/store.h"

namespace quellon::highscore::windows {

// As read() and write() of store.h.
HighScore read(const std::wstring& file, std::string* problem = nullptr);
HighScore read(const std::wstring& file, const LegacyDecoder& legacy, std::string* problem = nullptr);
SaveResult write(const std::wstring& file, const HighScore& record);
SaveResult write(const std::wstring& file, const HighScore& record, const LegacyDecoder& legacy);

// The path as UTF-8, for messages.
std::string shown(const std::wstring& path);

}  // namespace quellon::highscore::windows

namespace quellon::gamefile::windows {

// %APPDATA%\Quellon, or empty when Windows names no such folder.
std::wstring userFolder();

// The folder exists and this process may not create a file in it.
bool refusesWrites(const std::wstring& folder);

// As Places of places.h.
struct Places {
    std::wstring load;
    std::wstring save;
    bool perUser = false;
};
Places places(const std::wstring& programFolder, const std::wstring& userFolder);
highscore::SaveResult save(const Places& places, const HighScore& record);

// As GameDat of places.h: a read or save that fails says why in one line on
// standard error, and in `why` when given.
struct GameDat {
    std::wstring folder;  // the program's
    std::wstring userFolder = windows::userFolder();

    HighScore load(std::string* why = nullptr) const;
    SaveOutcome save(const HighScore& record, std::string* why = nullptr) const;
};

}  // namespace quellon::gamefile::windows
