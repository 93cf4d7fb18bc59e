// The real program killed with SIGKILL at random moments around its
// game-over save, many times in a row: afterwards game.dat is always the
// complete old line or the complete new one, and what a killed save left
// behind is cleared by a later save.
//   save_kill_test                       500 saves
//   QUELLON_SAVE_KILLS=5000 save_kill_test
//   QUELLON_KILL_SEED=N save_kill_test   the same moments again
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/sim_process.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
namespace qt = quellon::testing;
using Clock = std::chrono::steady_clock;

namespace {

// A failed ASSERT returns only from this helper: the test is marked as failed, but the caller
// carries on.
void put(const fs::path& path, const std::string& bytes) { ASSERT_TRUE(qt::writeFile(path, bytes)) << path; }

// The test's own atomic replace, so that only the program can tear the file.
void putAtomically(const fs::path& path, const std::string& bytes) {
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces game.dat in a single step. Its name lacks the prefix that leftovers() looks for, so
    // it can never be counted as the program's.
    const fs::path temp = path.parent_path() / "reset.tmp";
    put(temp, bytes);
    fs::rename(temp, path);
}

// An unset or empty variable gives the fallback; text that does not start with a number reads as
// 0.
std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

int leftovers(const fs::path& dir) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        n += entry.path().filename().string().starts_with("game.dat.new-") ? 1 : 0;
    }
    return n;
}

TEST(SaveKill, FileIsAlwaysTheCompleteOldOrNewLine) {
    const std::uint64_t saves = envNumber("QUELLON_SAVE_KILLS", 500);
    const std::uint64_t seed = envNumber("QUELLON_KILL_SEED", std::random_device{}());
    std::mt19937_64 random(seed);
    std::cout << "seed " << seed << " (QUELLON_KILL_SEED=" << seed << " repeats these moments)\n";

    const fs::path root = qt::scratchFolder("kill");
    ASSERT_FALSE(root.empty());
    const fs::path dir = root / "game";
    const fs::path scratch = root / "scratch";
    fs::create_directories(dir);
    fs::create_directories(scratch);
    const fs::path file = dir / "game.dat";

    // How long a whole run takes here, so that the kills spread over it.
    std::vector<double> took;
    // The old score of 1 is below the game's 10, so each of these runs saves a new record, which
    // also proves that an undisturbed save works before any kill.
    for (int i = 0; i < 5; ++i) {
        putAtomically(file, "1,\"warm\"\r\n");
        put(scratch / "script", qt::recordGame("warm"));
        const auto start = Clock::now();
        const pid_t pid = qt::startSim(QUELLON_SIM, dir, scratch / "script", scratch / "out", scratch / "err", false);
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        took.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << qt::readFile(scratch / "err");
        ASSERT_EQ(qt::readFile(file), "10,\"warm\"\r\n");
    }
    // After sorting, index 2 of the five is the median, so one slow run does not stretch the
    // range. The extra tenth lets some kills come after the program's end: a median of 20000 us
    // gives moments from 0 to 22000 us.
    std::sort(took.begin(), took.end());
    const double span = took[2] * 1.1;
    std::uniform_real_distribution<double> moment(0.0, span);

    int asOld = 0, asNew = 0, finished = 0, midSave = 0, torn = 0;
    for (std::uint64_t i = 0; i < saves; ++i) {
        const std::string name = "n" + std::to_string(i);
        // i % 10 keeps the old score at 0 to 9, below 10, so every game is a record. The round's
        // number is in both lines, so a line from another round matches neither: round 123 expects
        // 3,"old123" or 10,"n123".
        const std::string oldLine = std::to_string(i % 10) + ",\"old" + std::to_string(i) + "\"\r\n";
        const std::string newLine = "10,\"" + name + "\"\r\n";
        putAtomically(file, oldLine);
        put(scratch / "script", qt::recordGame(name));
        // Earlier kills may have left files that no save has cleared yet, so only a rise above
        // this count points to this round.
        const int before = leftovers(dir);

        const auto delay = std::chrono::duration<double, std::micro>(moment(random));
        const pid_t pid = qt::startSim(QUELLON_SIM, dir, scratch / "script", scratch / "out", scratch / "err", false);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_until(Clock::now() + std::chrono::duration_cast<Clock::duration>(delay));
        ::kill(pid, SIGKILL);
        // Until it is reaped here, a program that has already ended keeps its pid, so the signal
        // cannot hit another process. Reaping also comes before the file is read, when the program
        // can no longer change it.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // True only if the program ended by itself before the signal took effect; then it must
        // have succeeded.
        if (WIFEXITED(status)) {
            ++finished;
            EXPECT_EQ(WEXITSTATUS(status), 0) << qt::readFile(scratch / "err");
        }

        const std::string now = qt::readFile(file);
        if (now == oldLine) {
            ++asOld;
        } else if (now == newLine) {
            ++asNew;
        } else {
            ++torn;
            ADD_FAILURE() << "save " << i << " killed after " << delay.count() << " us left a torn game.dat: \"" << now
                          << "\" (" << now.size() << " bytes)";
        }
        if (leftovers(dir) > before) ++midSave;
    }

    // One save that runs to its end clears what the killed ones left.
    putAtomically(file, "0,\"last\"\r\n");
    put(scratch / "script", qt::recordGame("last"));
    const qt::SimResult last = qt::runSim(dir, scratch / "script", scratch);
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(qt::readFile(file), "10,\"last\"\r\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // The whole listing is compared, so a stray file of any name fails the test, not just one with
    // the save's prefix.
    EXPECT_EQ(names, std::vector<std::string>{"game.dat"});

    std::cout << saves << " saves, each killed at a random moment within " << static_cast<int>(span)
              << " us of its start: " << asOld << " left the old line, " << asNew << " the new line (" << finished
              << " had ended before the kill), " << midSave << " were killed mid-save (a temporary file left), " << torn
              << " torn\n";
    EXPECT_EQ(torn, 0);

    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
