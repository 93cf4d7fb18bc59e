// quellon-sim: runs a script of player and timer events through the engine
// and prints what the game did.
#pragma once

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

struct Options {
    std::filesystem::path dir = ".";  // the program's folder
    std::uint64_t seed = 1;
};

// Runs the script line by line; the transcript goes to `out`, errors to `err`.
int run(std::istream& script, const Options& options, std::ostream& out, std::ostream& err);

}  // namespace quellon::sim
