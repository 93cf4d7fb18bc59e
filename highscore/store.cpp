#include "highscore/store.h"

#include "highscore/iconv_decoder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

namespace quellon::highscore {
namespace {

constexpr off_t kMaxFileSize = off_t{64} * 1024 * 1024;
constexpr std::size_t kChunk = 16 * 1024;
constexpr std::size_t kPrefixSize = 64 * 1024;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now so that the caller sees the error.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

struct FileBytes {
    std::string bytes;
    bool whole = true;  // false: only the beginning of a file above the cap
};

// The whole file, or the first kPrefixSize bytes of one above kMaxFileSize.
std::optional<FileBytes> readRegularFile(const std::filesystem::path& file) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileBytes contents;
    contents.whole = st.st_size <= kMaxFileSize;
    const std::size_t limit = contents.whole ? static_cast<std::size_t>(kMaxFileSize) : kPrefixSize;
    std::string& bytes = contents.bytes;
    bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), limit));
    char buf[kChunk];
    // One byte past the limit tells a file that grew from one that fits.
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd.get(), buf, std::min(sizeof buf, limit + 1 - bytes.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return contents;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    if (!contents.whole) {
        bytes.resize(limit);
        return contents;
    }
    return std::nullopt;  // it grew past the cap while we read it
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool syncFd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// As the kernel's own limit on links in one path.
constexpr int kMaxLinks = 40;

// Where a write to `file` lands. A link is followed to the file it names, so
// that a player's deliberate link stays a link; a dangling one names the file
// to create. Only links of the player's own are followed: one that another
// user made could otherwise aim the save at any file the player may replace,
// root's whole system included. `problem` is empty or why the save cannot go on.
std::filesystem::path writeTarget(const std::filesystem::path& file, std::string& problem) {
    const auto because = [&problem](int err) { problem = std::generic_category().message(err); };
    std::filesystem::path path = file;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) because(errno);
            return path;
        }
        if (!S_ISLNK(st.st_mode)) return path;
        if (st.st_uid != ::geteuid()) {
            problem = "a link that another user owns";
            return path;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0 || static_cast<std::size_t>(n) == sizeof buf) {
            because(n < 0 ? errno : ENAMETOOLONG);
            return path;
        }
        const std::filesystem::path to(std::string(buf, static_cast<std::size_t>(n)));
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    because(ELOOP);
    return path;
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A save killed between creating its temporary file and the rename leaves
// that file behind. The next save removes the ones whose process is gone;
// a running process's file is never touched, so two games can save at once.
void removeStaleTemporaries(const std::filesystem::path& folder, std::string_view prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view rest = entry->d_name;
        if (!rest.starts_with(prefix)) continue;
        rest.remove_prefix(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1))) {
            continue;
        }
        pid_t pid = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
        if (ec != std::errc() || pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

std::string errorLine(const std::string& file, const std::string& reason) {
    std::string line = "cannot write " + file + ": " + reason;
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = '?';
    }
    return line;
}

}  // namespace

std::string shownPath(const std::filesystem::path& path) { return path.string(); }

HighScore parse(std::string_view bytes) {
    static const IconvDecoder decoder;
    return parse(bytes, decoder);
}

HighScore read(const std::filesystem::path& file) {
    try {
        if (const auto bytes = readRegularFile(file)) {
            return bytes->whole ? parse(bytes->bytes) : parseBeginning(bytes->bytes);
        }
    } catch (...) {
        // Out of memory for the name: the game starts as if there were no file.
    }
    return {};
}

SaveResult write(const std::filesystem::path& file, const HighScore& record) {
    SaveResult result;
    try {
        result.line = format(record);
        std::string linkProblem;
        const std::filesystem::path target = writeTarget(file, linkProblem);
        // A link's message also names the file that could not be written.
        const std::string shown = target == file ? file.string() : file.string() + " -> " + target.string();
        const auto failWith = [&](const std::string& reason) {
            result.error = errorLine(shown, reason);
            return result;
        };
        const auto fail = [&](int err) { return failWith(std::generic_category().message(err)); };
        if (!linkProblem.empty()) return failWith(linkProblem);

        // Only a regular file is ever replaced: not a folder, a FIFO or a
        // device that a link may name.
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return S_ISDIR(st.st_mode) ? fail(EISDIR) : failWith("not a regular file");
        }
        std::filesystem::path folder = target.parent_path();
        if (folder.empty()) folder = ".";
        removeStaleTemporaries(folder, target.filename().native() + ".new-");

        // A name of our own rather than mkstemp's, whose mode 0600 would stay
        // with the new game.dat; open gives the usual mode under the umask.
        std::string temp;
        Fd fd(-1);
        for (unsigned attempt = 0; fd.get() < 0; ++attempt) {
            temp = target.native() + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd.get() < 0 && (errno != EEXIST || attempt == 100)) return fail(errno);
        }
        // From here on, every early return removes the temporary file.
        struct Unlinker {
            const char* path;
            ~Unlinker() {
                if (path != nullptr) ::unlink(path);
            }
        } unlinker{temp.c_str()};

        if (!writeAll(fd.get(), result.line)) return fail(errno);
        if (!syncFd(fd.get())) return fail(errno);
        if (fd.close() != 0 && errno != EINTR) return fail(errno);
        if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
        unlinker.path = nullptr;
        result.ok = true;

        // Makes the rename durable. The new file is already in place, which is
        // what ok reports, so a folder that cannot be synced is no failure.
        Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0) syncFd(dir.get());
    } catch (...) {
        // Only allocations throw here, all before the rename.
        result.ok = false;
        try {
            result.error = "cannot write " + file.string() + ": out of memory";
        } catch (...) {}
    }
    return result;
}

}  // namespace quellon::highscore
