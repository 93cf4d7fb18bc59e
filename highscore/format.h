// game.dat as bytes: one line, the best score in plain digits, a comma, the
// holder's name in double quotes, CR LF, written in UTF-8. Plain C++ without
// any system call, so that every platform reads and writes the very same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/platform.h"

namespace quellon::highscore {

// Scores above this are not ours: a file claiming one reads as 0.
inline constexpr std::int64_t kMaxScore = 2147483647;

// Files that are not UTF-8 come from a Chinese system's narrow code page; each
// platform decodes them with its own converter.
class LegacyDecoder {
public:
    virtual ~LegacyDecoder() = default;
    // GB18030 (a superset of GBK) to UTF-8; a byte sequence that is not valid
    // GB18030 becomes U+FFFD.
    virtual std::string toUtf8(std::string_view bytes) const = 0;
};

// Reads the first two fields of a file's bytes. Never fails: whatever the
// bytes, the result is a score from 0 to kMaxScore and a UTF-8 name.
// Bytes that are not valid UTF-8 as a whole go through `legacy`.
HighScore parse(std::string_view bytes, const LegacyDecoder& legacy);

// The first two fields of a file too big to read whole, from its beginning:
// kept only when both end there and every byte before their end is ASCII, so
// that no byte further on can change them, whatever the file's encoding.
// Anything else reads as no file.
HighScore parseBeginning(std::string_view prefix);

// The exact bytes of the file for a record (the name cleaned; a score
// outside 0..kMaxScore is clamped, so that the line reads back as written).
std::string format(const HighScore& record);

}  // namespace quellon::highscore
