// --help and --version of the game's window, which each shell answers before
// it opens any window (so without a display), GNU style: the first of them
// among the arguments wins; every other argument is the shell's own.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace quellon {

// Prints the answer to --help or --version on standard output and gives the
// status to end with (1 when the output could not be written), or nothing
// when the window is to open. `program` is the command's name, and `where`
// where it plays.
inline std::optional<int> answerProgramOption(int argc, const char* const* argv, std::string_view version,
                                              std::string_view program = "quellon",
                                              std::string_view where = "in the game's window") {
    std::string answer;
    for (int i = 1; i < argc && answer.empty(); ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") answer = std::string(program) + " " + std::string(version) + "\n";
        if (arg == "--help") {
            answer = "Usage: " + std::string(program) + " [OPTION]...\n" + "Steer falling blocks into full rows, " +
                     std::string(where) + ".\n" +
                     "\n"
                     "  --help     display this help and exit\n"
                     "  --version  output version information and exit\n"
                     "\n"
                     "QUELLON_SEED=N in the environment fixes the random pieces.\n";
        }
    }
    if (answer.empty()) return std::nullopt;
    const bool written = std::fputs(answer.c_str(), stdout) >= 0;
    return written && std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace quellon
