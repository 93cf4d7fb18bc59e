// quellon-sim [--dir DIR] [--seed N] [SCRIPT]
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "sim/runner.h"

namespace {

// The script from a file descriptor: a read error is thrown, so that it is
// reported instead of being taken for the end of the script.
class ScriptBuffer : public std::streambuf {
public:
    explicit ScriptBuffer(int fd) : fd_(fd) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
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

int usage(std::string_view problem) {
    std::cerr << "quellon-sim: " << problem << "\nusage: quellon-sim [--dir DIR] [--seed N] [SCRIPT]\n";
    return quellon::sim::kMalformed;
}

}  // namespace

int main(int argc, char** argv) {
    // Under a file size limit the save fails with EFBIG, as saves fail.
    std::signal(SIGXFSZ, SIG_IGN);
    if (reopenClosedStandardStreams()) {
        std::cerr << "quellon-sim: standard output is closed, so the transcript cannot be written\n";
        return quellon::sim::kMalformed;
    }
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
    int fd = 0;
    if (scriptPath != nullptr && std::string_view(scriptPath) != "-") {
        if (std::filesystem::is_directory(scriptPath, ec)) {
            std::cerr << "quellon-sim: the script " << scriptPath << " is a folder\n";
            return quellon::sim::kMalformed;
        }
        fd = ::open(scriptPath, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::cerr << "quellon-sim: cannot read the script " << scriptPath << ": " << std::strerror(errno) << '\n';
            return quellon::sim::kMalformed;
        }
    }
    ScriptBuffer buffer(fd);
    std::istream script(&buffer);
    return quellon::sim::run(script, options, std::cout, std::cerr);
}
