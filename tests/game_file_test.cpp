/*
 * Checks which game.dat is read and which is written, what a save leaves on disk, and which texts
 * count as a seed. The folder rule and the seed parser are tried with tables of plain values; the
 * other tests work on a scratch tree with a program folder and a player's home. There gf::places
 * picks a load and a save path from the two folders, gf::save writes to the latter, and the tests
 * compare the bytes of both files. Results that depend on the player's rights come back as text,
 * since they may be worked out in a child process.
 */
#include "highscore/places.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "game/seed.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
namespace gf = quellon::gamefile;
using quellon::HighScore;

namespace {

// A null pointer stands for an unset variable and "" for one that is set but empty; the table
// holds both, as they must lead to the same folder.
struct FolderCase {
    const char* xdgDataHome;
    const char* home;
    const char* expected;  // "" for none
};

#ifdef _WIN32
TEST(UserFolder, IsQuellonInTheRoamingApplicationData) {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    ASSERT_NE(appData, nullptr);
    EXPECT_EQ(gf::userFolder(), fs::path(appData) / "Quellon");
}
#else
TEST(UserFolder, FollowsTheXdgRules) {
    // An absolute first value wins, with "quellon" added; otherwise an absolute home gives
    // .local/share/quellon below it. With neither, as in {"data", "home"}, the result is an empty
    // path.
    const FolderCase cases[] = {
        {"/data", "/home/p", "/data/quellon"},
        {"/data/", "/home/p", "/data/quellon"},
        {nullptr, "/home/p", "/home/p/.local/share/quellon"},
        {"", "/home/p", "/home/p/.local/share/quellon"},
        {"data", "/home/p", "/home/p/.local/share/quellon"},  // relative: ignored
        {"./data", "/home/p", "/home/p/.local/share/quellon"},
        {"/data", nullptr, "/data/quellon"},
        {nullptr, nullptr, ""},
        {"data", "home", ""},
        {"", "", ""},
    };
    for (const FolderCase& c : cases) {
        const fs::path got = gf::userFolder(c.xdgDataHome, c.home);
        EXPECT_EQ(got.lexically_normal(), fs::path(c.expected).lexically_normal())
            << "XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)")
            << " HOME=" << (c.home ? c.home : "(unset)");
    }
}
#endif

// 18446744073709551615 is 2^64 - 1, the largest value that fits; one more must be refused, not
// wrapped to 0. Several of the bad texts, such as "-1", " 1" and "1 ", would get a number out of
// strtoull, so a bare call to it would not do.
TEST(Seed, TakesOnlyWholeNumbersThatFit) {
    EXPECT_EQ(quellon::seedFromText("1151"), 1151u);
    EXPECT_EQ(quellon::seedFromText("0"), 0u);
    EXPECT_EQ(quellon::seedFromText("18446744073709551615"), 18446744073709551615u);
    for (const char* bad : {"", "18446744073709551616", "-1", "+1", " 1", "1 ", "0x10", "1e3", "abc"}) {
        EXPECT_EQ(quellon::seedFromText(bad), std::nullopt) << '"' << bad << '"';
    }
    EXPECT_EQ(quellon::seedFromText(nullptr), std::nullopt);
}

// A program folder and a player's data folder. The program folder is
// read-only to the player in the cases that need it: by its mode for a
// normal user; root writes anywhere, so root runs those cases as nobody.
class GameFileTest : public ::testing::Test {
protected:
#ifndef _WIN32
    // Serves as user and group id alike; as a plain number it needs no look-up in the user
    // database.
    static constexpr uid_t kNobody = 65534;
#endif

    void SetUp() override {
        root_ = quellon::testing::scratchFolder("gf");
        ASSERT_FALSE(root_.empty());
        // Mode 755: in a root run the player is another user, who must be able to pass through
        // this folder to reach the two below it.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        program_ = root_ / "program";
        home_ = root_ / "home";
        fs::create_directory(program_);
        fs::create_directory(home_);
#ifndef _WIN32
        // Only the home changes hands. The program folder stays root's, and that is what keeps
        // nobody from writing there.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(home_.c_str(), kNobody, kNobody), 0);
        }
#endif
        user_ = home_ / "data" / "quellon";  // its parents do not exist yet
    }

    void TearDown() override {
        std::error_code ec;
        // asPlayer may have left the folder without its write permission if its body threw, and
        // then the files inside could not be removed.
        fs::permissions(program_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    static void put(const fs::path& path, std::string_view bytes) {
        // A failed ASSERT returns from put() only; the calling test goes on.
        ASSERT_TRUE(quellon::testing::writeFile(path, bytes)) << path;
    }

    static std::string get(const fs::path& path) { return quellon::testing::readFile(path); }

#ifndef _WIN32
    // Runs `body` as a player who cannot write the program folder and returns
    // what it returns.
    std::string asPlayer(const std::function<std::string()>& body) {
        // A normal user's body runs in this process, root's in a child, where changes to the
        // test's variables are lost. A body must therefore hand back all it finds in its string.
        if (::geteuid() != 0) {
            fs::permissions(program_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
            std::string result = body();
            fs::permissions(program_, fs::perms::owner_write, fs::perm_options::add);
            return result;
        }
        int out[2];
        if (::pipe(out) != 0) return "no pipe";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(out[0]);
            // The group goes first: once the user id is given up, the process may no longer change
            // its group.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
            const std::string result = body();
            // The child leaves by _exit, so it neither runs the remaining tests nor removes the
            // scratch tree that the parent still needs.
            const bool written = ::write(out[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
            ::_exit(written ? 0 : 4);
        }
        ::close(out[1]);
        std::string result;
        char buffer[512];
        // Reads to the end before waiting: a child with more text than the pipe holds would block
        // in its write, and waitpid would never return. The end comes only because the parent has
        // closed its own write end.
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The number is the raw wait status: on Linux exit code 3, a failed change of user, shows
        // as 768. The text equals no expected result, so the caller's check fails and prints it.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "player process failed: " + std::to_string(status);
        return result;
    }

    std::string placesAsPlayer(const fs::path& user) {
        // Both paths in one string, as "load|save", because only text crosses the pipe.
        return asPlayer([&] {
            const gf::Places p = gf::places(program_, user);
            return p.load.string() + "|" + p.save.string();
        });
    }

    std::string saveAsPlayer(const HighScore& record) {
        return asPlayer([&] {
            // The places are worked out anew at each call and inside the player's process, as they
            // depend on who asks and on which files exist by then.
            const auto saved = gf::save(gf::places(program_, user_), record);
            return saved.ok ? std::string("ok") : saved.error;
        });
    }
#endif

    fs::path root_, program_, home_, user_;
};

TEST_F(GameFileTest, AWritableProgramFolderKeepsTheFile) {
    fs::create_directories(user_);
    put(user_ / "game.dat", "70,\"elsewhere\"\r\n");  // not consulted
    const gf::Places p = gf::places(program_, user_);
    EXPECT_EQ(p.load, program_ / "game.dat");
    EXPECT_EQ(p.save, program_ / "game.dat");

    ASSERT_TRUE(gf::save(p, {40, "beside"}).ok);
    EXPECT_EQ(get(program_ / "game.dat"), "40,\"beside\"\r\n");
    // The player's 70 beats the 40 saved here, yet it neither stops that save nor is overwritten
    // by it.
    EXPECT_EQ(get(user_ / "game.dat"), "70,\"elsewhere\"\r\n");
}

#ifndef _WIN32
// The save path stays the same throughout while the load path moves: "beside|own" before the first
// save, "own|own" after it.
TEST_F(GameFileTest, AReadOnlyProgramFolderSendsTheRecordToThePlayer) {
    put(program_ / "game.dat", "30,\"shipped\"\r\n");
    const std::string beside = (program_ / "game.dat").string();
    const std::string own = (user_ / "game.dat").string();

    // Nothing of the player's yet: the copy beside the program is read.
    EXPECT_EQ(placesAsPlayer(user_), beside + "|" + own);
    EXPECT_FALSE(fs::exists(home_ / "data")) << "a load must not create the folder";

    // The first record creates the folder, parents included.
    EXPECT_EQ(saveAsPlayer({50, "player"}), "ok");
    EXPECT_EQ(get(user_ / "game.dat"), "50,\"player\"\r\n");
    EXPECT_EQ(get(program_ / "game.dat"), "30,\"shipped\"\r\n");

    // From now on the player's own file is read.
    EXPECT_EQ(placesAsPlayer(user_), own + "|" + own);
    EXPECT_EQ(saveAsPlayer({60, "again"}), "ok");
    EXPECT_EQ(get(user_ / "game.dat"), "60,\"again\"\r\n");
}

// A program folder on a read-only file system refuses root as well: the
// record goes to root's own folder, as to any player's.
TEST_F(GameFileTest, AReadOnlyMountSendsTheRecordToThePlayerEvenAsRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root";
    // Mounted writable at first, so that the shipped file can be put on it; the remount below then
    // takes writing away.
    if (::mount("quellon-test", program_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // Runs on every way out of the test, a failed ASSERT included, and before TearDown, which
    // could not remove a folder that is still a mount point. MNT_DETACH works even while the mount
    // is in use.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{program_};
    put(program_ / "game.dat", "30,\"shipped\"\r\n");
    ASSERT_EQ(::mount(nullptr, program_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);

    // Called directly, without asPlayer: root is the player here. Mode bits do not hold root back,
    // so only the file system's refusal can send the save elsewhere.
    const gf::Places before = gf::places(program_, user_);
    EXPECT_EQ(before.load, program_ / "game.dat");
    EXPECT_EQ(before.save, user_ / "game.dat");
    const auto saved = gf::save(before, {50, "root"});
    EXPECT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(get(user_ / "game.dat"), "50,\"root\"\r\n");
    EXPECT_EQ(gf::places(program_, user_).load, user_ / "game.dat");
    EXPECT_EQ(get(program_ / "game.dat"), "30,\"shipped\"\r\n");
}

// A link at the player's game.dat that leads nowhere yet is the player's
// file all the same: it is read (as no record) instead of the shipped copy,
// and the record is written through it.
TEST_F(GameFileTest, ADanglingLinkInThePlayersFolderIsThePlayersFile) {
    put(program_ / "game.dat", "30,\"shipped\"\r\n");
    fs::create_directories(user_);
    // The target is relative to the link's own folder, so it means user_ / "kept.dat". A test for
    // existence that follows links would find nothing here and fall back to the shipped 30.
    fs::create_symlink("kept.dat", user_ / "game.dat");
    if (::geteuid() == 0) {
        // Root made these folders just now, and nobody must be able to write in them. The link
        // needs lchown, since chown would follow it to a file that does not exist.
        for (const fs::path& p : {home_ / "data", user_}) ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::lchown((user_ / "game.dat").c_str(), kNobody, kNobody), 0);
    }
    const std::string own = (user_ / "game.dat").string();
    EXPECT_EQ(placesAsPlayer(user_), own + "|" + own);
    EXPECT_EQ(saveAsPlayer({20, "player"}), "ok");
    // Renaming a new file onto game.dat would have replaced the link and left kept.dat unwritten.
    EXPECT_TRUE(fs::is_symlink(user_ / "game.dat"));
    EXPECT_EQ(get(user_ / "kept.dat"), "20,\"player\"\r\n");
    EXPECT_EQ(get(program_ / "game.dat"), "30,\"shipped\"\r\n");
}

#endif

TEST_F(GameFileTest, AMissingProgramFolderIsNoReasonToMove) {
    // The player's folder is there and could take the record, so the missing program folder alone
    // decides the outcome.
    fs::create_directories(user_);
    const fs::path gone = program_ / "gone";
    const gf::Places p = gf::places(gone, user_);
    EXPECT_EQ(p.load, gone / "game.dat");
    EXPECT_EQ(p.save, gone / "game.dat");
    const auto saved = gf::save(p, {10, "x"});
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(fs::exists(gone)) << "the save must not make the program's folder";
    EXPECT_FALSE(fs::exists(user_ / "game.dat"));
}

// Windows: the players' own rights decide, which a test cannot take away
// under Wine as root; the window's tests cover a read-only folder there.
#ifndef _WIN32
TEST_F(GameFileTest, NoUsableUserFolderKeepsEverythingBeside) {
    const std::string beside = (program_ / "game.dat").string();
    // An empty path is what userFolder gives when neither variable is usable; both places then
    // fall back to the program folder, read-only as it is.
    EXPECT_EQ(placesAsPlayer({}), beside + "|" + beside);
    // The save then fails like any unwritable folder, and says where.
    const std::string error = asPlayer([&] {
        const auto saved = gf::save(gf::places(program_, {}), {10, "x"});
        return saved.ok ? std::string("ok") : saved.error;
    });
    EXPECT_NE(error.find("cannot write " + beside), std::string::npos) << error;
}

TEST_F(GameFileTest, AFolderThatCannotBeCreatedFailsTheSaveOnly) {
    // A plain file in the place of a parent folder makes the creation fail whatever rights the
    // player has.
    put(home_ / "data", "a file where the folder should be");
    user_ = home_ / "data" / "quellon";
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((home_ / "data").c_str(), kNobody, kNobody), 0);
    }
    const std::string error = saveAsPlayer({10, "x"});
    // rfind with position 0 matches only at the start; the system's reason after the colon is left
    // open.
    EXPECT_EQ(error.rfind("cannot create " + user_.string() + ": ", 0), 0u) << error;
    EXPECT_FALSE(fs::exists(program_ / "game.dat"));
    EXPECT_EQ(get(home_ / "data"), "a file where the folder should be");
}

// Its reason is one line too, whatever the folders are called.
TEST_F(GameFileTest, AFolderThatCannotBeCreatedIsNamedOnOneLine) {
    for (const std::string name : {"a\rb", "a\nb"}) {
        SCOPED_TRACE(name == "a\rb" ? "CR" : "LF");
        put(home_ / name, "a file where the folder should be");
        // Built by hand: the program folder is writable here, so gf::places would choose it and
        // the blocked folder would never be tried.
        const gf::Places places{program_ / "game.dat", home_ / name / "quellon" / "game.dat", true};
        const auto saved = gf::save(places, {10, "x"});
        EXPECT_FALSE(saved.ok);
        // Each line-breaking character turns into one "?", so "a\rb" and "a\nb" are both reported
        // as "a?b".
        EXPECT_EQ(saved.error.rfind("cannot create " + (home_ / "a?b" / "quellon").string() + ": ", 0), 0u)
            << saved.error;
        EXPECT_EQ(saved.error.find_first_of("\r\n"), std::string::npos) << saved.error;
    }
}
#endif

}  // namespace
