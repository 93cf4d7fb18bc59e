#include "highscore/seen.h"

#include <functional>
#include <map>
#include <string>

namespace quellon::highscore {
namespace {

using Memory = std::map<std::string, HighScore, std::less<>>;

Memory& memory() {
    static Memory seen;
    return seen;
}

}  // namespace

const HighScore& lastSeen(std::string_view file) {
    static const HighScore nothing;
    const Memory& seen = memory();
    const auto it = seen.find(file);
    return it == seen.end() ? nothing : it->second;
}

void remember(std::string_view file, const HighScore& record) noexcept {
    Memory& seen = memory();
    try {
        auto it = seen.find(file);
        if (it == seen.end()) it = seen.emplace(std::string(file), HighScore{}).first;
        it->second = record;
    } catch (...) {
        // No room for it: better forgotten than stale.
        if (const auto it = seen.find(file); it != seen.end()) seen.erase(it);
    }
}

void rememberWritten(std::string_view file, std::string_view line, const LegacyDecoder& legacy) noexcept {
    try {
        remember(file, parse(line, legacy));
    } catch (...) {
        remember(file, {});
    }
}

}  // namespace quellon::highscore
