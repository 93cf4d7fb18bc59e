// game.dat: one line, the best score in plain digits, a comma, the holder's
// name in double quotes, CR LF; written in UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/platform.h"

namespace quellon::highscore {

// Scores above this are not ours: a file claiming one reads as 0.
inline constexpr std::int64_t kMaxScore = 2147483647;

// Reads the first two fields of a file's bytes. Never fails: whatever the
// bytes, the result is a score from 0 to kMaxScore and a UTF-8 name.
// Bytes that are not valid UTF-8 as a whole are decoded as GB18030.
HighScore parse(std::string_view bytes);

// Reads the file; a missing, unreadable or non-regular file (a folder, a
// FIFO, a device, a dangling link) reads as 0 and an empty name. A file
// above 64 MiB is not read whole: it keeps its first two fields only when
// they end within its first 64 KiB in plain ASCII, which no later byte can
// change, and reads as 0 and an empty name otherwise. Never blocks on a FIFO
// and never throws.
HighScore read(const std::filesystem::path& file);

// Removes what the one-line format cannot carry: double quotes, CR and LF.
std::string cleanName(std::string_view name);

// The exact bytes of the file for a record (the name cleaned; a score
// outside 0..kMaxScore is clamped, so that the line reads back as written).
std::string format(const HighScore& record);

struct SaveResult {
    bool ok = false;
    std::string line;   // what was (or would have been) written
    std::string error;  // why it failed, one line, when !ok
};

// Writes the record beside the old file and renames it into place, so the
// folder always holds the complete old or the complete new file. On failure
// nothing is left behind and the old file is untouched. Prints nothing and
// never throws; the caller reports `error`.
// A link of the player's own is written through: the file it names (created
// when the link dangles) is replaced and the link stays; a link that another
// user owns makes the save fail. Only a regular file is replaced;
// a folder, FIFO or device in its place makes the save fail. Temporary files
// that a killed save left behind are removed once their process is gone.
SaveResult write(const std::filesystem::path& file, const HighScore& record);

}  // namespace quellon::highscore
