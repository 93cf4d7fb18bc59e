#include "highscore/store.h"

#include "highscore/iconv_decoder.h"
#include "highscore/seen.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace quellon::highscore {
namespace {

constexpr std::size_t kChunk = 16 * 1024;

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
    FileCollector read{0};
    int error = 0;  // why it could not be read: an errno or kNotRegular
};

// Not an errno: the name is there but is no regular file.
constexpr int kNotRegular = -1;

// As much of the file as its record needs (FileCollector).
FileBytes readRegularFile(const std::filesystem::path& file) {
    FileBytes contents;
    const auto failed = [&contents](int error) {
        contents.error = error;
        contents.read = FileCollector(0);
        return std::move(contents);
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return failed(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return failed(errno);
    if (!S_ISREG(st.st_mode)) return failed(kNotRegular);
    contents.read = FileCollector(static_cast<std::uint64_t>(st.st_size));
    char buf[kChunk];
    while (const std::size_t wanted = contents.read.wanted()) {
        const ssize_t n = ::read(fd.get(), buf, std::min(sizeof buf, wanted));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (n == 0) break;
        contents.read.add(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    if (contents.read.grew()) return failed(EAGAIN);  // it grew past the cap while we read it
    return contents;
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

// Only names that a save makes: PREFIX, digits, a dash, digits.
bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    return dash != std::string_view::npos && allDigits(name.substr(0, dash)) && allDigits(name.substr(dash + 1));
}

// A writer holds a lock on its temporary file from its creation to the
// rename, so a leftover whose lock can be had belongs to a save that was
// killed. Unlike asking whether the PID in its name lives, this holds for a
// writer in another PID namespace (a container, a sandbox) too. Runs under
// the folder's lock, under which every writer creates and locks its file.
void removeStaleTemporaries(const std::filesystem::path& folder, std::string_view prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name, prefix)) continue;
        Fd fd(::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is at work
        struct stat named {};
        // Only the very file that was checked, should the name have moved on.
        if (::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Two copies of the game save one at a time: each holds the lock of the
// folder from reading the file to the rename, and never longer (never
// across a box), so a copy's wait is one other save at most.
constexpr auto kLockWait = std::chrono::seconds(10);

class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), openError_(fd_.get() < 0 ? errno : 0) {}

    // 0 when held, else an errno, or -1 when another program held it too
    // long. A folder that this user may write but not read cannot be locked;
    // a save there goes on unguarded, as it did before locks.
    int take() {
        if (fd_.get() < 0) return openError_ == EACCES ? 0 : openError_;
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        auto pause = std::chrono::microseconds(200);
        while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            // A file system without locks gives no guard and no reason to fail.
            if (errno != EWOULDBLOCK) return 0;
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(20'000));
        }
        return 0;
    }

private:
    Fd fd_;
    int openError_;
};

// What the file holds at the moment of the save, by the load step's rules,
// or why that cannot be known (`problem` set): then the save must not
// replace it.
HighScore currentRecord(const std::filesystem::path& file, const LegacyDecoder& legacy, std::string& problem) {
    const FileBytes contents = readRegularFile(file);
    switch (contents.error) {
        case 0: break;
        // Missing or unreadable: the load step reads these as no record either.
        case ENOENT:
        case EACCES:
        case EPERM: return {};
        case kNotRegular: problem = "not a regular file"; return {};
        case EAGAIN: problem = "it changed while it was read"; return {};
        default: problem = "cannot read it: " + std::generic_category().message(contents.error); return {};
    }
    try {
        return parseFile(contents.read.start(), legacy);
    } catch (const DecoderUnavailable& e) {
        problem = e.what();
        return {};
    }
}

const LegacyDecoder& systemDecoder() {
    static const IconvDecoder decoder;
    return decoder;
}

}  // namespace

HighScore parse(std::string_view bytes) { return parse(bytes, systemDecoder()); }

HighScore read(const std::filesystem::path& file, std::string* problem) { return read(file, systemDecoder(), problem); }

HighScore read(const std::filesystem::path& file, const LegacyDecoder& legacy, std::string* problem) {
    HighScore record;
    std::string why;
    try {
        const FileBytes contents = readRegularFile(file);
        switch (contents.error) {
            case 0: record = parseFile(contents.read.start(), legacy); break;
            // What the load step reads as no file without a word.
            case ENOENT:
            case ENOTDIR:
            case ELOOP:
            case EACCES:
            case EPERM:
            case kNotRegular: break;
            case EAGAIN: why = "it changed while it was read"; break;
            default: why = std::generic_category().message(contents.error); break;
        }
    } catch (const DecoderUnavailable& e) {
        record = {};
        try {
            why = e.what();
        } catch (...) {
            why = "out of memory";
        }
    } catch (...) {
        // Out of memory for the name: the game starts as if there were no
        // file, and its save, which reads the file again, replaces it only
        // with a higher score.
        why = "out of memory";
        record = {};
    }
    if (problem != nullptr) {
        try {
            *problem = why.empty() ? std::string() : oneLine("cannot read " + file.string() + ": " + why);
        } catch (...) {
            // As short as a string holds without allocating.
            *problem = "out of memory";
        }
    }
    remember(file.native(), record);
    return record;
}

SaveResult write(const std::filesystem::path& file, const HighScore& record) {
    return write(file, record, systemDecoder());
}

SaveResult write(const std::filesystem::path& file, const HighScore& record, const LegacyDecoder& legacy) {
    SaveResult result;
    try {
        result.line = format(record);
        std::string linkProblem;
        const std::filesystem::path target = writeTarget(file, linkProblem);
        // A link's message also names the file that could not be written.
        const std::string shown = target == file ? file.string() : file.string() + " -> " + target.string();
        const auto failWith = [&](const std::string& reason) {
            result.error = saveErrorLine(shown, reason);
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

        FolderLock lock(folder);
        if (const int err = lock.take(); err != 0) {
            return err < 0 ? failWith("another program has held its folder's lock for 10 seconds") : fail(err);
        }
        std::string readProblem;
        const HighScore onFile = currentRecord(target, legacy, readProblem);
        if (!readProblem.empty()) return failWith(readProblem);
        if (fileKeepsItsRecord(onFile, lastSeen(file.native()), record)) {
            result.ok = true;
            result.kept = true;
            return result;
        }
        removeStaleTemporaries(folder, target.filename().native() + ".new-");

        // A name of our own rather than mkstemp's, whose mode 0600 would stay
        // with the new game.dat; open gives the usual mode under the umask.
        std::string temp;
        Fd fd(-1);
        for (unsigned attempt = 0; fd.get() < 0; ++attempt) {
            temp = target.native() + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd.get() < 0 && (errno != EEXIST || attempt == 100)) {
                // The file that could not be made, which is not game.dat.
                const int err = errno;
                result.error =
                    saveErrorLine(shown, "cannot create " + temp + ": " + std::generic_category().message(err));
                return result;
            }
        }
        // From here on, every early return removes the temporary file.
        struct Unlinker {
            const char* path;
            ~Unlinker() {
                if (path != nullptr) ::unlink(path);
            }
        } unlinker{temp.c_str()};
        // Held until the file is renamed: it tells a live save from a killed one.
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {}

        if (!writeAll(fd.get(), result.line)) return fail(errno);
        if (!syncFd(fd.get())) return fail(errno);
        if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
        unlinker.path = nullptr;
        result.ok = true;
        rememberWritten(file.native(), result.line, legacy);
        // The data is on disk (fsync said so), so a late error of close
        // changes nothing.
        fd.close();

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
