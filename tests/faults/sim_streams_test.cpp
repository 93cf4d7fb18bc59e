// quellon-sim with a script it cannot read to its end, or a transcript it
// cannot write: never a silent exit 0, but one line on standard error and
// exit 2, soon, and in bounded memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/sim_process.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
namespace qt = quellon::testing;

namespace {

// What the child finds on descriptor 0. The switch in the test opens each of these; a value
// without a case there leaves `input` at -1, and the test stops before it forks.
enum class Input { Folder, ReadError, Endless, HugeComment, Script };
enum class Output { File, Full, Closed };

struct StreamCase {
    const char* what;
    Input input;
    Output output;
    std::string message;  // the start of the one line on standard error
};

// GoogleTest finds this by its name and prints the case by its label in failure messages; without
// it the struct would show up as raw bytes.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.what; }

// 67108864 is 64 * 1024 * 1024, a line limit of 64 MiB. The huge comment's message stops after the
// line number, so the reason that follows it is left open.
const StreamCase kCases[] = {
    {"standard_input_is_a_folder", Input::Folder, Output::File, "quellon-sim: cannot read the script: Is a directory"},
    {"a_read_error", Input::ReadError, Output::File, "quellon-sim: cannot read the script: Input/output error"},
    {"an_endless_line", Input::Endless, Output::File, "error: line 1: longer than 67108864 bytes"},
    {"a_300_MB_comment_under_a_300_MB_address_space", Input::HugeComment, Output::File, "error: line 1: "},
    {"standard_output_is_full", Input::Script, Output::Full,
     "quellon-sim: cannot write the transcript: No space left on device"},
    {"standard_output_is_closed", Input::Script, Output::Closed, "quellon-sim: standard output is closed"},
};

class SimStreams : public ::testing::TestWithParam<StreamCase> {
protected:
    void SetUp() override {
        root_ = qt::scratchFolder("streams");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

// Forks by itself instead of calling startSim, which has no way to hand the child a full or closed
// standard output or a limit on its memory.
TEST_P(SimStreams, OneLineOnStandardErrorAndExit2) {
    const StreamCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.input == Input::HugeComment) GTEST_SKIP() << "AddressSanitizer cannot run within a 300 MB address space";
#endif
    const fs::path script = root_ / "record.script";
    ASSERT_TRUE(qt::writeFile(script, qt::recordGame("neo")));
    const fs::path out = root_ / "out";
    const fs::path err = root_ / "err";

    int input = -1;
    int feed = -1;  // the test's end of a pipe for the huge comment
    switch (c.input) {
        // Opening a folder for reading succeeds; it is the child's first read that fails.
        case Input::Folder: input = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); break;
        case Input::ReadError:
            // Its first bytes lie at address 0, which no process maps.
            input = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
            break;
        // Gives zero bytes for ever, with neither a line end nor an end of file, so only a limit
        // inside the program can end the read.
        case Input::Endless: input = ::open("/dev/zero", O_RDONLY | O_CLOEXEC); break;
        case Input::HugeComment: {
            int fds[2];
            // Close-on-exec keeps the write end out of the program, which would otherwise hold its
            // own input open and never see its end. dup2 gives descriptor 0 without that flag.
            ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
            input = fds[0];
            feed = fds[1];
            break;
        }
        case Input::Script: input = ::open(script.c_str(), O_RDONLY | O_CLOEXEC); break;
    }
    ASSERT_GE(input, 0);

    const std::string sim = QUELLON_SIM;
    const std::string dir = root_.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int outFd = c.output == Output::Full
                              ? ::open("/dev/full", O_WRONLY | O_CLOEXEC)
                              : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // 125 here and 127 after a failed exec both differ from the expected 2, so a broken set-up
        // cannot pass for the program's own exit.
        if (errFd < 0 || outFd < 0) ::_exit(125);
        ::dup2(input, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // Has to follow the dup2 calls, which would open descriptor 1 again.
        if (c.output == Output::Closed) ::close(1);
        if (c.input == Input::HugeComment) {
            // The limit outlasts the exec. The comment is 300 * 1048576 = 314572800 bytes long,
            // more than the whole address space allowed here, so it can never be held in one
            // piece.
            const rlimit space{300'000'000, 300'000'000};
            ::setrlimit(RLIMIT_AS, &space);
        }
        ::execl(sim.c_str(), sim.c_str(), "--dir", dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input);
    ASSERT_GT(pid, 0);

    std::thread writer;
    if (feed >= 0) {
        // A full pipe blocks the writer, so it needs a thread of its own while the test keeps the
        // time limit. The parent has closed its read end by now: once the child is gone, a write
        // fails instead of blocking and the join returns.
        writer = std::thread([feed] {
            // Stops at the first failed write: the program has stopped reading.
            ::signal(SIGPIPE, SIG_IGN);
            const std::string chunk(1 << 20, 'x');
            bool ok = ::write(feed, "#", 1) == 1;
            for (int mb = 0; ok && mb < 300; ++mb) ok = ::write(feed, chunk.data(), chunk.size()) > 0;
            if (ok) (void)!::write(feed, "\nnew\nshow\n", 10);
            ::close(feed);
        });
    }
    bool timedOut = false;
    const int status = qt::waitSim(pid, std::chrono::seconds(60), &timedOut);
    // Nothing between the thread's start and this join may return from the test: destroying a
    // joinable std::thread ends the process.
    if (writer.joinable()) writer.join();

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(status, 2);
    const std::string said = qt::readFile(err);
    EXPECT_TRUE(said.starts_with(c.message)) << said;
    // The first line end is also the last character, so there is exactly one line. An empty text
    // would satisfy this as well, but fails the check above.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    if (c.input == Input::HugeComment) {
        EXPECT_EQ(qt::readFile(out), "") << "the rest of the script ran";
    }
}

// `what` becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sim, SimStreams, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.what); });

}  // namespace
