// Each broken game.dat set up for real, then the real program: it must load
// (best score and name as shown), play on to a game over with a score of 10,
// and leave the folder right: the new line when it saved, everything exactly
// as before when the save failed, and never a leftover.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/faults/sim_process.h"
#include "tests/support/files.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
namespace qt = quellon::testing;

namespace {

const std::string kRecordGame = "show\n" + qt::recordGame("neo");

constexpr std::string_view kLoseQuestion = "box \"Question\" \"    lose!   Once more?\" yesno none -> no\n";
const std::string kZhangSan = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三 in UTF-8
constexpr std::uintmax_t kCap = std::uintmax_t{64} * 1024 * 1024;

void put(const fs::path& path, std::string_view bytes) { ASSERT_TRUE(qt::writeFile(path, bytes)) << path; }

// Every entry under the folder with its kind and, for files, its bytes.
using Snapshot = std::map<std::string, std::string>;

// Links are never followed, and nothing but a regular file is opened.
void snapshotInto(const fs::path& root, const fs::path& folder, Snapshot& entries) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path path = entry.path();
        const std::string name = path.lexically_relative(root).string();
        const fs::file_status st = fs::symlink_status(path);
        if (fs::is_symlink(st)) {
            entries[name] = "link to " + fs::read_symlink(path).string();
        } else if (fs::is_directory(st)) {
            entries[name] = "folder";
            snapshotInto(root, path, entries);
        } else if (fs::is_regular_file(st)) {
            entries[name] = "file " + qt::readFile(path);
        } else {
            entries[name] = "special " + std::to_string(static_cast<int>(st.type()));
        }
    }
}

Snapshot snapshot(const fs::path& root) {
    Snapshot entries;
    snapshotInto(root, root, entries);
    return entries;
}

// The first line of `out` that starts with `key`, without the key.
std::string field(const std::string& out, const std::string& key) {
    const std::size_t at = out.rfind("\n" + key, out.find("\nturns "));
    if (at == std::string::npos) return "(no " + key + "line)";
    const std::size_t from = at + 1 + key.size();
    return out.substr(from, out.find('\n', from) - from);
}

std::string randomBytes(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t bits = generator();
        for (std::size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<char>(bits >> (8 * k));
    }
    return bytes;
}

// mknod of a device like /dev/zero: the real thing's behaviour inside the
// test's own folder, where a faulty save can do no harm.
bool device(const fs::path& path, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, minor)) == 0;
}

class FileFaults : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = qt::scratchFolder("faults");
        ASSERT_FALSE(root_.empty());
        // Open to the unprivileged runs: they read the script from here.
        fs::permissions(root_, fs::perms(0755));
        scratch_ = root_ / "scratch";
        fs::create_directory(scratch_);
        fs::permissions(scratch_, fs::perms(0777));
        script_ = scratch_ / "record.script";
        put(script_, kRecordGame);
    }

    void TearDown() override {
        std::error_code ec;
        // A case may have mounted a file over game.dat; the folder cannot go while it stays.
        ::umount2((root_ / "game" / "game.dat").c_str(), MNT_DETACH);
        fs::permissions(root_ / "game", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    fs::path root_;
    fs::path scratch_;
    fs::path script_;
};

struct FileCase {
    const char* what;
    // Makes the fault in the game's folder; false when it cannot be made here.
    std::function<bool(const fs::path&)> setUp;
    std::string best;                  // as `show` prints it
    std::optional<std::string> name;   // as `show` prints it, quotes and escapes included; unset: any
    std::optional<std::string> saved;  // what game.dat holds afterwards; unset: the save fails
    std::string why = {};              // for a failed save: a part of the one line on standard error
    std::string landing = "game.dat";  // where the saved line lands: a link's target
    bool nobody = false;               // runs as nobody (when root) in a folder of nobody's
    bool readOnlyFolder = false;
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.what; }

const std::string kNeo = "10,\"neo\"\r\n";

const std::string& hugeName() {
    static const std::string name(10 * 1024 * 1024, 'a');
    return name;
}

// The longest name the game keeps: 1 MiB, less room for the rest of the line.
constexpr std::size_t kMaxName = (std::size_t{1} << 20) - 64;
const std::string kKeptName(kMaxName, 'a');
// As many 张 as fit in that: each is three bytes of UTF-8.
const std::string kZhangCut = [] {
    std::string name;
    while (name.size() + 3 <= kMaxName) name += "\xE5\xBC\xA0";
    return name;
}();

const std::vector<FileCase>& fileCases() {
    static const std::vector<FileCase> cases = {
        {"missing", [](auto&) { return true; }, "\"0\"", "\"\"", kNeo},
        {"empty",
         [](auto& d) {
             put(d / "game.dat", "");
             return true;
         },
         "\"0\"", "\"\"", kNeo},
        {"a single digit",
         [](auto& d) {
             put(d / "game.dat", "7");
             return true;
         },
         "\"7\"", "\"\"", kNeo},
        {"a single quote",
         [](auto& d) {
             put(d / "game.dat", "\"");
             return true;
         },
         "\"0\"", "\"\"", kNeo},
        {"50 MB of random bytes",
         [](auto& d) {
             put(d / "game.dat", randomBytes(50u << 20, 4));
             return true;
         },
         "\"0\"", std::nullopt, kNeo},
        {"only a comma",
         [](auto& d) {
             put(d / "game.dat", ",");
             return true;
         },
         "\"0\"", "\"\"", kNeo},
        {"an unclosed quote",
         [](auto& d) {
             put(d / "game.dat", "25,\"ab,c");
             return true;
         },
         "\"25\"", "\"ab,c\"", "25,\"ab,c\"\r\n"},
        {"a NUL byte inside",
         [](auto& d) {
             put(d / "game.dat", "30,\"a\0b\"\r\n"s);
             return true;
         },
         "\"30\"", "\"a\\x00b\"", "30,\"ab\"\r\n"s},
        {"a negative score",
         [](auto& d) {
             put(d / "game.dat", "-50,\"neg\"\r\n");
             return true;
         },
         "\"0\"", "\"neg\"", kNeo},
        {"a fractional score",
         [](auto& d) {
             put(d / "game.dat", "12.5,\"frac\"\r\n");
             return true;
         },
         "\"0\"", "\"frac\"", kNeo},
        {"a 30-digit score",
         [](auto& d) {
             put(d / "game.dat", "123456789012345678901234567890,\"big\"\r\n");
             return true;
         },
         "\"0\"", "\"big\"", kNeo},
        {"CR only",
         [](auto& d) {
             put(d / "game.dat", "40\r\"cr\"\r");
             return true;
         },
         "\"40\"", "\"cr\"", "40,\"cr\"\r\n"},
        {"no line end",
         [](auto& d) {
             put(d / "game.dat", "50,\"nole\"");
             return true;
         },
         "\"50\"", "\"nole\"", "50,\"nole\"\r\n"},
        {"a name in GB18030",
         [](auto& d) {
             put(d / "game.dat", "60,\"\xD5\xC5\xC8\xFD\"\r\n");
             return true;
         },
         "\"60\"", "\"" + kZhangSan + "\"", "60,\"" + kZhangSan + "\"\r\n"},
        {"a huge single line",
         [](auto& d) {
             put(d / "game.dat", "500,\"" + hugeName() + "\"");
             return true;
         },
         "\"500\"", "\"" + kKeptName + "\"", "500,\"" + kKeptName + "\"\r\n"},
        {"a 50 MB name",
         [](auto& d) {
             put(d / "game.dat", "500,\"" + std::string(50'000'000, 'a') + "\"\r\n");
             return true;
         },
         "\"500\"", "\"" + kKeptName + "\"", "500,\"" + kKeptName + "\"\r\n"},
        {"a 6 MiB name in GB18030, decoded and then cut",
         [](auto& d) {
             std::string gb = "500,\"";
             for (int i = 0; i < (3 << 20); ++i) gb += "\xD5\xC5";  // 张
             put(d / "game.dat", gb + "\"\r\n");
             return true;
         },
         "\"500\"", "\"" + kZhangCut + "\"", "500,\"" + kZhangCut + "\"\r\n"},
        {"above 64 MiB with a plain first line",
         [](auto& d) {
             put(d / "game.dat", "99,\"big\"\r\n");
             fs::resize_file(d / "game.dat", kCap + 1);
             return true;
         },
         "\"99\"", "\"big\"", "99,\"big\"\r\n"},
        {"a folder named game.dat",
         [](auto& d) {
             fs::create_directory(d / "game.dat");
             put(d / "game.dat" / "inner", "80,\"x\"\r\n");
             return true;
         },
         "\"0\"", "\"\"", std::nullopt, "Is a directory"},
        {"a dangling link",
         [](auto& d) {
             fs::create_symlink("elsewhere.dat", d / "game.dat");
             return true;
         },
         "\"0\"", "\"\"", kNeo, "", "elsewhere.dat"},
        {"a link to a file",
         [](auto& d) {
             fs::create_directory(d / "keep");
             put(d / "keep" / "scores", "070,\"linked\"\r\n");
             fs::create_symlink("keep/scores", d / "game.dat");
             return true;
         },
         "\"70\"", "\"linked\"", "70,\"linked\"\r\n", "", "keep/scores"},
        {"a link that another user owns",
         [](auto& d) {
             put(d / "precious", "not a score\n");
             fs::create_symlink("precious", d / "game.dat");
             return ::geteuid() == 0 && ::lchown((d / "game.dat").c_str(), qt::kNobody, qt::kNogroup) == 0;
         },
         "\"0\"", "\"\"", std::nullopt, "another user"},
        {"a link to itself",
         [](auto& d) {
             fs::create_symlink("game.dat", d / "game.dat");
             return true;
         },
         "\"0\"", "\"\"", std::nullopt, "Too many levels"},
        {"a FIFO", [](auto& d) { return ::mkfifo((d / "game.dat").c_str(), 0644) == 0; }, "\"0\"", "\"\"", std::nullopt,
         "not a regular file"},
        // A file mounted over game.dat cannot be renamed over: the rename fails.
        {"a bind mount",
         [](auto& d) {
             put(d / "mounted", "5,\"old\"\r\n");
             put(d / "game.dat", "");
             return ::mount((d / "mounted").c_str(), (d / "game.dat").c_str(), nullptr, MS_BIND, nullptr) == 0;
         },
         "\"5\"", "\"old\"", std::nullopt, "Device or resource busy"},
        {"a link to a zero device",
         [](auto& d) { return device(d / "zero", 5) && (fs::create_symlink("zero", d / "game.dat"), true); }, "\"0\"",
         "\"\"", std::nullopt, "not a regular file"},
        {"a link to a random device",
         [](auto& d) { return device(d / "urandom", 9) && (fs::create_symlink("urandom", d / "game.dat"), true); },
         "\"0\"", "\"\"", std::nullopt, "not a regular file"},
        // The next game over rewrites a file that could not be read.
        {"mode 000",
         [](auto& d) {
             put(d / "game.dat", "900,\"hidden\"\r\n");
             fs::permissions(d / "game.dat", fs::perms::none);
             return true;
         },
         "\"0\"", "\"\"", kNeo, "", "game.dat", true},
        {"a folder without write access",
         [](auto& d) {
             put(d / "game.dat", "5,\"old\"\r\n");
             return true;
         },
         "\"5\"", "\"old\"", std::nullopt, "Permission denied", "game.dat", true, true},
        {"mode 000 in a folder without write access",
         [](auto& d) {
             put(d / "game.dat", "900,\"hidden\"\r\n");
             fs::permissions(d / "game.dat", fs::perms::none);
             return true;
         },
         "\"0\"", "\"\"", std::nullopt, "Permission denied", "game.dat", true, true},
    };
    return cases;
}

// The case's words as its test name: letters, digits and underscores only.
std::string caseName(const ::testing::TestParamInfo<FileCase>& info) {
    std::string name = info.param.what;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class BrokenFile : public FileFaults, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BrokenFile, GameGoesOnAndNothingIsLost) {
    const FileCase& c = GetParam();
    const fs::path dir = root_ / "game";
    fs::remove_all(dir);
    fs::create_directory(dir);
    if (c.nobody && !qt::whyNoUnprivilegedUser().empty()) GTEST_SKIP() << qt::whyNoUnprivilegedUser();
    if (!c.setUp(dir)) GTEST_SKIP() << "cannot be set up as this user (it needs root)";
    if (c.nobody) {
        ASSERT_EQ(qt::handOver(dir), "");
    }
    const Snapshot before = snapshot(dir);
    if (c.readOnlyFolder) fs::permissions(dir, fs::perms(0555));

    const qt::SimResult run = qt::runSim(dir, script_, scratch_, c.nobody);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(field(run.out, "best "), c.best);
    if (c.name) {
        EXPECT_TRUE(field(run.out, "name ") == *c.name) << field(run.out, "name ").substr(0, 80);
    }
    EXPECT_NE(run.out.find(kLoseQuestion), std::string::npos) << "the game did not go on to the lose question";
    EXPECT_TRUE(run.out.ends_with("\nend\n"));

    Snapshot expected = before;
    if (c.saved) {
        expected[c.landing] = "file " + *c.saved;
        EXPECT_EQ(run.out.find("save failed"), std::string::npos);
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.out.find("\nsave failed\n"), std::string::npos);
        // One line that says why.
        EXPECT_TRUE(run.err.starts_with("quellon-sim: cannot write ")) << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    const Snapshot after = snapshot(dir);
    EXPECT_TRUE(after == expected) << "the folder afterwards differs";
    for (const auto& [name, what] : after) {
        if (expected.count(name) == 0 || expected.at(name) != what) {
            ADD_FAILURE() << name << ": " << what.substr(0, 80);
        }
    }
    for (const auto& [name, what] : expected) {
        if (after.count(name) == 0) ADD_FAILURE() << name << " is gone";
    }
}

INSTANTIATE_TEST_SUITE_P(GameDat, BrokenFile, ::testing::ValuesIn(fileCases()), caseName);

// The one line on standard error that a failed save gives, with its reason.
void expectFailedSave(const qt::SimResult& run, const std::string& why) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nsave failed\n"), std::string::npos) << run.out.substr(run.out.size() - 200);
    EXPECT_NE(run.out.find(kLoseQuestion), std::string::npos) << "the game did not go on to the lose question";
    EXPECT_TRUE(run.err.starts_with("quellon-sim: cannot write ")) << run.err;
    EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// A tiny tmpfs of the test's own, always unmounted again.
class Tmpfs {
public:
    Tmpfs(const fs::path& at, const std::string& options) : at_(at) {
        fs::create_directory(at_);
        if (::mount("quellon-test", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            problem_ = std::strerror(errno);
        }
    }
    ~Tmpfs() {
        if (problem_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    const std::string& problem() const { return problem_; }

private:
    fs::path at_;
    std::string problem_;
};

// Takes all the room for data, or every free inode with empty files.
void fill(const fs::path& dir, bool inodes) {
    for (int n = 0;; ++n) {
        const int fd = ::open((dir / ("filler" + std::to_string(n))).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return;
        const std::string block(4096, 'f');
        bool room = !inodes;
        while (room) room = ::write(fd, block.data(), block.size()) > 0;
        ::close(fd);
        if (!inodes) return;
    }
}

// A disk with no room left, for data and then for files: the save fails
// cleanly, and once there is room again the next game saves.
TEST_F(FileFaults, FullDiskKeepsTheOldFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tiny tmpfs needs root";
    const struct {
        const char* what;
        std::string options;
        bool inodes;
    } cases[] = {
        {"no room for data", "size=64k,mode=0755", false},
        {"no inode left", "size=1m,nr_inodes=16,mode=0755", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = root_ / "game";
        const Tmpfs disk(dir, c.options);
        if (!disk.problem().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.problem();
        put(dir / "game.dat", "5,\"old\"\r\n");
        fill(dir, c.inodes);
        ASSERT_EQ(qt::readFile(dir / "game.dat"), "5,\"old\"\r\n");
        const Snapshot before = snapshot(dir);

        const qt::SimResult run = qt::runSim(dir, script_, scratch_);
        expectFailedSave(run, "No space left on device");
        EXPECT_EQ(field(run.out, "best "), "\"5\"");
        EXPECT_TRUE(snapshot(dir) == before) << "the full disk changed";

        for (const auto& [name, what] : before) {
            if (name != "game.dat") fs::remove(dir / name);
        }
        const qt::SimResult again = qt::runSim(dir, script_, scratch_);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.err, "");
        EXPECT_TRUE(snapshot(dir) == (Snapshot{{"game.dat", "file " + kNeo}}));
    }
}

// The folder goes away while the game runs: the save fails, the game goes on.
TEST_F(FileFaults, FolderDeletedMidRun) {
    const fs::path dir = root_ / "game";
    fs::create_directory(dir);
    put(dir / "game.dat", "5,\"old\"\r\n");
    int toSim[2];
    ASSERT_EQ(::pipe(toSim), 0);
    const pid_t pid = qt::startSim(QUELLON_SIM, dir, "-", scratch_ / "out", scratch_ / "err", false, toSim[0]);
    ::close(toSim[0]);
    ASSERT_GT(pid, 0);
    const std::string_view script = kRecordGame;
    const std::size_t firstLine = script.find('\n') + 1;
    ASSERT_EQ(::write(toSim[1], script.data(), firstLine), static_cast<ssize_t>(firstLine));
    // The `show` has run once its last line is out: the load is behind us.
    for (int wait = 0; wait < 6000 && qt::readFile(scratch_ / "out").find("\nturns ") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fs::remove_all(dir);
    const std::string_view rest = script.substr(firstLine);
    EXPECT_EQ(::write(toSim[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(toSim[1]);

    qt::SimResult run;
    run.status = qt::waitSim(pid, std::chrono::seconds(60));
    run.out = qt::readFile(scratch_ / "out");
    run.err = qt::readFile(scratch_ / "err");
    EXPECT_EQ(field(run.out, "best "), "\"5\"");
    expectFailedSave(run, "No such file or directory");
    EXPECT_TRUE(run.out.ends_with("\nend\n"));
    EXPECT_FALSE(fs::exists(dir));
}

// What the game writes it reads back: a file that the first game over
// rewrites (its score equals the game's, so no record) reads back with the
// same score and name, and the next game over writes the very same bytes.
TEST_F(FileFaults, ARewrittenFileReadsBackAndStaysAsItIs) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        // Valid in neither encoding: each byte reads as U+FFFD, three bytes.
        {"25 MiB of bytes that no encoding takes", "10,\"" + std::string(25u << 20, '\xFF') + "\"\r\n"},
        // Quoting the name makes the line longer than the file was.
        {"exactly 64 MiB with an unquoted name", "10," + std::string(kCap - 5, 'a') + "\r\n"},
    };
    const fs::path dir = root_ / "game";
    fs::create_directory(dir);
    // Without `show`, which would print the long name once more.
    put(scratch_ / "game.script", qt::recordGame("neo"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir / "game.dat", c.bytes);
        std::string written;
        for (int gameOver = 1; gameOver <= 2; ++gameOver) {
            SCOPED_TRACE(gameOver);
            const qt::SimResult run = qt::runSim(dir, scratch_ / "game.script", scratch_);
            ASSERT_EQ(run.status, 0) << run.err;
            // A game of 10 against a best of 10: no record, so no name box.
            EXPECT_EQ(run.out.find("input "), std::string::npos) << "the file read as no record";
            EXPECT_NE(run.out.find("\nsave \"10,"), std::string::npos) << "no save of the record read";
            const std::string now = qt::readFile(dir / "game.dat");
            EXPECT_LE(now.size(), kCap);
            EXPECT_TRUE(now.starts_with("10,\"")) << now.substr(0, 20);
            if (gameOver == 2) {
                EXPECT_TRUE(now == written) << "the second game over wrote other bytes";
            }
            written = now;
        }
    }
}

// Faults of the system, preloaded into quellon-sim: the save fails, says
// why, keeps the old file and leaves no temporary file behind. No
// character converter to be had (no file descriptor left, say) means a
// legacy file cannot be decoded, which says nothing about it: the game starts
// as without a file, and its save keeps the file instead of writing the name
// back as U+FFFD. A new file whose fsync fails is not known to be on the
// disk, so it must not replace the old one.
TEST_F(FileFaults, ASystemFaultKeepsTheOldFile) {
    const struct {
        const char* what;
        const char* preload;
        std::string old;
        const char* why;
    } cases[] = {
        {"no converter", QUELLON_NO_CONVERTER, "10,\"\xD5\xC5\xC8\xFD\"\r\n",
         "cannot open the GB18030 converter: Too many open files"},
        {"fsync fails", QUELLON_FAILING_FSYNC, "5,\"old\"\r\n", "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = root_ / "game";
        fs::remove_all(dir);
        fs::create_directory(dir);
        put(dir / "game.dat", c.old);
        // The sanitizers' runtime wants to be first among the preloaded libraries.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string oldOptions = options != nullptr ? options : "";
        ::setenv("ASAN_OPTIONS", (oldOptions + ":verify_asan_link_order=0").c_str(), 1);
        ::setenv("LD_PRELOAD", c.preload, 1);
        const qt::SimResult run = qt::runSim(dir, script_, scratch_);
        ::unsetenv("LD_PRELOAD");
        if (options != nullptr) {
            ::setenv("ASAN_OPTIONS", oldOptions.c_str(), 1);
        } else {
            ::unsetenv("ASAN_OPTIONS");
        }
        ASSERT_EQ(run.status, 0) << run.err;
        expectFailedSave(run, c.why);
        EXPECT_TRUE(snapshot(dir) == (Snapshot{{"game.dat", "file " + c.old}})) << "the old file alone, as it was";
    }
}

// Whatever the player types as the record's name, the game saves one line
// that reads back as that name, less what the line cannot carry.
TEST_F(FileFaults, NamesFromTheInputBox) {
    const std::string mebibyte(1 << 20, 'z');
    const struct {
        const char* what;
        std::string typed;
        std::string saved;
    } cases[] = {
        {"1 MiB, cut so that the line fits in 1 MiB", mebibyte, "10,\"" + mebibyte.substr(0, kMaxName) + "\"\r\n"},
        {"control characters", "a\x01b\x1b[2Jc\x7f\td", "10,\"a\x01b\x1b[2Jc\x7f\td\"\r\n"},
        {"NUL bytes", "\0a\0b\0"s, "10,\"ab\"\r\n"s},
        {"quotes and a lone CR", "\"q\"\rx", "10,\"qx\"\r\n"},
    };
    const fs::path dir = root_ / "game";
    fs::create_directory(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir / "game.dat", "5,\"old\"\r\n");
        put(scratch_ / "name.script", "show\n" + qt::recordGame(c.typed));

        const qt::SimResult run = qt::runSim(dir, scratch_ / "name.script", scratch_);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(kLoseQuestion), std::string::npos);
        EXPECT_TRUE(qt::readFile(dir / "game.dat") == c.saved);
        EXPECT_TRUE(snapshot(dir) == (Snapshot{{"game.dat", "file " + c.saved}}));
    }
}

}  // namespace
