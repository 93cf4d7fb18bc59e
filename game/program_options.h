// --help and --version of the game's window, which each shell answers before
// it opens any window (so without a display), GNU style: the first of them
// among the arguments wins; every other argument is the shell's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellon {

// The text to print on standard output before ending with status 0, or
// nothing when the window is to open. `program` is the command's name, and
// `where` where it plays.
inline std::optional<std::string> programOptionAnswer(int argc, const char* const* argv, std::string_view version,
                                                      std::string_view program = "quellon",
                                                      std::string_view where = "in the game's window") {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") return std::string(program) + " " + std::string(version) + "\n";
        if (arg == "--help") {
            return "Usage: " + std::string(program) + " [OPTION]...\n" + "Steer falling blocks into full rows, " +
                   std::string(where) + ".\n" +
                   "\n"
                   "  --help     display this help and exit\n"
                   "  --version  output version information and exit\n"
                   "\n"
                   "QUELLON_SEED=N in the environment fixes the random pieces.\n";
        }
    }
    return std::nullopt;
}

}  // namespace quellon
