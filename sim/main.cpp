// quellon-sim [--dir DIR] [--seed N] [SCRIPT]
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include <unistd.h>

#include "sim/runner.h"

namespace {

int usage(std::string_view problem) {
    std::cerr << "quellon-sim: " << problem << "\nusage: quellon-sim [--dir DIR] [--seed N] [SCRIPT]\n";
    return quellon::sim::kMalformed;
}

}  // namespace

int main(int argc, char** argv) {
    // Under a file size limit the save fails with EFBIG, as saves fail.
    std::signal(SIGXFSZ, SIG_IGN);
    quellon::sim::Options options;
    const char* scriptPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--dir" || arg == "--seed") && i + 1 >= argc) return usage(std::string(arg) + " needs a value");
        if (arg == "--dir") {
            options.dir = argv[++i];
        } else if (arg == "--seed") {
            const std::string_view n = argv[++i];
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), options.seed);
            if (ec != std::errc() || end != n.data() + n.size()) return usage("--seed takes a whole number");
        } else if (arg.starts_with("-") && arg != "-") {
            return usage("unknown option " + std::string(arg));
        } else if (scriptPath) {
            return usage("only one script");
        } else {
            scriptPath = argv[i];
        }
    }

    std::error_code ec;
    if (!std::filesystem::is_directory(options.dir, ec) || access(options.dir.c_str(), R_OK | X_OK) != 0) {
        std::cerr << "quellon-sim: " << options.dir.string() << " is not a readable folder\n";
        return quellon::sim::kMalformed;
    }

    std::ios::sync_with_stdio(false);
    if (!scriptPath || std::string_view(scriptPath) == "-") {
        return quellon::sim::run(std::cin, options, std::cout, std::cerr);
    }
    if (std::filesystem::is_directory(scriptPath, ec)) {
        std::cerr << "quellon-sim: the script " << scriptPath << " is a folder\n";
        return quellon::sim::kMalformed;
    }
    std::ifstream script(scriptPath, std::ios::binary);
    if (!script) {
        std::cerr << "quellon-sim: cannot read the script " << scriptPath << ": " << std::strerror(errno) << '\n';
        return quellon::sim::kMalformed;
    }
    return quellon::sim::run(script, options, std::cout, std::cerr);
}
