/*
 * Decides which game.dat a load reads and which one a save writes, then hands the paths to the
 * store's read() and write(). GameDat's load() and save() both call places() first, which probes
 * the program's folder through refusesWrites() and picks the player's folder only if that probe
 * says no. No decision is cached, so the file system itself carries the state from one call to the
 * next.
 */
#include "highscore/places.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <system_error>

namespace quellon::gamefile {
namespace fs = std::filesystem;

namespace {

fs::path absoluteOrEmpty(const char* text) {
    if (text == nullptr || *text != '/') return {};
    return fs::path(text);
}

}  // namespace

// Only a folder that is there and refuses writes sends the record elsewhere;
// a missing one is a fault that the save reports. Root may write anywhere,
// though access() still says no on a read-only mount.
bool refusesWrites(const fs::path& folder) {
    // Making or renaming a file in a folder takes both write and search permission. A missing
    // folder gives ENOENT and so returns false.
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
}

fs::path userFolder(const char* xdgDataHome, const char* home) {
    if (fs::path base = absoluteOrEmpty(xdgDataHome); !base.empty()) return base / "quellon";
    if (fs::path h = absoluteOrEmpty(home); !h.empty()) return h / ".local" / "share" / "quellon";
    return {};
}

fs::path userFolder() {
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME falls back to the home folder in the password database.
    if (absoluteOrEmpty(home).empty()) {
        if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr) home = entry->pw_dir;
    }
    return userFolder(std::getenv("XDG_DATA_HOME"), home);
}

Places places(const fs::path& programFolder, const fs::path& userFolder) {
    const fs::path beside = programFolder / "game.dat";
    if (userFolder.empty() || !refusesWrites(programFolder)) return {beside, beside};
    const fs::path own = userFolder / "game.dat";
    // Only not_found means no file: a status that fails otherwise, say for lack of permission,
    // counts as kept.
    std::error_code ec;
    // Anything already there, even a broken link, is the player's file.
    const bool kept = fs::symlink_status(own, ec).type() != fs::file_type::not_found;
    // Before the first save this loads `beside` and saves `own`; after it, both are `own`.
    return {kept ? own : beside, own, true};
}

highscore::SaveResult save(const Places& places, const HighScore& record) {
    std::error_code ec;
    if (places.perUser) fs::create_directories(places.save.parent_path(), ec);
    if (ec) {
        highscore::SaveResult failed;
        // The formatted line is filled in on failure too, as write() does.
        failed.line = highscore::format(record);
        failed.error = highscore::oneLine("cannot create " + places.save.parent_path().string() + ": " + ec.message());
        return failed;
    }
    return highscore::write(places.save, record);
}

HighScore GameDat::load(std::string* why) const {
    std::string problem;
    HighScore record = highscore::read(places(folder, userFolder).load, &problem);
    if (!problem.empty()) std::cerr << "quellon: " << problem << '\n';
    if (why != nullptr) *why = std::move(problem);
    return record;
}

SaveOutcome GameDat::save(const HighScore& record, std::string* why) const {
    highscore::SaveResult saved = gamefile::save(places(folder, userFolder), record);
    // A save that leaves the file's own record in place has ok set, so it prints nothing.
    if (!saved.ok) std::cerr << "quellon: " << saved.error << '\n';
    if (why != nullptr) *why = std::move(saved.error);
    return highscore::outcome(saved);
}

}  // namespace quellon::gamefile
