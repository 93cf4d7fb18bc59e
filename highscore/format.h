// game.dat as bytes: one line, the best score in plain digits, a comma, the
// holder's name in double quotes, CR LF, written in UTF-8. Plain C++ without
// any system call, so that every platform reads and writes the very same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/platform.h"

namespace quellon::highscore {

// Scores above this are not ours: a file claiming one reads as 0.
inline constexpr std::int64_t kMaxScore = 2147483647;

// The most that a store reads whole. Every line the game writes is shorter,
// so a file the game wrote always reads back as written.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} * 1024 * 1024;
// A name longer than this is cut, when read and when written: room is left
// for the score, the comma, the quotes and the line end.
inline constexpr std::size_t kMaxNameBytes = kMaxFileBytes - 64;

// A decoder whose converter cannot be had (no file descriptor left, say)
// throws this: it says nothing about the file, so a save must not go on as
// if the file held nothing.
class DecoderUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files that are not UTF-8 come from a Chinese system's narrow code page; each
// platform decodes them with its own converter.
class LegacyDecoder {
public:
    virtual ~LegacyDecoder() = default;
    // GB18030 (a superset of GBK) to UTF-8; a byte sequence that is not valid
    // GB18030 becomes U+FFFD. Throws DecoderUnavailable when it cannot
    // convert at all.
    virtual std::string toUtf8(std::string_view bytes) const = 0;
};

// Reads the first two fields of a file's bytes. Whatever the bytes, the
// result is a score from 0 to kMaxScore and a UTF-8 name of at most
// `maxName` bytes. Bytes that are not valid UTF-8 as a whole go through
// `legacy`, whose DecoderUnavailable is passed on.
HighScore parse(std::string_view bytes, const LegacyDecoder& legacy, std::size_t maxName = kMaxNameBytes);

// The first two fields of a file too big to read whole, from its beginning:
// kept only when both end there and every byte before their end is ASCII, so
// that no byte further on can change them, whatever the file's encoding.
// Anything else reads as no file.
HighScore parseBeginning(std::string_view prefix);

// The record of what a store read: the whole file, or only the beginning of
// one too big to read whole.
HighScore parseFile(std::string_view bytes, bool whole, const LegacyDecoder& legacy);

// The one line that says why a save of `file` failed; a line break in the
// file's name or the reason shows as '?', so that it stays one line.
std::string saveErrorLine(std::string_view file, std::string_view reason);
// The same for any message of a save: each CR and LF becomes '?'.
std::string oneLine(std::string text);

// The exact bytes of the file for a record (the name cleaned and cut to
// `maxName` bytes; a score outside 0..kMaxScore is clamped), so that the line
// reads back as written and writing that again gives the same bytes.
std::string format(const HighScore& record, std::size_t maxName = kMaxNameBytes);

// The first `maxBytes` bytes of a name, or fewer so as not to split a UTF-8
// character.
std::string_view cutName(std::string_view name, std::size_t maxBytes = kMaxNameBytes);

// Whether a save must leave the file as it is. A higher score on file is
// never replaced. An equal one is only while the file still holds what this
// copy of the game last read or wrote (`seen`): once another copy has saved
// it, whoever reached that score first keeps it.
bool fileKeepsItsRecord(const HighScore& onFile, const HighScore& seen, const HighScore& record);

}  // namespace quellon::highscore
