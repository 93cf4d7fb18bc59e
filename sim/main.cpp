// quellon-sim [--dir DIR] [--seed N] [SCRIPT], --help, --version
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "sim/runner.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
int readSome(int fd, char* buffer, unsigned size) { return ::_read(fd, buffer, size); }
#else
ssize_t readSome(int fd, char* buffer, std::size_t size) { return ::read(fd, buffer, size); }
#endif

// The script from a file descriptor: a read error is thrown, so that it is
// reported instead of being taken for the end of the script.
class ScriptBuffer : public std::streambuf {
public:
    explicit ScriptBuffer(int fd) : fd_(fd) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            const auto n = readSome(fd_, buffer_, sizeof buffer_);
            if (n > 0) {
                setg(buffer_, buffer_, buffer_ + n);
                return traits_type::to_int_type(*gptr());
            }
            if (n == 0) return traits_type::eof();
            if (errno != EINTR) throw std::system_error(errno, std::generic_category());
        }
    }

private:
    int fd_;
    char buffer_[64 * 1024];
};

#ifndef _WIN32
// A closed standard stream would hand its number to the next file opened
// (game.dat's new copy, say), and the transcript would go into that file.
// Each closed one gets /dev/null; true when standard output was closed.
bool reopenClosedStandardStreams() {
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);  // takes the lowest free number: fd
        outputClosed = outputClosed || fd == 1;
    }
    return outputClosed;
}
#endif

constexpr std::string_view kUsage = "quellon-sim [--dir DIR] [--seed N] [SCRIPT]";

int usage(std::string_view problem) {
    std::cerr << "quellon-sim: " << problem << "\nusage: " << kUsage << '\n';
    return quellon::sim::kMalformed;
}

int help() {
    std::cout << "Usage: " << kUsage << "\n"
              << "Play the game without a window: run SCRIPT's events (standard input without\n"
                 "SCRIPT) and print what the game did, one line for each.\n"
                 "\n"
                 "  --dir DIR   the program's folder, where game.dat is read and written\n"
                 "              (default: the current folder)\n"
                 "  --seed N    seeds the random draws that the script does not queue\n"
                 "  --help      display this help and exit\n"
                 "  --version   output version information and exit\n"
                 "\n"
                 "Exit status: 0 the script ran to its end, 2 a malformed line or a usage error,\n"
                 "3 a box that needed an answer the script did not queue, 4 several drop timers\n"
                 "running at once.\n";
    return std::cout.flush() ? 0 : quellon::sim::kMalformed;
}

int version() {
    std::cout << "quellon-sim " QUELLON_VERSION "\n";
    return std::cout.flush() ? 0 : quellon::sim::kMalformed;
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

int openScript(const fs::path& path) {
#ifdef _WIN32
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The transcript's bytes as they are: no CR before each LF, no end at a ^Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    // Under a file size limit the save fails with EFBIG, as saves fail.
    std::signal(SIGXFSZ, SIG_IGN);
    if (reopenClosedStandardStreams()) {
        std::cerr << "quellon-sim: standard output is closed, so the transcript cannot be written\n";
        return quellon::sim::kMalformed;
    }
#endif
    quellon::sim::Options options;
    std::optional<fs::path> scriptPath;
    const std::vector<fs::path> args = arguments(argc, argv);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = shown(args[i]);
        if (arg == "--help") return help();
        if (arg == "--version") return version();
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
    int fd = 0;
    if (scriptPath && *scriptPath != "-") {
        std::error_code ec;
        if (fs::is_directory(*scriptPath, ec)) {
            std::cerr << "quellon-sim: the script " << shown(*scriptPath) << " is a folder\n";
            return quellon::sim::kMalformed;
        }
        fd = openScript(*scriptPath);
        if (fd < 0) {
            std::cerr << "quellon-sim: cannot read the script " << shown(*scriptPath) << ": " << std::strerror(errno)
                      << '\n';
            return quellon::sim::kMalformed;
        }
    }
    ScriptBuffer buffer(fd);
    std::istream script(&buffer);
    return quellon::sim::run(script, options, std::cout, std::cerr);
}
