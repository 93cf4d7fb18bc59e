/*
 * Keeps one process-wide map from a file's path to the record last read from or written to it,
 * with each access under one mutex.
 */
#include "highscore/seen.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace quellon::highscore {
namespace {

using Memory = std::map<std::string, HighScore, std::less<>>;

// Callers must hold guard() for as long as they use the reference.
Memory& memory() {
    static Memory seen;
    return seen;
}

// A program may save from more than one thread (the tests do).
std::mutex& guard() {
    static std::mutex m;
    return m;
}

}  // namespace

HighScore lastSeen(std::string_view file) {
    const std::lock_guard lock(guard());
    const Memory& seen = memory();
    const auto it = seen.find(file);
    // Returned by value, because another thread may change or erase the entry once the lock is
    // released.
    return it == seen.end() ? HighScore{} : it->second;
}

void remember(std::string_view file, const HighScore& record) noexcept {
    const std::lock_guard lock(guard());
    Memory& seen = memory();
    try {
        auto it = seen.find(file);
        if (it == seen.end()) it = seen.emplace(std::string(file), HighScore{}).first;
        // If this copy throws, the entry is erased below, and lastSeen then answers as for a file
        // never read.
        it->second = record;
    } catch (...) {
        // No room for it: better forgotten than stale.
        if (const auto it = seen.find(file); it != seen.end()) seen.erase(it);
    }
}

void rememberWritten(std::string_view file, std::string_view line, const LegacyDecoder& legacy) noexcept {
    HighScore written;
    try {
        written = parse(line, legacy);
    } catch (...) {
        written = {};
    }
    remember(file, written);
}

}  // namespace quellon::highscore
