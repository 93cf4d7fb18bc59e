/*
 * Turns the bytes of game.dat into a HighScore and a HighScore back into the file's one line.
 * Reading starts at parseFile, which hands a whole file to parse and a cut one to parseBeginning;
 * both end in fields(), where a single FieldReader yields first the score and then the name.
 * Malformed text is no error: a score that cannot be read becomes 0, and a missing field keeps its
 * default. Writing goes through format, while fileKeepsItsRecord settles whether a new record may
 * replace the one on file.
 */
#include "highscore/format.h"

#include "highscore/utf8.h"

#include <optional>
#include <utility>

namespace quellon::highscore {
namespace {

// A comma or any line end ends a field; only a quoted field may span line
// ends, and whatever follows its closing quote up to the next end is dropped.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next() {
        delimited_ = false;
        // Only used-up text gives no field; an empty field is an empty view. So ",x" gives "" and
        // then "x", but "5," gives "5" and then nothing.
        if (pos_ >= text_.size()) return std::nullopt;
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        std::string_view field;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            const std::size_t close = text_.find('"', pos_ + 1);
            // Without a closing quote the rest of the text is the field, commas and line ends
            // included. delimited() then stays false, so parseBeginning rejects it.
            if (close == std::string_view::npos) {
                field = text_.substr(pos_ + 1);
                pos_ = text_.size();
                return field;
            }
            field = text_.substr(pos_ + 1, close - pos_ - 1);
            pos_ = endOfField(close + 1);
        } else {
            const std::size_t end = endOfField(pos_);
            field = text_.substr(pos_, end - pos_);
            while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
            pos_ = end;
        }
        skipDelimiter();
        return field;
    }

    // Whether the last field was ended by a comma or line end rather than by
    // the end of the text, and how far the reader has got.
    bool delimited() const { return delimited_; }
    std::size_t consumed() const { return pos_; }

private:
    std::size_t endOfField(std::size_t from) const {
        const std::size_t end = text_.find_first_of(",\r\n", from);
        return end == std::string_view::npos ? text_.size() : end;
    }

    void skipDelimiter() {
        if (pos_ >= text_.size()) return;
        delimited_ = true;
        const char c = text_[pos_++];
        // CR LF is one end: "7\r\nAnn" gives "7" and "Ann", where stopping after the CR would put
        // an empty field between them.
        if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }

    // A view, like the fields cut from it, so the caller's bytes must outlive both.
    std::string_view text_;
    std::size_t pos_ = 0;
    bool delimited_ = false;
};

std::int64_t scoreOf(std::string_view field) {
    if (field.empty()) return 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
    }
    // Leading zeros go before the digits are counted, so "00000000042" still reads as 42. At most
    // ten digits are left, and even 9999999999 fits the 64-bit sum.
    const std::size_t firstNonZero = field.find_first_not_of('0');
    if (firstNonZero == std::string_view::npos) return 0;
    field.remove_prefix(firstNonZero);
    if (field.size() > 10) return 0;  // more digits than kMaxScore has
    std::int64_t value = 0;
    for (char c : field) value = value * 10 + (c - '0');
    return value <= kMaxScore ? value : 0;
}

bool isAscii(std::string_view bytes) {
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would pass this test without
        // the cast.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

HighScore fields(std::string_view text, std::size_t maxName) {
    FieldReader reader(text);
    HighScore record;
    if (const auto first = reader.next()) record.score = scoreOf(*first);
    if (const auto second = reader.next()) record.name = std::string(cutName(*second, maxName));
    return record;
}

// Unlike scoreOf, this pulls a score into range: 3000000000 becomes kMaxScore here, but reads as 0
// from a file.
std::int64_t clampedScore(std::int64_t score) {
    if (score < 0) return 0;
    return score > kMaxScore ? kMaxScore : score;
}

}  // namespace

HighScore parse(std::string_view bytes, const LegacyDecoder& legacy, std::size_t maxName) {
    if (utf8::isValid(bytes)) return fields(bytes, maxName);
    // The decoded string lives until fields() returns, which is enough because the record holds
    // its own copy of the name.
    return fields(legacy.toUtf8(bytes), maxName);
}

HighScore parseBeginning(std::string_view prefix) {
    FieldReader reader(prefix);
    reader.next();
    if (!reader.delimited()) return {};
    reader.next();
    if (!reader.delimited()) return {};
    const std::string_view both = prefix.substr(0, reader.consumed());
    return isAscii(both) ? fields(both, kMaxNameBytes) : HighScore{};
}

std::string format(const HighScore& record, std::size_t maxName) {
    // Cleaned before it is cut, so that the limit counts the bytes that are really written.
    const std::string name = cleanName(record.name);
    // Clamped so that the line always reads back as the score it holds.
    return std::to_string(clampedScore(record.score)) + ",\"" + std::string(cutName(name, maxName)) + "\"\r\n";
}

std::string_view cutName(std::string_view name, std::size_t maxBytes) {
    if (name.size() <= maxBytes) return name;
    const auto byte = [name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
    // The lead byte of the character that the bound splits, if it splits one.
    std::size_t lead = maxBytes;
    while (lead > 0 && maxBytes - lead < 3 && (byte(lead) & 0xC0) == 0x80) --lead;
    const unsigned char b = byte(lead);
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // With the bytes 61 C3 A9 and a bound of 2, the lead is C3 at 1 and its length 2; 1 + 2 passes
    // the bound, so only 61 is kept.
    return name.substr(0, lead + length > maxBytes ? lead : maxBytes);
}

bool fileKeepsItsRecord(const HighScore& onFile, const HighScore& seen, const HighScore& record) {
    const std::int64_t there = clampedScore(onFile.score);
    const std::int64_t ours = clampedScore(record.score);
    if (there != ours) return there > ours;
    return there != clampedScore(seen.score) || onFile.name != seen.name;
}

HighScore parseFile(std::string_view bytes, bool whole, const LegacyDecoder& legacy) {
    return whole ? parse(bytes, legacy) : parseBeginning(bytes);
}

std::string saveErrorLine(std::string_view file, std::string_view reason) {
    std::string line = "cannot write ";
    line.append(file).append(": ").append(reason);
    return oneLine(std::move(line));
}

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = '?';
    }
    return text;
}

}  // namespace quellon::highscore
