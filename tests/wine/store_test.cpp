// The Windows store's own parts: the compare under the lock, the leftovers of
// killed saves, and saves of several copies at once.
#include "highscore/store.h"
#include "highscore/places.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"

namespace fs = std::filesystem;
namespace hs = quellon::highscore;
using quellon::HighScore;

namespace {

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
