#include "shell/highscore.h"

#include "shell/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

namespace quellon::highscore {
namespace {

constexpr off_t kMaxFileSize = off_t{64} * 1024 * 1024;
constexpr std::size_t kChunk = 16 * 1024;

// A comma or any line end ends a field; only a quoted field may span line
// ends, and whatever follows its closing quote up to the next end is dropped.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next() {
        if (pos_ >= text_.size()) return std::nullopt;
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        std::string_view field;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            const std::size_t close = text_.find('"', pos_ + 1);
            if (close == std::string_view::npos) {
                field = text_.substr(pos_ + 1);
                pos_ = text_.size();
                return field;
            }
            field = text_.substr(pos_ + 1, close - pos_ - 1);
            pos_ = endOfField(close + 1);
        } else {
            const std::size_t end = endOfField(pos_);
            field = text_.substr(pos_, end - pos_);
            while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
            pos_ = end;
        }
        skipDelimiter();
        return field;
    }

private:
    std::size_t endOfField(std::size_t from) const {
        const std::size_t end = text_.find_first_of(",\r\n", from);
        return end == std::string_view::npos ? text_.size() : end;
    }

    void skipDelimiter() {
        if (pos_ >= text_.size()) return;
        const char c = text_[pos_++];
        if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::int64_t scoreOf(std::string_view field) {
    if (field.empty()) return 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
    }
    const std::size_t firstNonZero = field.find_first_not_of('0');
    if (firstNonZero == std::string_view::npos) return 0;
    field.remove_prefix(firstNonZero);
    if (field.size() > 10) return 0;  // more digits than kMaxScore has
    std::int64_t value = 0;
    for (char c : field) value = value * 10 + (c - '0');
    return value <= kMaxScore ? value : 0;
}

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

std::optional<std::string> readRegularFile(const std::filesystem::path& file) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[kChunk];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxFileSize)) {
            return std::nullopt;  // it grew while we read it
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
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

std::string errorLine(const std::filesystem::path& file, const std::string& reason) {
    std::string line = "cannot write " + file.string() + ": " + reason;
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = '?';
    }
    return line;
}

}  // namespace

HighScore parse(std::string_view bytes) {
    std::string decoded;
    std::string_view text = bytes;
    if (!text::isValidUtf8(bytes)) {
        decoded = text::gb18030ToUtf8(bytes);
        text = decoded;
    }
    FieldReader reader(text);
    HighScore record;
    if (const auto first = reader.next()) record.score = scoreOf(*first);
    if (const auto second = reader.next()) record.name = std::string(*second);
    return record;
}

HighScore read(const std::filesystem::path& file) {
    try {
        if (const auto bytes = readRegularFile(file)) return parse(*bytes);
    } catch (...) {
        // Out of memory for the name: the game starts as if there were no file.
    }
    return {};
}

std::string cleanName(std::string_view name) {
    std::string clean;
    clean.reserve(name.size());
    for (char c : name) {
        if (c != '"' && c != '\r' && c != '\n') clean += c;
    }
    return clean;
}

std::string format(const HighScore& record) {
    // Clamped so that the line always reads back as the score it holds.
    std::int64_t score = record.score;
    if (score < 0) score = 0;
    if (score > kMaxScore) score = kMaxScore;
    return std::to_string(score) + ",\"" + cleanName(record.name) + "\"\r\n";
}

SaveResult write(const std::filesystem::path& file, const HighScore& record) {
    SaveResult result;
    try {
        result.line = format(record);
        std::filesystem::path folder = file.parent_path();
        if (folder.empty()) folder = ".";
        const auto fail = [&](int err) {
            result.error = errorLine(file, std::generic_category().message(err));
            return result;
        };

        // A name of our own rather than mkstemp's, whose mode 0600 would stay
        // with the new game.dat; open gives the usual mode under the umask.
        std::string temp;
        Fd fd(-1);
        for (unsigned attempt = 0; fd.get() < 0; ++attempt) {
            temp = file.native() + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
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
        if (::rename(temp.c_str(), file.c_str()) != 0) return fail(errno);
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
        } catch (...) {
        }
    }
    return result;
}

}  // namespace quellon::highscore
