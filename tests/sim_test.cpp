// The script reader and the transcript's quoting of quellon-sim.
#include <gtest/gtest.h>

#include <sstream>

#include "sim/runner.h"
#include "sim/script.h"
#include "sim/transcript.h"

namespace quellon::sim {
namespace {

TEST(ScriptLine, MalformedLinesAreRefused) {
    // Levels 0 and 5 lie just outside the accepted range. The escaped bytes are not valid UTF-8: a
    // lone \xff, the cut-off \xe5\x9b and the overlong \xc0\x80.
    const char* const lines[] = {
        "jump",        "new now",  "level 0",       "level 5",        "level",         "level 12",   "key",
        "key ab",      "key 4 5",  "key \xff",      "type",           "type \xe5\x9b", "tick x",     "tick -1",
        "tick 1 2",    "land 3",   "random",        "random 1",       "random 1.0",    "random 0.",  "random -0.5",
        "random 1e-3", "random .", "random 0.5.5",  "answer maybe",   "answer",        "cancel now", "show all",
        "quit 1",      "NEW",      "name \xff\xfe", "name a\xc0\x80",
    };
    for (const char* line : lines) {
        EXPECT_NE(parseLine(line).error, "") << "line: " << line;
    }
}

// A message shows the script's bytes escaped as the transcript does, so a
// word with a control byte glued to it does not pass for a known command.
TEST(ScriptLine, UnknownCommandsAreShownEscaped) {
    using namespace std::string_literals;
    // The line is a std::string because one case holds a NUL: the s suffix keeps it, where a const
    // char* would end at show, a known command.
    const struct {
        std::string line;
        std::string error;
    } cases[] = {
        {"show\0"s, "unknown command 'show\\x00'"},        {"show\v", "unknown command 'show\\x0b'"},
        {"show\r\r", "unknown command 'show\\r'"},  // the line's own CR is dropped
        {"\x1b[2Jshow", "unknown command '\\x1b[2Jshow'"}, {"jump", "unknown command 'jump'"},
    };
    for (const auto& c : cases) EXPECT_EQ(parseLine(c.line).error, c.error) << c.error;
}

TEST(ScriptLine, CommentsBlanksAndLineEnds) {
    // The numbers are positions in the Command variant, so reordering its alternatives changes
    // them. In tick#3 the comment starts right at the #, and the expected 3 is the position of
    // Tick, not a count.
    const struct {
        const char* line;
        std::size_t kind;  // index of the alternative in Command
    } cases[] = {
        {"", 0},      {"   \t ", 0},   {"# all comment", 0}, {"new # start", 1},
        {"new\r", 1}, {"\tshow  ", 9}, {"tick#3", 3},        {"random .25 # r", 5},
    };
    for (const auto& c : cases) {
        const Parsed p = parseLine(c.line);
        EXPECT_EQ(p.error, "") << c.line;
        EXPECT_EQ(p.command.index(), c.kind) << c.line;
    }
}

// std::get throws if the line parsed to another alternative, so each check also proves the kind of
// command. Both key and type end up as Type.
TEST(ScriptLine, ArgumentsAreTakenExactly) {
    EXPECT_EQ(std::get<Tick>(parseLine("tick").command).count, 1u);
    EXPECT_EQ(std::get<Tick>(parseLine("tick 0").command).count, 0u);
    EXPECT_EQ(std::get<Tick>(parseLine("tick 007").command).count, 7u);
    EXPECT_DOUBLE_EQ(std::get<QueueFraction>(parseLine("random .5").command).fraction, 0.5);
    EXPECT_DOUBLE_EQ(std::get<QueueFraction>(parseLine("random 0").command).fraction, 0.0);
    EXPECT_DOUBLE_EQ(std::get<QueueFraction>(parseLine("random 0.999").command).fraction, 0.999);
    EXPECT_EQ(std::get<Type>(parseLine("key 四").command).characters, U"四");
    EXPECT_EQ(std::get<Type>(parseLine("type 4-6+").command).characters, U"4-6+");
    EXPECT_EQ(std::get<QueueAnswer>(parseLine("answer no").command).answer, Answer::No);
    EXPECT_EQ(std::get<Menu>(parseLine("level 4").command).command, MenuCommand::Level4);
}

// One blank or tab ends the command word and the rest is kept: of the two blanks before "two", one
// stays in the text. A blank before the # stays too, while a final CR is dropped.
TEST(ScriptLine, NameKeepsItsBlanksAndStopsAtAComment) {
    const struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"name abc", "abc"},
        {"name  two  blanks ", " two  blanks "},
        {"name", ""},
        {"name ", ""},
        {"name a # comment", "a "},
        {"name 张三\r", "张三"},
        {"  name x", "x"},
        {"name\tx", "x"},
    };
    for (const auto& c : cases) {
        const Parsed p = parseLine(c.line);
        ASSERT_EQ(p.error, "") << c.line;
        EXPECT_EQ(std::get<QueueName>(p.command).text, c.name) << c.line;
    }
}

TEST(Transcript, TextsAreQuotedWithCEscapes) {
    EXPECT_EQ(quote("120,\"abc\"\r\n"), R"("120,\"abc\"\r\n")");
    EXPECT_EQ(quote("a\\b\tc"), R"("a\\b\tc")");
    // The explicit length 4 is needed to get past the leading NUL. The byte 0x7f is expected back
    // unescaped.
    EXPECT_EQ(quote(std::string("\x00\x01\x1f\x7f", 4)), "\"\\x00\\x01\\x1f\x7f\"");
    EXPECT_EQ(quote("暂停 "), "\"暂停 \"");
}

// Runs a script in-process against an empty folder.
int runScript(const std::string& text, std::string& out, std::string& err) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("quellon-sim-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::istringstream script(text);
    std::ostringstream o, e;
    const int code = run(script, {dir, 1}, o, e);
    // Calls in one process share this path, so removing it gives the next script an empty folder
    // again.
    std::filesystem::remove_all(dir);
    out = o.str();
    err = e.str();
    return code;
}

TEST(Runner, ExitCodesAndMessagesNameTheLine) {
    const struct {
        const char* script;
        int code;
        const char* err;
    } cases[] = {
        {"new\n\n# c\nbogus\nshow\n", kMalformed, "error: line 4: "},
        {"key +\n", kNoAnswer, "error: line 1: no answer for box \"提示\"\n"},
        {"land\n", kMalformed, "error: line 1: no piece locked within 100 ticks\n"},
        {"quit\nbogus\n", kFinished, ""},
        {"new\ntick 100000000000000000000\n", kNoAnswer, "error: line 2: no answer for box \"Question\"\n"},
    };
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(runScript(c.script, out, err), c.code) << c.script;
        // Compares the start of the message, so a case may leave out its tail.
        EXPECT_EQ(err.substr(0, std::string(c.err).size()), c.err) << c.script;
    }
}

TEST(Runner, ABoxWithoutAnAnswerIsNotPrinted) {
    std::string out, err;
    // One answer is queued for two boxes: the first + uses up the yes, the second finds none and
    // ends the run.
    ASSERT_EQ(runScript("answer yes\nkey +\nkey +\n", out, err), kNoAnswer);
    EXPECT_EQ(out, "box \"提示\" \"  暂停....\" yesno none -> yes\n");
}

}  // namespace
}  // namespace quellon::sim
