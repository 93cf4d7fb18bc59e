// The Windows store's own parts: the compare under the lock, the leftovers of
// killed saves, saves of several copies at once, and saves while another
// process has game.dat open. That process is this program again, started
// with --hold (see holdMain).
#include "highscore/store.h"
#include "highscore/places.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/files.h"

namespace fs = std::filesystem;
namespace hs = quellon::highscore;
using quellon::HighScore;

namespace {

// How a holder has game.dat open: as the game's own reads do, as a program
// that shares nothing does, or shared but locked, as backup tools do.
enum class Hold { Shared, Exclusive, Locked, Loading };

constexpr std::wstring_view holdNames[] = {L"shared", L"exclusive", L"locked", L"loading"};

// True while some process holds the save lock beside `file`: a save has begun.
bool saveUnderWay(const std::wstring& file) {
    const HANDLE lock = CreateFileW((file + L".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED at{};
    const bool free = LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    if (free) UnlockFileEx(lock, 0, 1, 0, &at);
    CloseHandle(lock);
    return !free;
}

// quellon-test --hold HOW FILE READY RELEASE: opens FILE as HOW says, sets
// the event READY and keeps the file until RELEASE is set, or, with RELEASE
// "-", until a save has been under way for a fifth of a second. A "loading"
// holder instead reads the file again and again, as copies that start do.
int holdMain(int argc, wchar_t** argv) {
    if (argc != 6) return 2;
    const std::wstring_view how = argv[2];
    const std::wstring file = argv[3];
    const auto found = std::find(std::begin(holdNames), std::end(holdNames), how);
    if (found == std::end(holdNames)) return 2;
    const auto hold = static_cast<Hold>(found - std::begin(holdNames));
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);
    const HANDLE release = std::wcscmp(argv[5], L"-") == 0 ? nullptr : OpenEventW(SYNCHRONIZE, FALSE, argv[5]);
    if (ready == nullptr) return 3;
    const auto released = [&] { return release != nullptr && WaitForSingleObject(release, 0) == WAIT_OBJECT_0; };

    if (hold == Hold::Loading) {
        SetEvent(ready);
        while (!released()) hs::read(file);
        return 0;
    }
    const DWORD share = hold == Hold::Exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 4;
    OVERLAPPED at{};
    if (hold == Hold::Locked && !LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at)) return 5;
    SetEvent(ready);
    if (release != nullptr) {
        WaitForSingleObject(release, INFINITE);
    } else {
        while (!saveUnderWay(file)) Sleep(2);
        Sleep(200);
    }
    CloseHandle(h);
    return 0;
}

// Another process of this program, holding a file as holdMain does.
class Holder {
public:
    // untilReleased: false lets the holder go by itself, soon after a save begins.
    Holder(Hold how, const fs::path& file, bool untilReleased) {
        static int count = 0;
        const std::wstring base =
            L"Local\\quellon-holder-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
        const std::wstring readyName = base + L"-ready";
        const std::wstring releaseName = untilReleased ? base + L"-release" : L"-";
        ready_ = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        if (untilReleased) release_ = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" --hold " +
                            std::wstring(holdNames[static_cast<int>(how)]) + L" \"" + file.native() + L"\" " +
                            readyName + L" " + releaseName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
            return;
        }
        CloseHandle(process_.hThread);
        // Ready, or ended without getting there.
        const HANDLE either[] = {ready_, process_.hProcess};
        started_ = WaitForMultipleObjects(2, either, FALSE, 30'000) == WAIT_OBJECT_0;
    }
    ~Holder() {
        finish();
        if (process_.hProcess != nullptr) CloseHandle(process_.hProcess);
        if (ready_ != nullptr) CloseHandle(ready_);
        if (release_ != nullptr) CloseHandle(release_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool holding() const { return started_; }
    // Lets go, if it has not, and waits for it to end; its exit status.
    DWORD finish() {
        if (process_.hProcess == nullptr) return 1;
        if (release_ != nullptr) SetEvent(release_);
        WaitForSingleObject(process_.hProcess, 30'000);
        DWORD status = 1;
        GetExitCodeProcess(process_.hProcess, &status);
        return status;
    }

private:
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

class WindowsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = quellon::testing::scratchFolder("ws");
        ASSERT_FALSE(folder_.empty());
        file_ = folder_ / "game.dat";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::set<std::wstring> listing() const {
        std::set<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().native());
        return names;
    }

    fs::path folder_;
    fs::path file_;
};

// A record that another copy saved since this one read the file stays when
// it is higher, and when it is equal, as it was reached first; what this
// copy read itself it rewrites at an equal score.
TEST_F(WindowsStoreTest, AHigherScoreOnDiskIsKept) {
    struct Case {
        const char* what;
        std::string before;
        bool readByThisCopy;  // else another copy saved it after this one found no file
        HighScore record;
        bool kept;
        std::string after;
    };
    const Case cases[] = {
        {"higher on disk", "90,\"other\"\r\n", false, {50, "me"}, true, "90,\"other\"\r\n"},
        {"equal on disk", "50,\"other\"\r\n", false, {50, "me"}, true, "50,\"other\"\r\n"},
        {"equal on disk, as this copy read it", "50,\"other\"\r\n", true, {50, "me"}, false, "50,\"me\"\r\n"},
        {"lower on disk", "10,\"other\"\r\n", false, {50, "me"}, false, "50,\"me\"\r\n"},
        {"no score on disk", "x,\"other\"\r\n", false, {0, "me"}, true, "x,\"other\"\r\n"},
        {"no score on disk, as this copy read it", "x,\"other\"\r\n", true, {0, "me"}, false, "0,\"me\"\r\n"},
        {"legacy file, higher", "90,\"\xD5\xC5\"\r\n", false, {50, "me"}, true, "90,\"\xD5\xC5\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file_);
        if (!c.readByThisCopy) hs::read(file_);
        ASSERT_TRUE(quellon::testing::writeFile(file_, c.before));
        if (c.readByThisCopy) hs::read(file_);
        const hs::SaveResult saved = hs::write(file_, c.record);
        EXPECT_TRUE(saved.ok) << saved.error;
        EXPECT_EQ(saved.kept, c.kept);
        EXPECT_EQ(saved.line, hs::format(c.record));
        EXPECT_EQ(quellon::testing::readFile(file_), c.after);
    }
}

// The lock file stays (removing it would let two saves hold two locks) and
// is hidden from the player's view of the folder.
TEST_F(WindowsStoreTest, TheLockStaysHiddenBesideTheFile) {
    ASSERT_TRUE(hs::write(file_, {1, "a"}).ok);
    ASSERT_TRUE(hs::write(file_, {2, "b"}).ok);
    EXPECT_EQ(listing(), (std::set<std::wstring>{L"game.dat", L"game.dat.lock"}));
    const DWORD attributes = GetFileAttributesW((folder_ / "game.dat.lock").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
}

// A temporary file exists only under the lock, so the next save removes the
// ones it finds; the player's own files with similar names stay.
TEST_F(WindowsStoreTest, NextSaveRemovesWhatAKilledSaveLeft) {
    const std::set<std::wstring> stale = {L"game.dat.new-4242-0", L"game.dat.new-17-3"};
    const std::set<std::wstring> kept = {L"game.dat.new-4242",    L"game.dat.new-1-2-3", L"game.dat.new-x-0",
                                         L"game.dat.new-4-0.bak", L"other.dat.new-1-0",  L"game.dat.old"};
    for (const auto& name : stale) ASSERT_TRUE(quellon::testing::writeFile(folder_ / name, "10,\"half"));
    for (const auto& name : kept) ASSERT_TRUE(quellon::testing::writeFile(folder_ / name, "mine"));
    fs::create_directory(folder_ / L"game.dat.new-9-9");

    const hs::SaveResult saved = hs::write(file_, {6, "new"});
    ASSERT_TRUE(saved.ok) << saved.error;
    std::set<std::wstring> expected = kept;
    expected.insert({L"game.dat", L"game.dat.lock", L"game.dat.new-9-9"});
    EXPECT_EQ(listing(), expected);
    for (const auto& name : kept) EXPECT_EQ(quellon::testing::readFile(folder_ / name), "mine");
}

// Copies of the game that save at once: each reads, compares and replaces
// under the lock, so the best score of all is what stays, whatever the order.
TEST_F(WindowsStoreTest, SavesAtOnceKeepTheBestScore) {
    constexpr int kCopies = 4;
    constexpr int kSaves = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> copies;
    for (int copy = 0; copy < kCopies; ++copy) {
        copies.emplace_back([&, copy] {
            for (int i = 0; i < kSaves; ++i) {
                // Scores that go up and down, each copy in its own pattern.
                const int score = (i * 7 + copy * 13) % 97;
                if (!hs::write(file_, {score, "copy" + std::to_string(copy)}).ok) ++failures;
            }
        });
    }
    for (auto& copy : copies) copy.join();
    EXPECT_EQ(failures, 0);
    int best = 0;
    for (int copy = 0; copy < kCopies; ++copy) {
        for (int i = 0; i < kSaves; ++i) best = std::max(best, (i * 7 + copy * 13) % 97);
    }
    EXPECT_EQ(hs::read(file_).score, best);
    EXPECT_EQ(listing(), (std::set<std::wstring>{L"game.dat", L"game.dat.lock"}));
}

constexpr Hold holds[] = {Hold::Shared, Hold::Exclusive, Hold::Locked};
std::string holdName(Hold how) {
    const std::wstring_view name = holdNames[static_cast<int>(how)];
    return std::string(name.begin(), name.end());  // the names are ASCII
}

// Held for a moment, as scanners and indexers do: the save waits it out.
TEST_F(WindowsStoreTest, ASaveWaitsForAFileHeldForAMoment) {
    for (const Hold how : holds) {
        SCOPED_TRACE(holdName(how));
        ASSERT_TRUE(quellon::testing::writeFile(file_, "10,\"old\"\r\n"));
        Holder holder(how, file_, false);
        ASSERT_TRUE(holder.holding());
        const hs::SaveResult saved = hs::write(file_, {20, "new"});
        EXPECT_TRUE(saved.ok) << saved.error;
        EXPECT_EQ(holder.finish(), 0u);
        EXPECT_EQ(quellon::testing::readFile(file_), "20,\"new\"\r\n");
        EXPECT_EQ(listing(), (std::set<std::wstring>{L"game.dat", L"game.dat.lock"}));
    }
}

// Held past the wait: the save fails as any failed save does, and the old
// record, and only it, is left.
TEST_F(WindowsStoreTest, AFileHeldTooLongKeepsTheOldRecord) {
    for (const Hold how : holds) {
        SCOPED_TRACE(holdName(how));
        ASSERT_TRUE(quellon::testing::writeFile(file_, "10,\"old\"\r\n"));
        Holder holder(how, file_, true);
        ASSERT_TRUE(holder.holding());
        const hs::SaveResult saved = hs::write(file_, {20, "new"});
        EXPECT_FALSE(saved.ok);
        EXPECT_TRUE(saved.error.starts_with("cannot write " + file_.string() + ": ")) << saved.error;
        EXPECT_EQ(holder.finish(), 0u);
        EXPECT_EQ(quellon::testing::readFile(file_), "10,\"old\"\r\n");
        EXPECT_EQ(listing(), (std::set<std::wstring>{L"game.dat", L"game.dat.lock"}));
        // Nothing stays stuck: the next save goes through.
        EXPECT_TRUE(hs::write(file_, {20, "new"}).ok);
    }
}

// Held past the wait at the window's read: the game starts as without a
// file and says why, so that its end can tell the player; once free, the
// file reads as it is, without a word.
// Wine lets another process read a locked range, so the file is held here by
// an open that shares nothing.
TEST_F(WindowsStoreTest, AReadOfAFileHeldTooLongSaysWhy) {
    {
        ASSERT_TRUE(quellon::testing::writeFile(file_, "10,\"old\"\r\n"));
        Holder holder(Hold::Exclusive, file_, true);
        ASSERT_TRUE(holder.holding());
        std::string problem;
        const HighScore held = hs::read(file_, &problem);
        EXPECT_EQ(held.score, 0);
        EXPECT_TRUE(problem.starts_with("cannot read " + file_.string() + ": ")) << problem;
        EXPECT_EQ(holder.finish(), 0u);
        problem.clear();
        const HighScore free = hs::read(file_, &problem);
        EXPECT_EQ(free.score, 10);
        EXPECT_EQ(problem, "");
    }
}

// A copy that starts reads game.dat without the save lock; a save in the
// middle of those reads still replaces the file, every time.
TEST_F(WindowsStoreTest, ASaveBesideACopyThatStartsLosesNothing) {
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const HighScore record{100 + round, "new"};
        ASSERT_TRUE(quellon::testing::writeFile(file_, hs::format({round, "old"})));
        Holder loader(Hold::Loading, file_, true);
        ASSERT_TRUE(loader.holding());
        const hs::SaveResult saved = hs::write(file_, record);
        EXPECT_EQ(loader.finish(), 0u);
        EXPECT_TRUE(saved.ok) << saved.error;
        EXPECT_EQ(quellon::testing::readFile(file_), hs::format(record));
    }
}

TEST_F(WindowsStoreTest, NamesOutsideTheCodePageSurviveInPaths) {
    const fs::path folder = folder_ / L"\u5f20\u4e09 \u00e9";
    ASSERT_TRUE(fs::create_directory(folder));
    const hs::SaveResult saved = hs::write(folder / "game.dat", {7, "x"});
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(hs::read(folder / "game.dat").score, 7);
}

TEST_F(WindowsStoreTest, AWritableFolderIsNotRefused) {
    EXPECT_FALSE(quellon::gamefile::refusesWrites(folder_));
    EXPECT_FALSE(quellon::gamefile::refusesWrites(folder_ / "missing"));
    EXPECT_EQ(listing(), std::set<std::wstring>{}) << "the probe must not stay";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wcscmp(argv[1], L"--hold") == 0) return holdMain(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
