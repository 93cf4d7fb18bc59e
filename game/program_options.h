// --help and --version of the game's window, which each shell answers before
// it opens any window (so without a display), GNU style: the first of them
// among the arguments wins; every other argument is the shell's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellon {

// The text to print on standard output before ending with status 0, or
// nothing when the window is to open.
inline std::optional<std::string> programOptionAnswer(int argc, const char* const* argv, std::string_view version) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") return "quellon " + std::string(version) + "\n";
        if (arg == "--help") {
            return "Usage: quellon [OPTION]...\n"
                   "Steer falling blocks into full rows, in the game's window.\n"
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
