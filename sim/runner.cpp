/*
 * Plays a script against the engine, line by line. run() reads a line, parseLine turns it into a
 * Command, and Runner either drives the engine with it or queues a reply in the platform. Replies
 * must be queued before the line that raises the question, as nothing waits for them. What cannot
 * go on is thrown as Stop or NoAnswer, and run() turns it into a message and an exit code.
 */
#include "sim/runner.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "game/answering.h"
#include "sim/script.h"
#include "sim/scripted_platform.h"
#include "sim/transcript.h"

namespace quellon::sim {
namespace {

// The error text for `land` spells this number out, so both must change together.
constexpr int kLandLimit = 100;

// A script line that cannot go on: its exit code and message.
struct Stop {
    int code;
    std::string message;
};

class Runner {
public:
    Runner(const Options& options, std::ostream& out, std::ostream& err)
        : out_(out), platform_(options.dir, options.seed, out, err), engine_(platform_) {}

    bool ended() const { return engine_.ended(); }

    void execute(const Command& command) {
        // Overload resolution picks the operator() for the type held, so a new Command alternative
        // without its own overload does not compile.
        std::visit([this](const auto& c) { (*this)(c); }, command);
    }

    void operator()(const Blank&) {}
    void operator()(const Menu& m) { engine_.menu(m.command); }
    void operator()(const Type& t) {
        // A character may end the game; the rest of the text is then dropped.
        for (char32_t c : t.characters) {
            if (engine_.ended()) return;
            engine_.typed(c);
        }
    }
    void operator()(const Tick& t) {
        for (std::uint64_t i = 0; i < t.count && !engine_.ended(); ++i) {
            if (tickOnce() == TickOutcome::Idle) return;  // nothing runs; further ticks would change nothing
        }
    }
    void operator()(const Land&) {
        // A piece that locks on the hundredth tick still counts. Idle ticks do not end the loop
        // early, so `land` with no timer running also ends in the error below, unless the game is
        // over.
        for (int i = 0; i < kLandLimit && !engine_.ended(); ++i) {
            if (tickOnce() == TickOutcome::Locked) return;
        }
        if (!engine_.ended()) throw Stop{kMalformed, "no piece locked within 100 ticks"};
    }
    void operator()(const QueueFraction& q) { platform_.queueFraction(q.fraction); }
    void operator()(const QueueAnswer& q) { platform_.queueAnswer(q.answer); }
    void operator()(const QueueName& q) { platform_.queueInput(q.text); }
    void operator()(const QueueCancel&) { platform_.queueInput(std::nullopt); }
    void operator()(const Show&) { dump(out_, engine_.state()); }

private:
    // Ticks the one enabled drop timer; Idle when none is enabled.
    TickOutcome tickOnce() {
        const GameState& s = engine_.state();
        // With timers 1 and 2 both enabled, the message ends in "enabled: 1 2" and nothing is
        // ticked.
        if (enabledTimerCount(s) > 1) {
            std::string message = "several drop timers enabled:";
            for (int n = 1; n <= kDropTimers; ++n) {
                if (s.timer(n).enabled()) message += " " + std::to_string(n);
            }
            throw Stop{kSeveralTimers, message};
        }
        const std::optional<int> timer = enabledTimer(s);
        return timer ? engine_.tick(*timer) : TickOutcome::Idle;
    }

    std::ostream& out_;
    // Must stay declared before engine_, which is constructed from it.
    ScriptedPlatform platform_;
    AnsweredEngine engine_;
};

enum class LineRead { Line, End, TooLong };

// The next line without its line feed. A read error throws (the stream's
// buffer reports it), as does a line that does not fit in memory.
LineRead readLine(std::istream& script, std::string& line) {
    line.clear();
    std::streambuf* in = script.rdbuf();
    for (;;) {
        // Read straight from the buffer, because istream's own functions would swallow its
        // exceptions and set badbit. The int keeps byte 0xFF apart from end of file.
        const int c = in->sbumpc();
        // A last line without a line feed is still run.
        if (c == std::char_traits<char>::eof()) return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n') return LineRead::Line;
        // Tested before the byte is added: a line of exactly kMaxLineBytes passes, and one more
        // byte is refused.
        if (line.size() == kMaxLineBytes) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
}

// Why the last write failed, as far as errno still tells.
std::string writeProblem(int error) { return error != 0 ? std::strerror(error) : "write error"; }

}  // namespace

int run(std::istream& script, const Options& options, std::ostream& out, std::ostream& err) {
    Runner runner(options, out, err);
    const auto cannotWrite = [&] {
        // Saved first, since writing to err may change errno.
        const int error = errno;
        err << "quellon-sim: cannot write the transcript: " << writeProblem(error) << '\n';
        return kMalformed;
    };
    std::string line;
    // Once the game has ended, the remaining lines are neither read nor checked.
    for (long number = 1; !runner.ended(); ++number) {
        const auto fail = [&](int code, const std::string& message) {
            // Flushed first so that the transcript comes before the error when both go to one
            // terminal.
            out.flush();
            err << "error: line " << number << ": " << message << '\n';
            return code;
        };
        LineRead got = LineRead::End;
        // Whoever feeds the script line by line sees the transcript so far
        // before the program waits for more.
        if (script.rdbuf()->in_avail() <= 0) out.flush();
        // bad_alloc derives from std::exception, so its handler has to come first.
        try {
            got = readLine(script, line);
        } catch (const std::bad_alloc&) {
            return fail(kMalformed, "too long to be held in memory");
        } catch (const std::exception& e) {
            out.flush();
            err << "quellon-sim: cannot read the script: " << e.what() << '\n';
            return kMalformed;
        }
        if (got == LineRead::End) break;
        if (got == LineRead::TooLong) {
            return fail(kMalformed, "longer than " + std::to_string(kMaxLineBytes) + " bytes");
        }
        const Parsed parsed = parseLine(line);
        if (!parsed.error.empty()) return fail(kMalformed, parsed.error);
        try {
            runner.execute(parsed.command);
        } catch (const Stop& stop) {
            return fail(stop.code, stop.message);
        } catch (const NoAnswer& missing) {
            return fail(kNoAnswer, "no answer for " + missing.what);
        }
        if (!out) return cannotWrite();
    }
    // Cleared so that an error left by an earlier call is not blamed on this flush.
    errno = 0;
    out.flush();
    if (!out) return cannotWrite();
    return kFinished;
}

}  // namespace quellon::sim
