// Any bytes as a quellon-sim script: every line is read into a command or
// refused with a message, and the whole script runs to one of the exit codes
// of the format, with exactly one error line when it stops early.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/checks.h"
#include "highscore/store.h"
#include "sim/runner.h"
#include "sim/script.h"
#include "sim/transcript.h"

namespace quellon::fuzz {
namespace {

namespace fs = std::filesystem;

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
    const char* last = err.data() + err.size();
    const auto [end, ec] = std::from_chars(digits, last, n);
    if (ec != std::errc() || !std::string_view(end, static_cast<std::size_t>(last - end)).starts_with(": ")) return -1;
    return n;
}

// The last `save "..."` line of a transcript. Quoted texts escape their line
// feeds, so every line is the game's own.
std::optional<std::string_view> lastSave(std::string_view transcript) {
    std::optional<std::string_view> last;
    for (std::size_t start = 0; start < transcript.size();) {
        const std::size_t end = std::min(transcript.find('\n', start), transcript.size());
        const std::string_view line = transcript.substr(start, end - start);
        if (line.starts_with("save \"")) last = line;
        start = end + 1;
    }
    return last;
}

struct Run {
    int code;
    std::string transcript;
    std::string message;
    std::string saved;  // game.dat afterwards, if any
    bool hasFile;
};

Run runOnce(std::string_view script) {
    const ScratchDir dir;  // every run starts from no file, so that a crash replays
    const fs::path file = dir.path() / "game.dat";
    std::istringstream in{std::string(script)};
    std::ostringstream out;
    std::ostringstream err;
    Run r{sim::run(in, sim::Options{dir.path(), 1}, out, err), out.str(), err.str(), {}, false};
    if (std::ifstream saved{file, std::ios::binary}) {
        r.saved.assign(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>());
        r.hasFile = true;
    }
    return r;
}

void checkRun(std::string_view script) {
    const Run run = runOnce(script);
    // A bug report replays exactly: the same script gives the same run.
    const Run again = runOnce(script);
    check(again.code == run.code && again.transcript == run.transcript && again.message == run.message &&
              again.saved == run.saved && again.hasFile == run.hasFile,
          "the same script ran differently");

    const int code = run.code;
    const std::string& message = run.message;
    if (code == sim::kFinished) {
        check(message.empty(), "a finished run wrote to standard error", message);
    } else {
        check(code == sim::kMalformed || code == sim::kNoAnswer || code == sim::kSeveralTimers, "unknown exit code",
              std::to_string(code));
        long lines = 0;
        for (std::size_t i = 0; i < script.size(); ++i) {
            if (script[i] == '\n' || i + 1 == script.size()) ++lines;
        }
        const long n = errorLine(message);
        check(n >= 1 && n <= lines, "not one error line for a line of the script", message);
    }

    // What the game saved is one line in the file's own form, and the one
    // that the transcript shows last.
    const std::optional<std::string_view> shown = lastSave(run.transcript);
    check(run.hasFile == shown.has_value(), "game.dat and the save lines disagree");
    if (run.hasFile) {
        check(highscore::format(highscore::parse(run.saved)) == run.saved, "game.dat was saved in another form",
              run.saved);
        check(*shown == "save " + sim::quote(run.saved), "the last save line is not what game.dat holds", run.saved);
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
