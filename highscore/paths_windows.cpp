// store.h and places.h on Windows: their std::filesystem paths handed to the
// UTF-16 store. A file of its own, so that a program that calls the UTF-16
// functions only (the window) links none of std::filesystem.
#include "highscore/places.h"
#include "highscore/store.h"
#include "highscore/store_windows.h"

namespace quellon::highscore {

HighScore read(const std::filesystem::path& file, std::string* problem) {
    return windows::read(file.native(), problem);
}

HighScore read(const std::filesystem::path& file, const LegacyDecoder& legacy, std::string* problem) {
    return windows::read(file.native(), legacy, problem);
}

SaveResult write(const std::filesystem::path& file, const HighScore& record) {
    return windows::write(file.native(), record);
}

SaveResult write(const std::filesystem::path& file, const HighScore& record, const LegacyDecoder& legacy) {
    return windows::write(file.native(), record, legacy);
}

}  // namespace quellon::highscore

namespace quellon::gamefile {

std::filesystem::path userFolder() { return windows::userFolder(); }

bool refusesWrites(const std::filesystem::path& folder) { return windows::refusesWrites(folder.native()); }

Places places(const std::filesystem::path& programFolder, const std::filesystem::path& userFolder) {
    const windows::Places p = windows::places(programFolder.native(), userFolder.native());
    return {p.load, p.save, p.perUser};
}

highscore::SaveResult save(const Places& places, const HighScore& record) {
    return windows::save({places.load.native(), places.save.native(), places.perUser}, record);
}

}  // namespace quellon::gamefile
