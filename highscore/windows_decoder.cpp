#include "highscore/windows_decoder.h"

#include <windows.h>

#include <string>

namespace quellon::highscore {
namespace {

constexpr UINT kGb18030 = 54936;
// GBK, the narrow code page of Chinese Windows and so of every legacy file
// that Windows wrote; its table is all that systems without 54936 (Wine)
// have, and it lacks only the four-byte sequences.
constexpr UINT kGbk = 936;

UINT codePage() {
    static const UINT page = IsValidCodePage(kGb18030) ? kGb18030 : kGbk;
    return page;
}
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// Runs of characters go to the system in pieces of about this many bytes.
constexpr std::size_t kPiece = 4096;

bool inRange(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// The length of the GB18030 sequence that starts at `pos` by its byte
// pattern: 1, 2 or 4; 0 when its first bytes already rule it out; -1 when
// the text ends inside it.
int sequenceLength(std::string_view bytes, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
    const std::size_t left = bytes.size() - pos;
    if (at(0) < 0x80) return 1;
    if (!inRange(at(0), 0x81, 0xFE)) return 0;
    if (left < 2) return -1;
    if (inRange(at(1), 0x40, 0x7E) || inRange(at(1), 0x80, 0xFE)) return 2;
    if (!inRange(at(1), 0x30, 0x39)) return 0;
    if (left < 3) return -1;
    if (!inRange(at(2), 0x81, 0xFE)) return 0;
    if (left < 4) return -1;
    return inRange(at(3), 0x30, 0x39) ? 4 : 0;
}

// Appends `bytes` converted to UTF-8; false (and nothing appended) when the
// system refuses any of them.
bool convert(std::string_view bytes, std::string& out) {
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    std::wstring wide(bytes.size(), L'\0');
    const int units = MultiByteToWideChar(codePage(), MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), size);
    if (units <= 0) return false;
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data() + start, length, nullptr, nullptr);
    return true;
}

}  // namespace

// The byte pattern cuts the text into sequences; a sequence that the
// pattern or the system's table refuses becomes U+FFFD and the next one
// starts at the byte after its first, as glibc's converter does.
std::string WindowsDecoder::toUtf8(std::string_view bytes) const {
    std::string text;
    text.reserve(bytes.size() * 3 / 2);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const int first = sequenceLength(bytes, pos);
        if (first < 0) {  // cut off by the end
            text += kReplacement;
            break;
        }
        if (first == 0) {
            text += kReplacement;
            ++pos;
            continue;
        }
        // A run of sequences that the pattern allows, converted at once.
        std::size_t end = pos;
        for (int n = 0; end < bytes.size() && end - pos < kPiece && (n = sequenceLength(bytes, end)) > 0;) {
            end += static_cast<std::size_t>(n);
        }
        if (convert(bytes.substr(pos, end - pos), text)) {
            pos = end;
            continue;
        }
        // The table lacks one of them: one at a time up to that one.
        while (pos < end) {
            const auto n = static_cast<std::size_t>(sequenceLength(bytes, pos));
            if (!convert(bytes.substr(pos, n), text)) {
                text += kReplacement;
                ++pos;
                break;
            }
            pos += n;
        }
    }
    return text;
}

}  // namespace quellon::highscore
