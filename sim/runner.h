// quellon-sim: runs a script of player and timer events through the engine
// and prints what the game did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>

namespace quellon::sim {

enum ExitCode : int {
    kFinished = 0,
    kMalformed = 2,
    kNoAnswer = 3,
    kSeveralTimers = 4,
};

// The longest script line, its line feed not counted: anything longer
// (a runaway comment, /dev/zero) is refused rather than held in memory.
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} * 1024 * 1024;

struct Options {
    std::filesystem::path dir = ".";  // the program's folder
    std::uint64_t seed = 1;
};

// Runs the script line by line; the transcript goes to `out`, errors to `err`.
// A script that cannot be read to its end, or a transcript that cannot be
// written, is one line on `err` and kMalformed.
int run(std::istream& script, const Options& options, std::ostream& out, std::ostream& err);

}  // namespace quellon::sim
