// Two copies of the game at once, as real processes on one folder: neither
// may lose the record that the other saved, nor break the other's save.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "tests/faults/sim_process.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
namespace qt = quellon::testing;

namespace {

const std::string kHigh = "10,\"high\"\r\n";

// A game that ends with a score of 0: no record, so it writes back the best
// score it read at its start.
std::string zeroGame() {
    std::string script = "answer no\nrandom 0.3\nrandom 0.0\nnew\n";
    for (int piece = 0; piece < 30; ++piece) script += "random 0.3\nland\n";
    return script;
}

int races() {
    const char* asked = std::getenv("QUELLON_RACES");
    return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 200;
}

// quellon-sim reading its script from a pipe, so that the test decides when
// each part of it runs.
class PipedSim {
public:
    PipedSim(const fs::path& dir, const fs::path& scratch, const std::string& name)
        : out_(scratch / (name + ".out")), err_(scratch / (name + ".err")) {
        // The last race's transcript must not pass for this one's.
        std::error_code ec;
        fs::remove(out_, ec);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = qt::startSim(QUELLON_SIM, dir, "-", out_, err_, false, fds[0]);
        ::close(fds[0]);
        in_ = fds[1];
    }
    ~PipedSim() {
        finish();
        if (pid_ > 0) qt::waitSim(pid_, std::chrono::seconds(1));
    }
    PipedSim(const PipedSim&) = delete;
    PipedSim& operator=(const PipedSim&) = delete;

    bool started() const { return pid_ > 0 && in_ >= 0; }
    void send(std::string_view text) {
        while (!text.empty()) {
            const ssize_t n = ::write(in_, text.data(), text.size());
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // Waits until the transcript holds `marker`; false after 30 s.
    bool waitFor(std::string_view marker) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (qt::readFile(out_).find(marker) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    void finish() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    qt::SimResult result() {
        finish();
        qt::SimResult r;
        r.status = qt::waitSim(pid_, std::chrono::seconds(60));
        pid_ = -1;
        r.out = qt::readFile(out_);
        r.err = qt::readFile(err_);
        return r;
    }

private:
    fs::path out_, err_;
    pid_t pid_ = -1;
    int in_ = -1;
};

class TwoCopies : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = qt::scratchFolder("copies");
        ASSERT_FALSE(root_.empty());
        dir_ = root_ / "game";
        scratch_ = root_ / "scratch";
        fs::create_directory(dir_);
        fs::create_directory(scratch_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path root_, dir_, scratch_;
};

// Both copies have read the file (no record yet) before either plays on:
// one then saves a record of 10, the other a game of 0, at the same moment.
// Whichever saves last, the record stays.
TEST_F(TwoCopies, NeitherLosesTheRecordTheOtherSaved) {
    const std::string record = qt::recordGame("high");
    const std::string zero = zeroGame();
    int lost = 0, kept = 0, zeroFirst = 0;
    const int total = races();
    for (int race = 0; race < total; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        fs::remove(dir_ / "game.dat");
        PipedSim high(dir_, scratch_, "high");
        PipedSim low(dir_, scratch_, "low");
        ASSERT_TRUE(high.started() && low.started());
        high.send("show\n");
        low.send("show\n");
        ASSERT_TRUE(high.waitFor("\nturns ") && low.waitFor("\nturns ")) << "a copy did not load";
        // Either one may be first off the mark.
        PipedSim& first = race % 2 == 0 ? high : low;
        PipedSim& second = race % 2 == 0 ? low : high;
        first.send(&first == &high ? record : zero);
        second.send(&second == &high ? record : zero);
        const qt::SimResult h = high.result();
        const qt::SimResult l = low.result();
        ASSERT_EQ(h.status, 0) << h.err;
        ASSERT_EQ(l.status, 0) << l.err;
        ASSERT_NE(h.out.find("save \"10,\\\"high\\\"\\r\\n\"\n"), std::string::npos) << h.out;
        if (l.out.find("\nsave kept\n") != std::string::npos) {
            ++kept;
        } else {
            ASSERT_NE(l.out.find("\nsave \"0,\\\"\\\"\\r\\n\"\n"), std::string::npos) << l.out;
            ++zeroFirst;
        }
        if (qt::readFile(dir_ / "game.dat") != kHigh) ++lost;
    }
    std::cout << total << " races: " << lost << " records lost; the game of 0 saved first " << zeroFirst
              << " times and found the record " << kept << " times\n";
    EXPECT_EQ(lost, 0);
}

// Copy A has read the file (no record yet) when copy B saves a record of 10.
// A then reaches 10 too and asks for a name, as its best is still 0; but an
// equal score beats no record, so B's stays, who reached 10 first. A copy
// that read B's record and ties it writes as always.
TEST_F(TwoCopies, AnEqualScoreLeavesTheRecordOfWhoeverReachedItFirst) {
    const std::string jia = "\xE7\x94\xB2", yi = "\xE4\xB9\x99";  // 甲 and 乙 in UTF-8
    const std::string kJia = "10,\"" + jia + "\"\r\n";
    PipedSim a(dir_, scratch_, "a");
    ASSERT_TRUE(a.started());
    a.send("show\n");
    ASSERT_TRUE(a.waitFor("\nturns ")) << "copy A did not load";

    qt::writeFile(scratch_ / "jia.script", qt::recordGame(jia));
    fs::create_directory(scratch_ / "b");
    const qt::SimResult b = qt::runSim(dir_, scratch_ / "jia.script", scratch_ / "b");
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(qt::readFile(dir_ / "game.dat"), kJia);

    a.send(qt::recordGame(yi));
    const qt::SimResult late = a.result();
    ASSERT_EQ(late.status, 0) << late.err;
    EXPECT_NE(late.out.find("\ninput \""), std::string::npos) << "copy A asked for no name";
    EXPECT_NE(late.out.find("\nsave kept\n"), std::string::npos) << late.out.substr(late.out.size() - 300);
    EXPECT_EQ(qt::readFile(dir_ / "game.dat"), kJia);

    // A copy that starts now reads 甲's 10: its 10 is no record, and it
    // rewrites the file as a single copy does.
    fs::create_directory(scratch_ / "c");
    const qt::SimResult tie = qt::runSim(dir_, scratch_ / "jia.script", scratch_ / "c");
    ASSERT_EQ(tie.status, 0) << tie.err;
    EXPECT_EQ(tie.out.find("\ninput \""), std::string::npos) << "a tie asked for a name";
    EXPECT_NE(tie.out.find("\nsave \"10,\\\"" + jia + "\\\"\\r\\n\"\n"), std::string::npos) << tie.out;
    EXPECT_EQ(qt::readFile(dir_ / "game.dat"), kJia);
}

// A PID below `below` that no process here has, or 0.
pid_t freePid(long below) {
    for (long pid = below - 1; pid > 1000; --pid) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return static_cast<pid_t>(pid);
    }
    return 0;
}

// A save at work in another PID namespace (a container, a sandbox): its
// temporary file is named after its PID there, which here is no process at
// all, and it holds the lock on that file as every save does. A save here
// must leave that file alone, and still remove the leftover of a killed one.
TEST_F(TwoCopies, ASaveInAnotherPidNamespaceKeepsItsTemporaryFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "a PID namespace of its own needs root";
    if (std::system("unshare --pid --fork --mount-proc --kill-child true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "unshare cannot make a PID namespace here";
    }
    long pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    const pid_t pid = freePid(pidMax - 1);
    const pid_t dead = freePid(pid);
    ASSERT_GT(dead, 0);
    const std::string live = "game.dat.new-" + std::to_string(pid) + "-0";
    const std::string stale = "game.dat.new-" + std::to_string(dead) + "-0";
    ASSERT_TRUE(qt::writeFile(dir_ / stale, "10,\"ha"));
    qt::writeFile(dir_ / "game.dat", "5,\"old\"\r\n");

    // The namespace's next process gets `pid`: it takes the file's lock.
    const std::string script =
        "echo $(($1 - 1)) > /proc/sys/kernel/ns_last_pid; "
        "flock \"$2\" -c 'echo ready; exec sleep 60' & wait";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        const std::string pidArg = std::to_string(pid);
        const std::string fileArg = (dir_ / live).string();
        ::execlp("unshare", "unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "sh", "-c", script.c_str(),
                 "sh", pidArg.c_str(), fileArg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char ready[6] = {};
    const ssize_t got = ::read(out[0], ready, 5);
    ::close(out[0]);
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{writer};
    ASSERT_EQ(got, 5);
    ASSERT_EQ(std::string(ready), "ready");
    ASSERT_TRUE(fs::exists(dir_ / live));

    fs::create_directory(scratch_ / "one");
    qt::writeFile(scratch_ / "record.script", qt::recordGame("neo"));
    const qt::SimResult run = qt::runSim(dir_, scratch_ / "record.script", scratch_ / "one");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(qt::readFile(dir_ / "game.dat"), "10,\"neo\"\r\n");
    EXPECT_TRUE(fs::exists(dir_ / live)) << "the other save's file was removed under it";
    EXPECT_FALSE(fs::exists(dir_ / stale)) << "a killed save's file was left";
}

}  // namespace
