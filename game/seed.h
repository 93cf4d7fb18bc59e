// QUELLON_SEED fixes the random generator's seed, so that a bug report or a
// test can replay the very pieces that quellon-sim --seed gives; without it
// every run is seeded from the clock.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace quellon {

// Decimal digits that fit 64 bits, else nothing.
inline std::optional<std::uint64_t> seedFromText(const char* text) {
    if (text == nullptr) return std::nullopt;
    const std::string_view digits(text);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t seed = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return seed;
}

// A window's seed: QUELLON_SEED's text (`fixed`, null when it is unset) when
// it is a whole number, else `clock`, with one line on `said` when it is set
// to anything else.
inline std::uint64_t windowSeed(const char* fixed, std::uint64_t clock, std::FILE* said) {
    if (const auto seed = seedFromText(fixed)) return *seed;
    if (fixed != nullptr) std::fputs("quellon: QUELLON_SEED is not a whole number; seeding from the clock\n", said);
    return clock;
}

}  // namespace quellon
