/*
 * Checks and decodes UTF-8 one character at a time. A single routine holds the strict rules; the
 * whole-text check and the decoder both step through their input with it and stop at the first bad
 * sequence. The piecewise validator first completes the character held over from the last piece,
 * then checks the new piece and holds back a cut end. Once it has refused a piece, it ignores
 * later ones.
 */
#include "highscore/utf8.h"

namespace quellon::utf8 {
namespace {

// Decodes the character at `bytes[pos]`, advancing pos; nothing for a bad sequence.
std::optional<char32_t> next(std::string_view bytes, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // Must come before the loop, which reads length - 1 bytes past the lead.
    if (bytes.size() - pos < static_cast<std::size_t>(length)) return std::nullopt;
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(pos + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (b & 0x3F);
    }
    // C0 AF would give 0x2F, below the 0x80 that two bytes must reach.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    pos += static_cast<std::size_t>(length);
    return c;
}

}  // namespace

bool isValid(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (!next(bytes, pos)) return false;
    }
    return true;
}

std::optional<std::u32string> decode(std::string_view bytes) {
    std::u32string text;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::optional<char32_t> c = next(bytes, pos);
        if (!c) return std::nullopt;
        text.push_back(*c);
    }
    return text;
}

void Validator::feed(std::string_view piece) {
    if (!valid_) return;
    // The character that the last piece cut is completed from this one.
    while (pendingSize_ > 0 && !piece.empty()) {
        pending_[pendingSize_++] = piece.front();
        piece.remove_prefix(1);
        std::size_t pos = 0;
        // Failure may only mean that bytes are still missing, so it counts once four are held or
        // the newest is no continuation byte.
        if (next(std::string_view(pending_, pendingSize_), pos)) {
            pendingSize_ = 0;
        } else if (pendingSize_ == sizeof pending_ ||
                   (static_cast<unsigned char>(pending_[pendingSize_ - 1]) & 0xC0) != 0x80) {
            valid_ = false;
            return;
        }
    }
    // A last character that this piece cuts waits for the next.
    std::size_t start = piece.size();
    while (start > 0 && piece.size() - start < 3 && (static_cast<unsigned char>(piece[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0) --start;
    const unsigned char lead = piece.empty() ? 0 : static_cast<unsigned char>(piece[start]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A piece ending in E2 82 has a lead of length 3 but two bytes left, so both are held back;
    // ending in E2 82 AC, it is checked whole.
    const std::size_t whole = !piece.empty() && start + length > piece.size() && length <= 4 ? start : piece.size();
    if (!isValid(piece.substr(0, whole))) {
        valid_ = false;
        return;
    }
    // At most three bytes are left here, and pending_ is empty if there are any, since the first
    // loop ends only when it is or the piece is used up.
    for (std::size_t i = whole; i < piece.size(); ++i) pending_[pendingSize_++] = piece[i];
}

}  // namespace quellon::utf8
