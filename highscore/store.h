// game.dat on a POSIX system: safe reading, the atomic replace, links and
// the leftovers of killed saves. On Windows the same functions hand their
// paths to the UTF-16 store of store_windows.h.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "highscore/format.h"

namespace quellon::highscore {

// The bytes of a file, legacy ones decoded by glibc's iconv.
HighScore parse(std::string_view bytes);

// Reads the file; a missing, unreadable or non-regular file (a folder, a
// FIFO, a device, a dangling link) reads as 0 and an empty name. A file
// above 64 MiB is not read whole: it keeps its first two fields only when
// they end within its first 64 KiB in plain ASCII, which no later byte can
// change, and reads as 0 and an empty name otherwise. Never blocks on a FIFO
// and never throws.
// A file that is there but cannot be read (an error of the disk, no memory,
// no converter) also says why in `problem`, when given; one that is missing,
// not a regular file or not this user's to read leaves it empty.
HighScore read(const std::filesystem::path& file, std::string* problem = nullptr);
// The same with another decoder for legacy files; one that cannot convert
// makes the file read as 0 and an empty name.
HighScore read(const std::filesystem::path& file, const LegacyDecoder& legacy, std::string* problem = nullptr);

struct SaveResult {
    bool ok = false;
    // With ok: another copy of the game had saved a record at least as high
    // meanwhile (or the file held a higher one), so it was left as it was.
    bool kept = false;
    std::string line;   // what was (or would have been) written
    std::string error;  // why it failed, one line, when !ok
};

// What the engine is told of a save.
inline SaveOutcome outcome(const SaveResult& saved) {
    return !saved.ok ? SaveOutcome::Failed : saved.kept ? SaveOutcome::Kept : SaveOutcome::Written;
}

// Writes the record beside the old file and renames it into place, so the
// folder always holds the complete old or the complete new file. On failure
// nothing is left behind and the old file is untouched. Prints nothing and
// never throws; the caller reports `error`.
// Another copy of the game may have saved since this one last read or wrote
// the file: the file is read again, and a higher score there is kept (ok and
// kept), an equal one too unless the file still holds what this copy last
// read or wrote. Reading, comparing and replacing hold the folder's advisory
// lock, so two copies cannot interleave them. A file that cannot be read for
// want of resources, or decoded for want of a converter, is not replaced.
// A link of the player's own is written through: the file it names (created
// when the link dangles) is replaced and the link stays; a link that another
// user owns makes the save fail. Only a regular file is replaced;
// a folder, FIFO or device in its place makes the save fail. Temporary files
// that a killed save left behind are removed: a live save holds a lock on
// its own.
SaveResult write(const std::filesystem::path& file, const HighScore& record);
// The same with another decoder for the file as it is found.
SaveResult write(const std::filesystem::path& file, const HighScore& record, const LegacyDecoder& legacy);

}  // namespace quellon::highscore
