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
#include "highscore/utf8.h"

namespace quellon::highscore {

// Scores above this are not ours: a file claiming one reads as 0.
inline constexpr std::int64_t kMaxScore = 2147483647;

// The longest line the game writes, and so the longest name: a name longer
// than kMaxNameBytes is cut, when read and when written, leaving room for
// the score, the comma, the quotes and the line end. A name of 1 MiB is
// more than any box or label shows, and a longer one would only cost memory.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxNameBytes = kMaxLineBytes - 64;
// A store keeps a file in memory whole up to this size; of a larger one only
// its beginning, which holds the score and all of the name the game keeps.
// Every line the game writes is shorter, so it always reads back as written.
inline constexpr std::size_t kKeptFileBytes = std::size_t{4} << 20;
// Up to this size a store reads a file to its end, to tell whether it is
// UTF-8 as a whole; a larger one is judged by its first kBeginningBytes.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
inline constexpr std::size_t kBeginningBytes = std::size_t{64} << 10;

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

// What a store read of a file.
struct FileStart {
    enum class Part {
        Whole,      // the whole file, of at most kKeptFileBytes
        Beginning,  // the first kKeptFileBytes of a file of at most kMaxFileBytes
        Prefix,     // the first kBeginningBytes of a larger one
    };
    std::string_view bytes;
    Part part = Part::Whole;
    bool utf8 = true;  // Beginning: the whole file is valid UTF-8
};

// The record of what a store read. The beginning of a file keeps its record
// when its first field ends there and its name either ends there too or
// runs on past kMaxNameBytes (then it is cut as any long name is); anything
// else reads as no file.
HighScore parseFile(const FileStart& file, const LegacyDecoder& legacy);

// A file's bytes as a store reads them, a piece at a time: it keeps what
// parseFile needs of them, in bounded memory whatever the file holds.
class FileCollector {
public:
    // The file's size as the system gives it when it is opened.
    explicit FileCollector(std::uint64_t size);
    // How many more bytes to read at most; 0 when no more are needed.
    std::size_t wanted() const;
    void add(std::string_view piece);
    // More than kMaxFileBytes came of a file that had no more when it was
    // opened: it changed while it was read.
    bool grew() const { return part_ != FileStart::Part::Prefix && total_ > kMaxFileBytes; }
    // What was read, for parseFile.
    FileStart start() const;

private:
    FileStart::Part part_;
    std::string bytes_;
    std::uint64_t total_ = 0;
    utf8::Validator utf8_;
};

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

// What a window's label shows of a name: all of one up to kShownNameBytes,
// far more than the widest label holds; of a longer one, the middle that
// many bytes, whole characters only, which the label, centred, shows as it
// would show the whole name. Laying out the rest would cost tens of bytes
// of memory a character and show nothing more.
inline constexpr std::size_t kShownNameBytes = 4096;
std::string_view shownName(std::string_view name);

// Whether a save must leave the file as it is. A higher score on file is
// never replaced. An equal one is only while the file still holds what this
// copy of the game last read or wrote (`seen`): once another copy has saved
// it, whoever reached that score first keeps it.
bool fileKeepsItsRecord(const HighScore& onFile, const HighScore& seen, const HighScore& record);

}  // namespace quellon::highscore
