// Any bytes as a quellon-sim script: every line is read into a command or
// refused with a message, and the whole script runs to one of the exit codes
// of the format, with exactly one error line when it stops early.
#include <charconv>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/checks.h"
#include "shell/highscore.h"
#include "sim/runner.h"
#include "sim/script.h"

namespace quellon::fuzz {
namespace {

namespace fs = std::filesystem;

// The transcript is built in full and then dropped.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void checkLine(std::string_view line) {
    const sim::Parsed p = sim::parseLine(line);
    if (!p.error.empty()) {
        check(std::holds_alternative<sim::Blank>(p.command), "a refused line carries a command", line);
        return;
    }
    if (const auto* t = std::get_if<sim::Type>(&p.command)) {
        check(!t->characters.empty(), "a key line types nothing", line);
        for (char32_t c : t->characters) check(isScalarValue(c), "a typed character is no character", line);
    } else if (const auto* f = std::get_if<sim::QueueFraction>(&p.command)) {
        check(f->fraction >= 0.0 && f->fraction < 1.0, "a queued fraction is out of range", line);
    } else if (const auto* n = std::get_if<sim::QueueName>(&p.command)) {
        check(wellFormedUtf8(n->text), "a queued name is not UTF-8", line);
        check(n->text.find('#') == std::string::npos, "a queued name holds its comment", line);
    }
}

// The line number of "error: line N: ..." when err is exactly that one line.
long errorLine(const std::string& err) {
    constexpr std::string_view prefix = "error: line ";
    if (err.rfind(prefix, 0) != 0 || err.back() != '\n' || err.find('\n') != err.size() - 1) return -1;
    long n = -1;
    const char* digits = err.data() + prefix.size();
    const auto [end, ec] = std::from_chars(digits, err.data() + err.size(), n);
    if (ec != std::errc() || std::string_view(end, 2) != ": ") return -1;
    return n;
}

void checkRun(std::string_view script) {
    const ScratchDir dir;  // every input starts from no file, so that a crash replays
    const fs::path file = dir.path() / "game.dat";

    std::istringstream in{std::string(script)};
    NullBuffer null;
    std::ostream out(&null);
    std::ostringstream err;
    const int code = sim::run(in, sim::Options{dir.path(), 1}, out, err);

    const std::string message = err.str();
    if (code == sim::kFinished) {
        check(message.empty(), "a finished run wrote to standard error", message);
    } else {
        check(code == sim::kMalformed || code == sim::kNoAnswer || code == sim::kSeveralTimers,
              "unknown exit code", std::to_string(code));
        long lines = 0;
        for (std::size_t i = 0; i < script.size(); ++i) {
            if (script[i] == '\n' || i + 1 == script.size()) ++lines;
        }
        const long n = errorLine(message);
        check(n >= 1 && n <= lines, "not one error line for a line of the script", message);
    }

    // What the game saved is one line in the file's own form.
    std::ifstream saved(file, std::ios::binary);
    if (saved) {
        const std::string bytes{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
        check(highscore::format(highscore::parse(bytes)) == bytes, "game.dat was saved in another form", bytes);
    }
}

}  // namespace
}  // namespace quellon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start < script.size();) {
        const std::size_t end = std::min(script.find('\n', start), script.size());
        quellon::fuzz::checkLine(script.substr(start, end - start));
        start = end + 1;
    }
    quellon::fuzz::checkRun(script);
    return 0;
}
