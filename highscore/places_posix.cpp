/*
 * Finds the per-user data folder from the environment or the password database, and tells whether
 * a folder refuses writes to this process.
 */
#include "highscore/places.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quellon::gamefile {
namespace fs = std::filesystem;

namespace {

fs::path absoluteOrEmpty(const char* text) {
    // An empty variable fails this test too, since its first character is the terminator.
    if (text == nullptr || *text != '/') return {};
    return fs::path(text);
}

}  // namespace

fs::path userFolder(const char* xdgDataHome, const char* home) {
    if (fs::path base = absoluteOrEmpty(xdgDataHome); !base.empty()) return base / "quellon";
    if (fs::path h = absoluteOrEmpty(home); !h.empty()) return h / ".local" / "share" / "quellon";
    return {};
}

fs::path userFolder() {
    const char* home = std::getenv("HOME");
    if (absoluteOrEmpty(home).empty()) {
        if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr) home = entry->pw_dir;
    }
    return userFolder(std::getenv("XDG_DATA_HOME"), home);
}

// Root may write anywhere, though access() still says no on a read-only mount.
bool refusesWrites(const fs::path& folder) {
    // Creating a file in a folder takes search permission as well as write permission, so both are
    // asked for. A missing folder gives ENOENT, which does not count as a refusal.
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
}

}  // namespace quellon::gamefile
