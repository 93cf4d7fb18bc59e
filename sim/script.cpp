/*
 * Turns one script line into a Command, or into a message saying why it is malformed. parseLine
 * strips the line end and the comment, splits the rest at blanks, and lets the first word choose
 * the branch that checks the arguments. Nothing is carried out here and nothing is remembered
 * between lines. An error comes back with a Blank command, so callers must look at the error
 * first.
 */
#include "sim/script.h"

#include "highscore/utf8.h"
#include "sim/transcript.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <vector>

namespace quellon::sim {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The results are views into `line`, not copies; the `name` branch relies on that to find its
// offset. No token is empty: "  tick  5 " gives "tick" and "5".
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// digits.digits, digits or .digits
bool fractionSyntax(std::string_view s) {
    // Checked before strtod, which would also take signs, exponents, "inf" and "nan". "5." and "."
    // fail for want of digits after the dot, and "1.2.3" because its second dot is no digit.
    const std::size_t dot = s.find('.');
    if (dot == std::string_view::npos) return allDigits(s);
    const std::string_view whole = s.substr(0, dot);
    return (whole.empty() || allDigits(whole)) && allDigits(s.substr(dot + 1));
}

Parsed malformed(std::string message) { return {Blank{}, std::move(message)}; }

}  // namespace

Parsed parseLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The cut applies everywhere, even inside text: "name A#1" queues "A".
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

    const std::vector<std::string_view> t = tokens(line);
    if (t.empty()) return {Blank{}, {}};
    const std::string_view word = t[0];

    if (word == "name") {
        // The rest of the line after the blank that follows the word, blanks kept.
        std::string_view rest = line.substr(static_cast<std::size_t>(word.data() - line.data()) + word.size());
        // Only one blank is the separator, so "name  Bo" queues " Bo". A bare `name` queues an
        // empty name and is no error.
        if (!rest.empty()) rest.remove_prefix(1);
        // A player can only type characters, and game.dat must stay UTF-8.
        if (!utf8::isValid(rest)) return malformed("'name' needs valid UTF-8 text");
        return {QueueName{std::string(rest)}, {}};
    }

    const auto arguments = t.size() - 1;
    // Gives the error to return, or nullopt when the count fits. `name` is handled above because
    // its text may hold blanks.
    const auto expect = [&](std::size_t n) -> std::optional<Parsed> {
        if (arguments == n) return std::nullopt;
        return malformed("'" + std::string(word) + "' takes " + (n == 0 ? "no argument" : "one argument"));
    };

    static constexpr std::pair<std::string_view, MenuCommand> menus[] = {
        {"new", MenuCommand::New},     {"quit", MenuCommand::Quit},   {"close", MenuCommand::Close},
        {"about", MenuCommand::About}, {"keyhelp", MenuCommand::Key},
    };
    for (const auto& [name, command] : menus) {
        if (word == name) {
            if (auto bad = expect(0)) return *bad;
            return {Menu{command}, {}};
        }
    }

    if (word == "level") {
        if (auto bad = expect(1)) return *bad;
        static constexpr MenuCommand levels[] = {MenuCommand::Level1, MenuCommand::Level2, MenuCommand::Level3,
                                                 MenuCommand::Level4};
        // The length is tested too, or "12" would pass as level 1. For "3" the index is '3' - '1'
        // = 2, which is Level3.
        if (t[1].size() != 1 || t[1][0] < '1' || t[1][0] > '4') return malformed("level must be 1, 2, 3 or 4");
        return {Menu{levels[t[1][0] - '1']}, {}};
    }
    if (word == "key" || word == "type") {
        if (auto bad = expect(1)) return *bad;
        // Counted in code points, not bytes, so a two-byte letter is one key. The text is a single
        // token and cannot contain a blank.
        const std::optional<std::u32string> characters = utf8::decode(t[1]);
        if (!characters) return malformed("'" + std::string(word) + "' needs valid UTF-8 text");
        if (word == "key" && characters->size() != 1) return malformed("'key' takes exactly one character");
        return {Type{*characters}, {}};
    }
    if (word == "tick") {
        if (arguments == 0) return {Tick{1}, {}};
        if (auto bad = expect(1)) return *bad;
        // from_chars stops quietly at the first non-digit, so "5x" would otherwise count as 5.
        // After this check it can fail only by overflow.
        if (!allDigits(t[1])) return malformed("tick count must be decimal digits");
        std::uint64_t count = 0;
        // On overflow from_chars leaves count at 0. A count of twenty nines therefore becomes
        // UINT64_MAX, and the runner stops once the game ends or idles.
        if (std::from_chars(t[1].data(), t[1].data() + t[1].size(), count).ec != std::errc()) {
            count = UINT64_MAX;  // more ticks than any game can use
        }
        return {Tick{count}, {}};
    }
    if (word == "land") {
        if (auto bad = expect(0)) return *bad;
        return {Land{}, {}};
    }
    if (word == "random") {
        if (auto bad = expect(1)) return *bad;
        if (!fractionSyntax(t[1])) return malformed("random takes a fraction such as 0.5 or .25");
        // Copied into a string because strtod needs a terminating zero, which a view lacks.
        const double r = std::strtod(std::string(t[1]).c_str(), nullptr);
        // The syntax check lets "1" through, and a long enough run of nines after "0." rounds up
        // to 1.0; both are refused here.
        if (!(r >= 0.0 && r < 1.0)) return malformed("random needs 0 <= R < 1");
        return {QueueFraction{r}, {}};
    }
    if (word == "answer") {
        if (auto bad = expect(1)) return *bad;
        if (t[1] == "yes") return {QueueAnswer{Answer::Yes}, {}};
        if (t[1] == "no") return {QueueAnswer{Answer::No}, {}};
        if (t[1] == "ok") return {QueueAnswer{Answer::Ok}, {}};
        return malformed("answer must be yes, no or ok");
    }
    if (word == "cancel") {
        if (auto bad = expect(0)) return *bad;
        return {QueueCancel{}, {}};
    }
    if (word == "show") {
        if (auto bad = expect(0)) return *bad;
        return {Show{}, {}};
    }
    // Escaped: a control byte glued to a known word must not read as that word.
    return malformed("unknown command '" + escaped(word) + "'");
}

}  // namespace quellon::sim
