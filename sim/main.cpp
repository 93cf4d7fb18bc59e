// quellon-sim [--dir DIR] [--seed N] [SCRIPT]
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include "sim/runner.h"

namespace {

namespace fs = std::filesystem;

int usage(std::string_view problem) {
    std::cerr << "quellon-sim: " << problem << "\nusage: quellon-sim [--dir DIR] [--seed N] [SCRIPT]\n";
    return quellon::sim::kMalformed;
}

std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The arguments as paths: on Windows from the wide command line, since the
// narrow one loses every character outside the system's code page.
std::vector<fs::path> arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    std::vector<fs::path> args;
#ifdef _WIN32
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) args.emplace_back(wide[i]);
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

bool readableFolder(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
#ifdef _WIN32
    fs::directory_iterator listing(dir, ec);
    return !ec;
#else
    return access(dir.c_str(), R_OK | X_OK) == 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The transcript's bytes as they are: no CR before each LF, no end at a ^Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    quellon::sim::Options options;
    std::optional<fs::path> scriptPath;
    const std::vector<fs::path> args = arguments(argc, argv);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = shown(args[i]);
        if ((arg == "--dir" || arg == "--seed") && i + 1 >= args.size()) return usage(arg + " needs a value");
        if (arg == "--dir") {
            options.dir = args[++i];
        } else if (arg == "--seed") {
            const std::string n = shown(args[++i]);
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), options.seed);
            if (ec != std::errc() || end != n.data() + n.size()) return usage("--seed takes a whole number");
        } else if (arg.starts_with("-") && arg != "-") {
            return usage("unknown option " + arg);
        } else if (scriptPath) {
            return usage("only one script");
        } else {
            scriptPath = args[i];
        }
    }

    if (!readableFolder(options.dir)) {
        std::cerr << "quellon-sim: " << shown(options.dir) << " is not a readable folder\n";
        return quellon::sim::kMalformed;
    }

    std::ios::sync_with_stdio(false);
    if (!scriptPath || *scriptPath == "-") {
        return quellon::sim::run(std::cin, options, std::cout, std::cerr);
    }
    std::error_code ec;
    if (fs::is_directory(*scriptPath, ec)) {
        std::cerr << "quellon-sim: the script " << shown(*scriptPath) << " is a folder\n";
        return quellon::sim::kMalformed;
    }
    std::ifstream script(*scriptPath, std::ios::binary);
    if (!script) {
        std::cerr << "quellon-sim: cannot read the script " << shown(*scriptPath) << ": " << std::strerror(errno)
                  << '\n';
        return quellon::sim::kMalformed;
    }
    return quellon::sim::run(script, options, std::cout, std::cerr);
}
