// What this copy of the game last read from or wrote to each game.dat, by
// its path: a save tells by it whether another copy has saved the file
// since (fileKeepsItsRecord).
#pragma once

#include <string_view>

#include "highscore/format.h"

namespace quellon::highscore {

// A file this copy never read counts as read missing: 0 and no name.
HighScore lastSeen(std::string_view file);
void remember(std::string_view file, const HighScore& record) noexcept;
// A line just written, as the next read will find it.
void rememberWritten(std::string_view file, std::string_view line, const LegacyDecoder& legacy) noexcept;

}  // namespace quellon::highscore
