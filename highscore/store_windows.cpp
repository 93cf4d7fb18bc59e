#include "highscore/store_windows.h"

#include "highscore/seen.h"
#include "highscore/windows_decoder.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace quellon::highscore {
namespace {

constexpr std::size_t kChunk = 16 * 1024;

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (ok()) CloseHandle(h_);
        h_ = h;
    }
    // Closes now so that the caller sees the error.
    bool close() { return CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE h_;
};

// Windows' error codes as the words of the C library, so that a message reads
// the same as on other systems where it can ("No such file or directory").
std::string reasonFor(DWORD error) {
    const std::error_code code(static_cast<int>(error), std::system_category());
    const std::error_condition generic = code.default_error_condition();
    std::string text = generic.category() == std::generic_category() ? generic.message() : code.message();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

// Why a file could not be read, beside Windows' own error codes.
constexpr DWORD kNotRegular = 0xE0000001;  // a folder, a pipe or a device
constexpr DWORD kChanged = 0xE0000002;     // it grew past the cap while it was read

struct FileBytes {
    FileCollector read{0};
    DWORD error = 0;  // none, a Windows error code, kNotRegular or kChanged
};

// As much of the file as its record needs (FileCollector). Only a file on
// disk: not a folder, a pipe or a device.
FileBytes readRegularFile(const std::wstring& file) {
    FileBytes contents;
    const auto failed = [&contents](DWORD error) {
        contents.error = error;
        contents.read = FileCollector(0);
        return contents;
    };
    if (file.empty()) return failed(ERROR_FILE_NOT_FOUND);
    Handle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.ok()) return failed(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return failed(kNotRegular);
    }
    contents.read = FileCollector((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    char buf[kChunk];
    while (const std::size_t wanted = contents.read.wanted()) {
        DWORD n = 0;
        if (!ReadFile(h.get(), buf, static_cast<DWORD>(std::min<std::size_t>(sizeof buf, wanted)), &n, nullptr)) {
            return failed(GetLastError());
        }
        if (n == 0) break;
        contents.read.add(std::string_view(buf, n));
    }
    if (contents.read.grew()) return failed(kChanged);
    return contents;
}

// Virus scanners, indexers, backup tools and another copy's load open
// game.dat for a moment; a file busy that way is tried again for a while.
constexpr auto kBusyWait = std::chrono::seconds(2);

// Calls attempt() (a Windows error code, 0 for done) again while it fails
// with one of busy's codes, for up to kBusyWait; its last code.
template <typename Attempt, typename Busy>
DWORD whileBusy(Attempt attempt, Busy busy) {
    const auto deadline = std::chrono::steady_clock::now() + kBusyWait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const DWORD error = attempt();
        if (error == 0 || !busy(error) || std::chrono::steady_clock::now() + pause > deadline) return error;
        std::this_thread::sleep_for(pause);
        // Short waits: a file that others open again and again is free only
        // between their opens.
        pause = std::min(pause * 2, std::chrono::milliseconds(1));
    }
}

// Another program has it open without sharing, or has locked a range of it.
bool readBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Windows renames nothing onto a file that is open, however it is shared.
bool replaceBusy(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

FileBytes readFile(const std::wstring& file) {
    FileBytes contents;
    whileBusy(
        [&] {
            contents = readRegularFile(file);
            return contents.error;
        },
        readBusy);
    return contents;
}

const LegacyDecoder& systemDecoder() {
    static const WindowsDecoder decoder;
    return decoder;
}

bool writeAll(HANDLE h, std::string_view data) {
    while (!data.empty()) {
        DWORD n = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        if (!WriteFile(h, data.data(), want, &n, nullptr)) return false;
        if (n == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data.remove_prefix(n);
    }
    return true;
}

// What the file holds at the moment of the save, by the load step's rules,
// or why that cannot be known (`problem` set): then the save must not
// replace it.
HighScore currentRecord(const std::wstring& file, const LegacyDecoder& legacy, std::string& problem) {
    const FileBytes contents = readFile(file);
    switch (contents.error) {
        case 0: break;
        // Missing or unreadable: the load step reads these as no record either.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_ACCESS_DENIED: return {};
        case kNotRegular: problem = "not a regular file"; return {};
        case kChanged: problem = "it changed while it was read"; return {};
        default: problem = "cannot read it: " + reasonFor(contents.error); return {};
    }
    try {
        return parseFile(contents.read.start(), legacy);
    } catch (const DecoderUnavailable& e) {
        problem = e.what();
        return {};
    }
}

bool allDigits(std::wstring_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Our temporary files are NAME.new-PROCESS-ATTEMPT, and they exist only
// while their save holds the lock: whatever of them the lock's holder finds
// was left by a save that was killed. Nothing else is touched.
void removeLeftovers(const std::wstring& target) {
    const std::size_t cut = target.find_last_of(L"\\/:") + 1;  // 0 when there is no folder
    const std::wstring folder = target.substr(0, cut);
    const std::wstring prefix = target.substr(cut) + L".new-";
    const std::wstring pattern = target + L".new-*";
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring_view rest = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !rest.starts_with(prefix)) continue;
        rest.remove_prefix(prefix.size());
        const std::size_t dash = rest.find(L'-');
        if (dash == std::wstring_view::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1))) {
            continue;
        }
        DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Held by one save at a time, from reading the file to the rename, and never
// longer (never across a box): another copy of the game waits at the lock,
// one other save at most. game.dat itself cannot be the locked file, since
// Windows renames nothing onto an open file.
constexpr auto kLockWait = std::chrono::seconds(10);

class SaveLock {
public:
    explicit SaveLock(const std::wstring& target) {
        const std::wstring name = target + L".lock";
        file_.reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!file_.ok()) {
            error_ = GetLastError();
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        auto pause = std::chrono::microseconds(200);
        for (;;) {
            OVERLAPPED at{};
            if (LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return;
            const DWORD error = GetLastError();
            if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
                error_ = error;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut_ = true;
                break;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(20'000));
        }
        file_.reset();
    }
    ~SaveLock() {
        if (file_.ok()) {
            OVERLAPPED at{};
            UnlockFileEx(file_.get(), 0, 1, 0, &at);
        }
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    bool held() const { return file_.ok(); }
    // Why not: a Windows error code, or another program held it too long.
    DWORD error() const { return error_; }
    bool timedOut() const { return timedOut_; }

private:
    Handle file_;
    DWORD error_ = 0;
    bool timedOut_ = false;
};

}  // namespace

// Windows' paths are UTF-16; the narrow string() would give the ANSI code
// page, which cannot show every name.
std::string windows::shown(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

HighScore parse(std::string_view bytes) { return parse(bytes, systemDecoder()); }

HighScore windows::read(const std::wstring& file, std::string* problem) { return read(file, systemDecoder(), problem); }

HighScore windows::read(const std::wstring& file, const LegacyDecoder& legacy, std::string* problem) {
    HighScore record;
    std::string why;
    try {
        // Another program that holds the file a while is waited for, as a save waits.
        const FileBytes contents = readFile(file);
        switch (contents.error) {
            case 0: record = parseFile(contents.read.start(), legacy); break;
            // What the load step reads as no file without a word.
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_ACCESS_DENIED:
            case kNotRegular: break;
            case kChanged: why = "it changed while it was read"; break;
            default: why = reasonFor(contents.error); break;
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
            *problem = why.empty() ? std::string() : oneLine("cannot read " + shown(file) + ": " + why);
        } catch (...) {
            // As short as a string holds without allocating.
            *problem = "out of memory";
        }
    }
    try {
        remember(shown(file), record);
    } catch (...) {}
    return record;
}

SaveResult windows::write(const std::wstring& file, const HighScore& record) {
    return write(file, record, systemDecoder());
}

SaveResult windows::write(const std::wstring& file, const HighScore& record, const LegacyDecoder& legacy) {
    SaveResult result;
    try {
        result.line = format(record);
        const std::string shownFile = shown(file);
        const auto failWith = [&](const std::string& reason) {
            result.error = saveErrorLine(shownFile, reason);
            return result;
        };
        const auto fail = [&](DWORD error) { return failWith(reasonFor(error)); };

        // Only a file is ever replaced, never a folder in its place.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return failWith(std::generic_category().message(EISDIR));
        }

        const SaveLock lock(file);
        if (lock.timedOut()) return failWith("another program has held its lock for 10 seconds");
        if (!lock.held()) return fail(lock.error());
        // Another copy may have saved a record at least as high since this
        // one read the file; that record stays. A file whose record cannot be
        // known is not replaced either.
        std::string readProblem;
        const HighScore onFile = currentRecord(file, legacy, readProblem);
        if (!readProblem.empty()) return failWith(readProblem);
        if (fileKeepsItsRecord(onFile, lastSeen(shownFile), record)) {
            result.ok = true;
            result.kept = true;
            return result;
        }
        removeLeftovers(file);

        std::wstring temp;
        Handle h;
        for (unsigned attempt = 0; !h.ok(); ++attempt) {
            temp = file + L".new-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
            h.reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!h.ok() && (GetLastError() != ERROR_FILE_EXISTS || attempt == 100)) return fail(GetLastError());
        }
        // From here on, every early return removes the temporary file.
        struct Remover {
            const wchar_t* path;
            ~Remover() {
                if (path != nullptr) DeleteFileW(path);
            }
        } remover{temp.c_str()};

        if (!writeAll(h.get(), result.line)) return fail(GetLastError());
        if (!FlushFileBuffers(h.get())) return fail(GetLastError());
        if (!h.close()) return fail(GetLastError());
        const DWORD replaced = whileBusy(
            [&]() -> DWORD {
                const bool moved =
                    MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
                return moved ? 0 : GetLastError();
            },
            replaceBusy);
        if (replaced != 0) return fail(replaced);
        remover.path = nullptr;
        result.ok = true;
        rememberWritten(shownFile, result.line, legacy);
    } catch (...) {
        // Only allocations throw here, all before the rename.
        result.ok = false;
        try {
            result.error = "cannot write " + shown(file) + ": out of memory";
        } catch (...) {}
    }
    return result;
}

}  // namespace quellon::highscore
