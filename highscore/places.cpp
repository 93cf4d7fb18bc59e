#include "highscore/places.h"

#include <string>
#include <system_error>

namespace quellon::gamefile {
namespace fs = std::filesystem;

Places places(const fs::path& programFolder, const fs::path& userFolder) {
    const fs::path beside = programFolder / "game.dat";
    if (userFolder.empty() || !refusesWrites(programFolder)) return {beside, beside};
    const fs::path own = userFolder / "game.dat";
    std::error_code ec;
    // Anything already there, even a broken link, is the player's file.
    const bool kept = fs::symlink_status(own, ec).type() != fs::file_type::not_found;
    return {kept ? own : beside, own, true};
}

highscore::SaveResult save(const Places& places, const HighScore& record) {
    std::error_code ec;
    if (places.perUser) fs::create_directories(places.save.parent_path(), ec);
    if (ec) {
        highscore::SaveResult failed;
        failed.line = highscore::format(record);
        failed.error = "cannot create " + highscore::shownPath(places.save.parent_path()) + ": " + ec.message();
        for (char& c : failed.error) {
            if (c == '\r' || c == '\n') c = '?';
        }
        return failed;
    }
    return highscore::write(places.save, record);
}

}  // namespace quellon::gamefile
