#include "highscore/format.h"

#include "highscore/utf8.h"

#include <optional>

namespace quellon::highscore {
namespace {

// A comma or any line end ends a field; only a quoted field may span line
// ends, and whatever follows its closing quote up to the next end is dropped.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next() {
        delimited_ = false;
        if (pos_ >= text_.size()) return std::nullopt;
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        std::string_view field;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            const std::size_t close = text_.find('"', pos_ + 1);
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
        if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool delimited_ = false;
};

std::int64_t scoreOf(std::string_view field) {
    if (field.empty()) return 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
    }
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
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

HighScore fields(std::string_view text) {
    FieldReader reader(text);
    HighScore record;
    if (const auto first = reader.next()) record.score = scoreOf(*first);
    if (const auto second = reader.next()) record.name = std::string(*second);
    return record;
}

}  // namespace

HighScore parse(std::string_view bytes, const LegacyDecoder& legacy) {
    if (utf8::isValid(bytes)) return fields(bytes);
    return fields(legacy.toUtf8(bytes));
}

HighScore parseBeginning(std::string_view prefix) {
    FieldReader reader(prefix);
    reader.next();
    if (!reader.delimited()) return {};
    reader.next();
    if (!reader.delimited()) return {};
    const std::string_view both = prefix.substr(0, reader.consumed());
    return isAscii(both) ? fields(both) : HighScore{};
}

std::string format(const HighScore& record) {
    // Clamped so that the line always reads back as the score it holds.
    std::int64_t score = record.score;
    if (score < 0) score = 0;
    if (score > kMaxScore) score = kMaxScore;
    return std::to_string(score) + ",\"" + cleanName(record.name) + "\"\r\n";
}

}  // namespace quellon::highscore
