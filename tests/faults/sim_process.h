// quellon-sim as a child process: the real program, on a real folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/unprivileged.h"

namespace quellon::testing {

struct SimResult {
    int status = -1;  // the exit code; -1 when killed, timed out or not started
    std::string out;
    std::string err;
};

// Scores 10 (one full row), then piles bars to the top. A best below 10
// makes it a record and the player types NAME; No ends the program.
inline std::string recordGame(const std::string& name) {
    std::string script =
        "random 0.3\nrandom 0.0\nnew\ntype 66\nrandom 0.3\nland\nrandom 0.3\nland\n"
        "type 5555\nrandom 0.3\nland\n";
    for (int bar = 0; bar < 4; ++bar) script += "key 6\nrandom 0.3\nland\n";
    return script + "key 6\nname " + name + "\nanswer no\nland\n";
}

// Starts `sim --dir DIR --seed 1 SCRIPT` with its output in OUT and ERR;
// with SCRIPT "-" it reads the script from stdinFd.
// In the child only async-signal-safe calls are made, apart from the
// privilege drop's message, which is written before _exit.
inline pid_t startSim(const std::string& sim, const std::filesystem::path& dir, const std::filesystem::path& script,
                      const std::filesystem::path& out, const std::filesystem::path& err, bool unprivileged,
                      int stdinFd = -1) {
    const std::string dirArg = dir.string();
    const std::string scriptArg = script.string();
    std::vector<const char*> argv = {sim.c_str(), "--dir", dirArg.c_str(), "--seed", "1", scriptArg.c_str(), nullptr};
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int inFd = stdinFd >= 0 ? stdinFd : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (outFd < 0 || errFd < 0 || inFd < 0) ::_exit(125);
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    if (unprivileged) {
        const std::string problem = dropPrivileges();
        if (!problem.empty()) {
            (void)!::write(2, problem.data(), problem.size());
            ::_exit(126);
        }
    }
    ::execv(sim.c_str(), const_cast<char* const*>(argv.data()));
    constexpr std::string_view kNoStart = "the program could not be started\n";
    (void)!::write(2, kNoStart.data(), kNoStart.size());
    ::_exit(127);
}

// Waits for the child; after `limit` it is killed, so that no test hangs.
inline int waitSim(pid_t pid, std::chrono::milliseconds limit, bool* timedOut = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            if (timedOut != nullptr) *timedOut = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a script to its end; output files go to `scratch`, outside the game's folder.
inline SimResult runSim(const std::filesystem::path& dir, const std::filesystem::path& script,
                        const std::filesystem::path& scratch, bool unprivileged = false) {
    SimResult result;
    // A user without privileges may not reach the build tree (below a home
    // folder of mode 700, say), so that user runs a copy in the scratch folder.
    std::filesystem::path sim = QUELLON_SIM;
    if (unprivileged) {
        const std::filesystem::path copy = scratch / sim.filename();
        std::error_code ec;
        std::filesystem::copy_file(sim, copy, std::filesystem::copy_options::skip_existing, ec);
        sim = copy;
    }
    const pid_t pid = startSim(sim.string(), dir, script, scratch / "out", scratch / "err", unprivileged);
    if (pid < 0) return result;
    bool timedOut = false;
    result.status = waitSim(pid, std::chrono::seconds(60), &timedOut);
    result.out = readFile(scratch / "out");
    result.err = readFile(scratch / "err");
    if (timedOut) result.err += "\n(killed after 60 s)";
    return result;
}

}  // namespace quellon::testing
