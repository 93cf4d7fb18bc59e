#include "highscore/store.h"

#include "highscore/utf8.h"

#ifdef _WIN32
#include <windows.h>

#include "highscore/windows_decoder.h"
#else
#include "highscore/iconv_decoder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "tests/support/files.h"
#ifndef _WIN32
#include "tests/support/unprivileged.h"
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::string_view_literals;
using quellon::HighScore;
namespace hs = quellon::highscore;

namespace {

// The store's own decoder of legacy files.
#ifdef _WIN32
using SystemDecoder = hs::WindowsDecoder;
#else
using SystemDecoder = hs::IconvDecoder;
#endif

// UTF-8 spellings, written out so that the source encoding does not matter.
const std::string kZhangSan = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三
const std::string kZheng = "\xE9\x83\x91";                 // 郑
const std::string kHong = "\xE7\xBA\xAE";                  // 纮
const std::string kFffd = "\xEF\xBF\xBD";

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// A fresh folder per test, so that leftovers of one write show up in the next
// listing and no test sees another's files.
class HighScoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = quellon::testing::scratchFolder("hs");
        ASSERT_FALSE(folder_.empty());
        file_ = folder_ / "game.dat";
    }

    void TearDown() override {
        std::error_code ec;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder_, ec);
    }

    void put(const fs::path& path, std::string_view bytes) {
        ASSERT_TRUE(quellon::testing::writeFile(path, bytes)) << path;
    }

    static std::string get(const fs::path& path) { return quellon::testing::readFile(path); }

    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            // The lock that a save takes beside the file stays for the next one.
            if (entry.path().filename() != "game.dat.lock") names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path folder_;
    fs::path file_;
};

// ---------------------------------------------------------------- format

TEST(HighScoreFormat, ProducesTheExactBytes) {
    struct Case {
        HighScore record;
        std::string bytes;
    };
    const Case cases[] = {
        {{120, "abc"}, "\x31\x32\x30\x2C\x22\x61\x62\x63\x22\x0D\x0A"},
        {{0, ""}, "0,\"\"\r\n"},
        {{2147483647, "x"}, "2147483647,\"x\"\r\n"},
        {{7, " a, b "}, "7,\" a, b \"\r\n"},
        {{3, "say \"hi\"\r\nbye\n"}, "3,\"say hibye\"\r\n"},
        {{5, kZhangSan}, "5,\"" + kZhangSan + "\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.name);
        EXPECT_EQ(hex(hs::format(c.record)), hex(c.bytes));
    }
}

// A score the reader would refuse must not be written: the line always
// reads back as the score it shows.
TEST(HighScoreFormat, OutOfRangeScoresStayReadable) {
    for (const std::int64_t score : {std::int64_t{-1}, hs::kMaxScore + 1, std::int64_t{1} << 40}) {
        SCOPED_TRACE(score);
        const std::string line = hs::format({score, "n"});
        EXPECT_EQ(line.find('-'), std::string::npos) << line;
        const HighScore back = hs::parse(line);
        EXPECT_EQ(line, hs::format(back));
        EXPECT_EQ(back.name, "n");
    }
}

// ---------------------------------------------------------------- cleanName

// A name is cut to a bound where it is read and where it is written, never
// inside a character, so a rewritten file is the file that was read.
TEST(HighScoreFormat, LongNamesAreCutAtACharacter) {
    struct Case {
        std::string name;
        std::size_t bound;
        std::string cut;
    };
    const Case cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef"},
        {"ab" + kZhangSan, 4, "ab"},  // 张 would need bytes 3 to 5
        {"ab" + kZhangSan, 5, "ab\xE5\xBC\xA0"},
        {"abc\xF0\x9F\x98\x80z", 6, "abc"},             // a 4-byte character
        {"abcde\x80\x80\x80\x80\x80", 6, "abcde\x80"},  // not UTF-8: cut where the bound is
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.name) + " to " + std::to_string(c.bound));
        EXPECT_EQ(hex(hs::cutName(c.name, c.bound)), hex(c.cut));
        const std::string line = hs::format({7, c.name}, c.bound);
        EXPECT_EQ(hex(line), hex("7,\"" + c.cut + "\"\r\n"));
        if (!quellon::utf8::isValid(c.cut)) continue;  // the game's names are UTF-8
        const HighScore back = hs::parse(line, SystemDecoder(), c.bound);
        EXPECT_EQ(hex(back.name), hex(c.cut));
        EXPECT_EQ(hs::format(back, c.bound), line);
    }
}

// A label shows a long name's middle, as it would show the whole name
// centred, in whole characters.
TEST(HighScoreFormat, ALabelShowsTheMiddleOfALongName) {
    const std::string zhangs = [] {
        std::string z;
        for (int i = 0; i < 5000; ++i) z += "\xE5\xBC\xA0";
        return z;
    }();
    const std::string ends = std::string(10000, 'l') + std::string(4096, 'm') + std::string(10000, 'r');
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"short", "neo", "neo"},
        {"4096 bytes", std::string(4096, 'x'), std::string(4096, 'x')},
        {"the middle of a long one", ends, std::string(4096, 'm')},
        {"whole characters", "a" + zhangs, zhangs.substr(0, 4095)},
        {"whole characters, the middle inside one", "abc" + zhangs, zhangs.substr(0, 4095)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string_view shown = hs::shownName(c.name);
        EXPECT_EQ(shown.size(), c.shown.size());
        EXPECT_TRUE(shown == c.shown);
        EXPECT_TRUE(quellon::utf8::isValid(shown));
    }
}

TEST(HighScoreCleanName, RemovesOnlyQuotesLineBreaksAndNuls) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"\"", ""},
        {"a\"b\"c", "abc"},
        {"a\rb", "ab"},
        {"a\nb", "ab"},
        {"a\r\n\r\nb", "ab"},
        {"  lead and trail  ", "  lead and trail  "},
        {"tab\there", "tab\there"},
        {"comma, semi; 'single' \\back", "comma, semi; 'single' \\back"},
        {"<b>bold</b>&amp;", "<b>bold</b>&amp;"},
        {"nul\0inside"s, "nulinside"s},
        {"\0\0"s, ""},
        {kZhangSan + "\"" + kZheng, kZhangSan + kZheng},
        {"\x7F\x01\x1B", "\x7F\x01\x1B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.in));
        EXPECT_EQ(hex(quellon::cleanName(c.in)), hex(c.out));
    }
}

// ---------------------------------------------------------------- parse

struct ParseCase {
    const char* what;
    std::string bytes;
    std::int64_t score;
    std::string name;
};

void expectParses(const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " [" + hex(c.bytes) + "]");
        const HighScore got = hs::parse(c.bytes);
        EXPECT_EQ(got.score, c.score);
        EXPECT_EQ(hex(got.name), hex(c.name));
    }
}

TEST(HighScoreParse, Scores) {
    expectParses({
        {"plain", "120,\"abc\"\r\n", 120, "abc"},
        {"quoted score counts", "\"120\",\"abc\"", 120, "abc"},
        {"blanks inside quotes are kept", "\" 120 \",\"abc\"", 0, "abc"},
        {"negative", "-5,\"a\"", 0, "a"},
        {"plus sign", "+5,\"a\"", 0, "a"},
        {"fraction", "12.5,\"a\"", 0, "a"},
        {"exponent", "1e3,\"a\"", 0, "a"},
        {"thousands separator", "1 000,\"a\"", 0, "a"},
        {"hex", "0x10,\"a\"", 0, "a"},
        {"30 digits", "123456789012345678901234567890,\"a\"", 0, "a"},
        {"one above the limit", "2147483648,\"a\"", 0, "a"},
        {"wraps to 1 in 32 bits", "4294967297,\"a\"", 0, "a"},
        {"wraps to 1 in 64 bits", "18446744073709551617,\"a\"", 0, "a"},
        {"the limit", "2147483647,\"a\"", 2147483647, "a"},
        {"leading zeros", "007,\"a\"", 7, "a"},
        {"many zeros then 1", std::string(40, '0') + "1,\"a\"", 1, "a"},
        {"zeros then the limit", "0000000000002147483647", 2147483647, ""},
        {"only zeros", "000", 0, ""},
        {"letters", "abc,\"a\"", 0, "a"},
        {"digits then letters", "12ab,\"a\"", 0, "a"},
        {"NUL in the score",
         "1\0"s
         "2,\"a\"",
         0, "a"},
        {"tab before the score", "\t120,\"a\"", 0, "a"},
        {"tab after the score", "120\t,\"a\"", 0, "a"},
        {"non-ASCII digit", "\xEF\xBC\x91,\"a\"", 0, "a"},  // fullwidth 1
        {"byte-order mark is not skipped",
         "\xEF\xBB\xBF"
         "120,\"abc\"\r\n",
         0, "abc"},
    });
}

TEST(HighScoreParse, FieldsAndLineEnds) {
    expectParses({
        {"empty file", "", 0, ""},
        {"single digit", "7", 7, ""},
        {"single letter", "x", 0, ""},
        {"single quote character", "\"", 0, ""},
        {"only a comma", ",", 0, ""},
        {"no score", ",\"abc\"", 0, "abc"},
        {"only a score and CR LF", "80\r\n", 80, ""},
        {"no line end", "80,\"abc\"", 80, "abc"},
        {"lone CR ends fields", "80\rabc\r", 80, "abc"},
        {"lone LF ends fields", "80\nabc\n", 80, "abc"},
        {"CR LF is one line end", "80\r\nabc\r\n", 80, "abc"},
        {"empty line ends the first field", "\r\n80,abc", 0, "80"},
        {"more fields", "10,\"a\",20,\"b\"\r\n", 10, "a"},
        {"more lines", "10,\"a\"\r\n20,\"b\"\r\n30,\"c\"\r\n", 10, "a"},
        {"unquoted name", "5,abc\r\n", 5, "abc"},
        {"blanks around unquoted fields", "   120   ,   ab  c   \r\n", 120, "ab  c"},
        {"blanks before quotes", "  \"12\"  ,   \" x \"  \r\n", 12, " x "},
        {"tab kept in a field", "1,\tab\t\r\n", 1, "\tab\t"},
        {"tab before a quote is part of the field", "1,\t\"ab\"", 1, "\t\"ab\""},
        {"comma and blanks kept inside quotes", "1,\" a, b \"\r\n", 1, " a, b "},
        {"quoted field spans line ends", "1,\"a\r\nb\nc\rd\"\r\n", 1, "a\r\nb\nc\rd"},
        {"empty quoted name", "1,\"\"\r\n", 1, ""},
        {"unclosed quoted name runs to the end", "120,\"ab,c\r\nd", 120, "ab,c\r\nd"},
        {"unclosed quoted score swallows the file", "\"120,abc\r\n", 0, ""},
        {"text after a closing quote is skipped", "\"12\"junk 9,\"name\"x,y\r\n", 12, "name"},
        {"skip after a quote stops at a line end", "\"12\" junk\r\nname\r\n", 12, "name"},
        {"skip after a quote passes quotes", "\"12\"a\"b,\"c\"", 12, "c"},
        {"quote inside an unquoted field is kept", "5,ab\"c\r\n", 5, "ab\"c"},
        {"NUL inside a name", "5,\"a\0b\"\r\n"s, 5, "a\0b"s},
        {"NUL name", "5,\0"s, 5, "\0"s},
        {"blank first line fields", "   ,   ", 0, ""},
    });
}

TEST(HighScoreParse, Encodings) {
    expectParses({
        {"UTF-8 name kept as is", "120,\"" + kZhangSan + "\"\r\n", 120, kZhangSan},
        {"GB18030 name decoded", "120,\"\xD5\xC5\xC8\xFD\"\r\n", 120, kZhangSan},
        {"GBK bytes that are also valid UTF-8 stay UTF-8", "1,\"\xD6\xA3\"\r\n", 1, "\xD6\xA3"},
        {"one bad byte anywhere makes the whole file GB18030", "1,\"\xD6\xA3\"\r\n\xD5\xC5\r\n", 1, kZheng},
        {"overlong UTF-8 is not UTF-8", "1,\"\xC0\x80\"", 1, kHong},
        {"surrogate is not UTF-8", "1,\"\xED\xA0\x80\"", 1, "\xE9\xA0\x8E" + kFffd},
        {"above U+10FFFF is not UTF-8", "1,\"\xF4\x90\x80\x80\"", 1, "\xE9\xAD\xAB" + kFffd + kFffd},
        {"invalid in both",
         "5,\"a\x80"
         "b\"",
         5, "a" + kFffd + "b"},
        {"0xFF invalid in both", "5,\"\xFF\xFF\"", 5, kFffd + kFffd},
        {"bad trail byte is resynchronised",
         "5,\"\x81\x7F"
         "z\"",
         5,
         kFffd + "\x7F"
                 "z"},
        {"incomplete sequence at the end", "5,\"ab\x81", 5, "ab" + kFffd},
        {"incomplete four-byte sequence at the end", "5,\"ab\x81\x30", 5, "ab" + kFffd},
        {"invalid score bytes",
         "\x80"
         "12,\"a\xFF\"",
         0, "a" + kFffd},
    });
}

// A file is read in pieces: whether it is UTF-8 as a whole must not depend
// on where a piece ends, inside a character or between two.
TEST(Utf8Validator, AgreesWithTheWholeWhereverThePiecesEnd) {
    const std::string cases[] = {
        "",
        "abc",
        kZhangSan,
        "\xF0\x9F\x98\x80x",
        "a\x80",
        "\xE5\xBC",
        "\xE5\xBCz",
        "\xC0\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF0\x9F\x98",
        "\xFF",
        "\x80\x80\x80\x80",
        kZhangSan + "\xE5",
        "\xE5\xBC\xA0\xA0",
        "\xF8\x80\x80\x80\x80",
    };
    for (const std::string& bytes : cases) {
        const bool whole = quellon::utf8::isValid(bytes);
        for (std::size_t piece = 1; piece <= 4; ++piece) {
            for (std::size_t first = 0; first <= bytes.size(); ++first) {
                SCOPED_TRACE(hex(bytes) + ": first " + std::to_string(first) + ", then " + std::to_string(piece));
                quellon::utf8::Validator v;
                v.feed(std::string_view(bytes).substr(0, first));
                for (std::size_t at = first; at < bytes.size(); at += piece) {
                    v.feed(std::string_view(bytes).substr(at, piece));
                }
                EXPECT_EQ(v.valid(), whole);
            }
        }
    }
}

// Windows has GB18030's four-byte sequences in code page 54936; Wine has
// only GBK's table, which lacks them.
bool hasFourByteTable() {
#ifdef _WIN32
    return IsValidCodePage(54936);
#else
    return true;
#endif
}

TEST(HighScoreParse, FourByteSequences) {
    if (!hasFourByteTable()) GTEST_SKIP() << "this system has no table of GB18030's four-byte sequences";
    expectParses({
        {"GB18030 four-byte sequence", "1,\"\x81\x30\x81\x30\"", 1, "\xC2\x80"},
        {"a supplementary character", "1,\"\x90\x30\x81\x30\"", 1, "\xF0\x90\x80\x80"},
    });
}

// Long names are converted in pieces; a character cut by a piece's end must
// come out whole, wherever the cut falls.
TEST(HighScoreParse, LongNamesKeepEveryCharacter) {
    struct Case {
        const char* what;
        std::string unit;     // one character as stored
        std::string decoded;  // the same in UTF-8
    };
    const Case cases[] = {
        {"UTF-8, three bytes", kZhangSan.substr(0, 3), kZhangSan.substr(0, 3)},
        {"UTF-8, four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"GB18030, two bytes", "\xD5\xC5", kZhangSan.substr(0, 3)},
        {"GB18030, four bytes", "\x81\x30\x81\x30", "\xC2\x80"},
    };
    for (const auto& c : cases) {
        if (c.unit.size() == 4 && c.unit[1] == '\x30' && !hasFourByteTable()) continue;
        for (std::size_t pad = 0; pad < 4; ++pad) {
            SCOPED_TRACE(std::string(c.what) + ", shifted by " + std::to_string(pad));
            std::string bytes = "1,\"" + std::string(pad, 'a');
            std::string name(pad, 'a');
            for (int n = 0; n < 5000; ++n) {
                bytes += c.unit;
                name += c.decoded;
            }
            bytes += "\"\r\n";
            const HighScore got = hs::parse(bytes);
            EXPECT_EQ(got.score, 1);
            EXPECT_TRUE(got.name == name) << got.name.size() << " bytes instead of " << name.size();
        }
    }
}

// ---------------------------------------------------------------- read

TEST_F(HighScoreFileTest, ReadsWhatIsOnDisk) {
    put(file_, "120,\"\xD5\xC5\xC8\xFD\"\r\n");
    const HighScore got = hs::read(file_);
    EXPECT_EQ(got.score, 120);
    EXPECT_EQ(got.name, kZhangSan);
}

#ifndef _WIN32
TEST_F(HighScoreFileTest, NonRegularFilesReadAsNothing) {
    const fs::path missing = folder_ / "missing.dat";
    const fs::path dir = folder_ / "dir" / "game.dat";
    fs::create_directories(dir);
    put(dir / "inner", "120,\"abc\"\r\n");
    const fs::path dangling = folder_ / "dangling.dat";
    fs::create_symlink(folder_ / "nowhere.dat", dangling);
    const fs::path loop = folder_ / "loop.dat";
    fs::create_symlink(loop, loop);

    for (const fs::path& path : {missing, dir, dangling, loop, fs::path()}) {
        SCOPED_TRACE(path);
        const HighScore got = hs::read(path);
        EXPECT_EQ(got.score, 0);
        EXPECT_EQ(got.name, "");
    }
}

TEST_F(HighScoreFileTest, SymlinkToAFileIsFollowed) {
    put(folder_ / "real.dat", "33,\"via link\"\r\n");
    fs::create_symlink(folder_ / "real.dat", file_);
    const HighScore got = hs::read(file_);
    EXPECT_EQ(got.score, 33);
    EXPECT_EQ(got.name, "via link");
}

// A FIFO with no writer blocks a plain open() for ever. The guard only keeps
// a faulty reader from hanging the whole run: it opens the other end.
TEST_F(HighScoreFileTest, FifoDoesNotBlock) {
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    auto pending = std::async(std::launch::async, [this] { return hs::read(file_); });
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "read() blocked on a FIFO";
        const int writer = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    const HighScore got = pending.get();
    EXPECT_EQ(got.score, 0);
    EXPECT_EQ(got.name, "");
}
#endif

std::string repeated(std::string_view unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text += unit;
    return text;
}

// A file is kept in memory whole up to 4 MiB, and of a larger one only the
// beginning: what that decides stands. A name is kept up to 1 MiB less 64
// bytes (room for the rest of its line), cut before a character it would
// split. Above 64 MiB a file is not even read to its end.
TEST_F(HighScoreFileTest, OversizedFileKeepsWhatItsBeginningDecides) {
    constexpr std::uintmax_t kCap = std::uintmax_t{64} * 1024 * 1024;
    constexpr std::size_t kKept = std::size_t{4} << 20;
    constexpr std::size_t kName = (std::size_t{1} << 20) - 64;
    const std::string zhangs = repeated(kZhangSan.substr(0, 3), kKept + 100);
    const std::string legacyE = SystemDecoder().toUtf8("\xC3\xA9");  // what GB18030 makes of UTF-8's é
    struct Case {
        const char* what;
        std::string beginning;
        std::uintmax_t size;  // the rest is NUL bytes, sparse; 0: the beginning alone
        std::int64_t score;
        std::string name;
    };
    const Case cases[] = {
        {"4 MiB, a name read whole and cut", "7,\"" + repeated("ab", kKept - 5) + "\"", 0, 7,
         repeated("ab", kName).substr(0, kName)},
        {"4 MiB, a name cut before a character", "7,\"a" + zhangs.substr(0, (kKept - 6) / 3 * 3) + "\"", 0, 7,
         ("a" + zhangs).substr(0, kName - 2)},
        {"above 4 MiB, short fields", "12,\"ann\"\r\n", kKept + 1, 12, "ann"},
        {"above 4 MiB, a UTF-8 name runs on", "5,\"" + zhangs + "\"\r\n", 0, 5, zhangs.substr(0, kName)},
        {"above 4 MiB, a GB18030 name runs on", "5,\"" + repeated("\xD5\xC5", kKept) + "\"\r\n", 0, 5,
         zhangs.substr(0, kName)},
        {"above 4 MiB, one bad byte at the end makes it all GB18030",
         "5,\"" + repeated("\xC3\xA9", kKept) + "\"\r\n\xFF", 0, 5, repeated(legacyE, kName).substr(0, kName)},
        {"above 4 MiB, a first field longer than the beginning", std::string(kKept + 10, '0') + "7,\"x\"", 0, 0, ""},
        {"above 4 MiB, a short name that the beginning does not end",
         std::string(kKept - 100, ' ') + "7,\"" + std::string(200, 'x') + "\"", 0, 0, ""},
        {"at the cap, read whole", "99,\"big\"\r\n", kCap, 99, "big"},
        // The name is cut, so that the file the game writes back fits too.
        {"at the cap, name runs on", "99,big", kCap, 99, ("big" + std::string(kCap - 6, '\0')).substr(0, kName)},
        {"above, ASCII first line", "99,\"big\"\r\n", kCap + 1, 99, "big"},
        {"above, unquoted fields", "  12 , ann \n", kCap + 1, 12, "ann"},
        {"above, fields on two lines", "12\rann\r", kCap * 2, 12, "ann"},
        {"above, name not ended within the beginning", "99,\"big", kCap + 1, 0, ""},
        {"above, only one field", "99", kCap + 1, 0, ""},
        {"above, name not ASCII", "99,\"" + kZhangSan + "\"\r\n", kCap + 1, 0, ""},
        {"above, score not ASCII", "\xD5\xC5,\"a\"\r\n", kCap + 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(file_, c.beginning);
        std::error_code ec;
        if (c.size != 0) fs::resize_file(file_, c.size, ec);
        ASSERT_FALSE(ec) << ec.message();
        const HighScore got = hs::read(file_);
        EXPECT_EQ(got.score, c.score);
        EXPECT_EQ(got.name.size(), c.name.size());
        EXPECT_TRUE(got.name == c.name);
        // What the game writes back reads back the same.
        if (got.score != 0) {
            const hs::SaveResult saved = hs::write(file_, got);
            ASSERT_TRUE(saved.ok) << saved.error;
            EXPECT_TRUE(hs::read(file_).name == quellon::cleanName(c.name));
            EXPECT_LE(fs::file_size(file_), std::uintmax_t{1} << 20);
        }
        fs::remove(file_);
    }
}

#ifndef _WIN32
// /dev/zero and /dev/urandom never end: a link to one must neither hang the
// load nor fill the memory.
TEST_F(HighScoreFileTest, EndlessDevicesReadAsNothing) {
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        SCOPED_TRACE(device);
        fs::remove(file_);
        fs::create_symlink(device, file_);
        const HighScore got = hs::read(file_);
        EXPECT_EQ(got.score, 0);
        EXPECT_EQ(got.name, "");
    }
}

TEST_F(HighScoreFileTest, UnreadableFileReadsAsNothing) {
    if (const std::string why = quellon::testing::whyNoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
    put(file_, "120,\"abc\"\r\n");
    fs::permissions(file_, fs::perms::none);
    ASSERT_EQ(quellon::testing::handOver(folder_), "");
    EXPECT_EQ(quellon::testing::runUnprivileged([this]() -> std::string {
                  const HighScore got = hs::read(file_);
                  if (got.score != 0 || !got.name.empty()) return "read " + std::to_string(got.score) + " " + got.name;
                  return {};
              }),
              "");
}
#endif

// ---------------------------------------------------------------- write

TEST_F(HighScoreFileTest, WriteThenReadRoundTrips) {
    const HighScore records[] = {
        {120, "abc"}, {0, ""},       {2147483647, kZhangSan},       {7, "a, b"}, {8, "  blanks around  "},
        {9, " , "},   {10, "\tx\t"}, {11, "<i>" + kZheng + "</i>"}, {12, "120"},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        // As a copy of the game that found no file: it writes whatever it scored.
        fs::remove(file_);
        hs::read(file_);
        const hs::SaveResult saved = hs::write(file_, record);
        ASSERT_TRUE(saved.ok) << saved.error;
        EXPECT_FALSE(saved.kept);
        EXPECT_EQ(saved.error, "");
        EXPECT_EQ(saved.line, hs::format(record));
        EXPECT_EQ(get(file_), saved.line);
        const HighScore back = hs::read(file_);
        EXPECT_EQ(back.score, record.score);
        EXPECT_EQ(hex(back.name), hex(record.name));
        EXPECT_EQ(listing(), std::set<std::string>{"game.dat"});
    }
}

TEST_F(HighScoreFileTest, NameIsCleanedOnTheWayOut) {
    const hs::SaveResult saved = hs::write(file_, {5, "a\"b\r\nc"});
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(get(file_), "5,\"abc\"\r\n");
    EXPECT_EQ(hs::read(file_).name, "abc");
}

// The game rewrites what it read; an old file in the narrow code page comes
// back as UTF-8 on one line, whatever else it held.
TEST_F(HighScoreFileTest, RewriteReplacesTheWholeFile) {
    put(file_, "120,\"\xD5\xC5\xC8\xFD\",extra\r\n30,\"b\"\r\n");
    const hs::SaveResult saved = hs::write(file_, hs::read(file_));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(hex(get(file_)), hex("120,\"" + kZhangSan + "\"\r\n"));
}

// Another copy of the game may have saved since this one last read or wrote
// the file: the save reads the file again and keeps a higher record there,
// and an equal one too, which the other copy reached first. An equal score
// that this copy read itself is rewritten; a higher one never is.
TEST_F(HighScoreFileTest, SaveKeepsARecordThatAnotherCopySaved) {
    struct Case {
        const char* what;
        std::string onFile;
        bool readByThisCopy;  // else another copy saved it after this one found no file
        HighScore record;
        bool kept;
    };
    const std::string gb = "60,\"\xD5\xC5\xC8\xFD\"\r\n";
    const Case cases[] = {
        {"a game without a record", "30,\"A30\"\r\n", false, {0, ""}, true},
        {"one below", "30,\"A30\"\r\n", false, {29, "b"}, true},
        {"equal", "30,\"A30\"\r\n", false, {30, "b"}, true},
        {"equal, with the same name", "30,\"A30\"\r\n", false, {30, "A30"}, true},
        {"one above", "30,\"A30\"\r\n", false, {31, "b"}, false},
        {"equal, as this copy read it", "30,\"A30\"\r\n", true, {30, "A30"}, false},
        {"below what this copy read", "30,\"A30\"\r\n", true, {29, "b"}, true},
        {"leading zeros on file", "0030,\"x\"", false, {10, "b"}, true},
        {"leading zeros, equal, as this copy read it", "0030,\"x\"", true, {30, "x"}, false},
        {"a legacy file", gb, false, {59, "b"}, true},
        {"a legacy file, equal", gb, false, {60, "b"}, true},
        {"a legacy file, equal, as this copy read it", gb, true, {60, kZhangSan}, false},
        {"a legacy file, beaten", gb, false, {61, "b"}, false},
        {"a file that reads as no file", "abc", false, {0, ""}, false},
        {"no file", "", false, {0, "b"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file_);
        if (!c.readByThisCopy) hs::read(file_);
        if (!c.onFile.empty()) put(file_, c.onFile);
        if (c.readByThisCopy) hs::read(file_);
        const hs::SaveResult saved = hs::write(file_, c.record);
        ASSERT_TRUE(saved.ok) << saved.error;
        EXPECT_EQ(saved.kept, c.kept);
        EXPECT_EQ(saved.line, hs::format(c.record));
        EXPECT_EQ(get(file_), c.kept ? c.onFile : hs::format(c.record));
        EXPECT_EQ(listing(), std::set<std::string>{"game.dat"});
    }
}

// What this copy wrote counts as what it last saw: after its own save, an
// equal score of its own rewrites the file, and one that another copy saved
// over it is kept.
TEST_F(HighScoreFileTest, ItsOwnSaveIsWhatACopyLastSaw) {
    hs::read(file_);
    ASSERT_TRUE(hs::write(file_, {20, kZhangSan}).ok);
    const hs::SaveResult again = hs::write(file_, {20, kZhangSan});
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_FALSE(again.kept);

    put(file_, "20,\"other\"\r\n");
    const hs::SaveResult over = hs::write(file_, {20, kZhangSan});
    ASSERT_TRUE(over.ok) << over.error;
    EXPECT_TRUE(over.kept);
    EXPECT_EQ(get(file_), "20,\"other\"\r\n");
}

// A legacy file that cannot be decoded for want of a converter is no bad
// file: its name must not turn into U+FFFD, nor the file be replaced.
class NoConverter final : public hs::LegacyDecoder {
public:
    std::string toUtf8(std::string_view) const override { throw hs::DecoderUnavailable("no converter to be had"); }
};

TEST_F(HighScoreFileTest, SaveWithoutAConverterKeepsALegacyFile) {
    const std::string legacy = "60,\"\xD5\xC5\xC8\xFD\"\r\n";
    put(file_, legacy);
    const NoConverter none;
    const HighScore loaded = hs::read(file_, none);
    EXPECT_EQ(loaded.score, 0);
    EXPECT_EQ(loaded.name, "");
    for (const HighScore& record : {HighScore{0, ""}, HighScore{60, "b"}, HighScore{100, "b"}}) {
        SCOPED_TRACE(record.score);
        const hs::SaveResult saved = hs::write(file_, record, none);
        EXPECT_FALSE(saved.ok);
        EXPECT_NE(saved.error.find("no converter to be had"), std::string::npos) << saved.error;
        EXPECT_EQ(hex(get(file_)), hex(legacy));
        EXPECT_EQ(listing(), std::set<std::string>{"game.dat"});
    }
    // A UTF-8 file needs no converter.
    put(file_, "5,\"" + kZhangSan + "\"\r\n");
    EXPECT_EQ(hs::read(file_, none).name, kZhangSan);
    const hs::SaveResult saved = hs::write(file_, {6, "b"}, none);
    EXPECT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(get(file_), "6,\"b\"\r\n");
}

#ifndef _WIN32
TEST(IconvDecoder, ConverterThatCannotBeOpenedIsReportedAsSuch) {
    const hs::IconvDecoder decoder("NO-SUCH-ENCODING");
    try {
        decoder.toUtf8("\xD5\xC5");
        ADD_FAILURE() << "no error";
    } catch (const hs::DecoderUnavailable& e) {
        EXPECT_NE(std::string(e.what()).find("NO-SUCH-ENCODING"), std::string::npos) << e.what();
    }
    EXPECT_EQ(hs::IconvDecoder().toUtf8("\xD5\xC5\xC8\xFD"), kZhangSan);
}

// A link into a folder where no file can be made (/proc/self): the message
// names the file that could not be made, not game.dat, which is there.
TEST_F(HighScoreFileTest, ATemporaryFileThatCannotBeMadeIsNamed) {
    fs::create_symlink("/proc/self/comm", file_);
    const hs::SaveResult saved = hs::write(file_, {5, "x"});
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.error.find("cannot create /proc/self/comm.new-"), std::string::npos) << saved.error;
    EXPECT_NE(saved.error.find("No such file or directory"), std::string::npos) << saved.error;
    EXPECT_EQ(listing(), std::set<std::string>{"game.dat"});
}

TEST_F(HighScoreFileTest, NewFileHasTheModeOfAnyCreatedFile) {
    struct Case {
        mode_t mask;
        fs::perms expected;
    };
    const Case cases[] = {
        {022, fs::perms(0644)},
        {077, fs::perms(0600)},
        {002, fs::perms(0664)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const mode_t old = ::umask(c.mask);
        const hs::SaveResult saved = hs::write(file_, {1, "m"});
        ::umask(old);
        ASSERT_TRUE(saved.ok) << saved.error;
        EXPECT_EQ(fs::status(file_).permissions(), c.expected);
        fs::remove(file_);
    }
}
#endif

TEST_F(HighScoreFileTest, TargetThatIsADirectoryFailsAndKeepsIt) {
    fs::create_directory(file_);
    put(file_ / "inner", "keep me");
    const HighScore record{120, "abc"};

    const hs::SaveResult saved = hs::write(file_, record);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.line, hs::format(record));
    EXPECT_NE(saved.error.find(file_.string()), std::string::npos) << saved.error;
    EXPECT_NE(saved.error.find("directory"), std::string::npos) << saved.error;
    EXPECT_EQ(saved.error.find('\n'), std::string::npos) << saved.error;
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(get(file_ / "inner"), "keep me");
    EXPECT_EQ(listing(), std::set<std::string>{"game.dat"});
}

TEST_F(HighScoreFileTest, MissingFolderFailsCleanly) {
    const fs::path target = folder_ / "missing" / "game.dat";
    const hs::SaveResult saved = hs::write(target, {1, "x"});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.line, "1,\"x\"\r\n");
    EXPECT_NE(saved.error.find(target.string()), std::string::npos) << saved.error;
    EXPECT_NE(saved.error.find("No such file"), std::string::npos) << saved.error;
    EXPECT_TRUE(listing().empty());
}

// The POSIX store: resource limits, links and processes.
#ifndef _WIN32

// The file size limit applies to root too, so this runs in CI. It makes the
// write stop part-way, after the first bytes have gone out.
TEST_F(HighScoreFileTest, FailedWriteLeavesTheOldFileAlone) {
    const std::string old = "77,\"old holder\"\r\nsecond line\r\n";
    put(file_, old);
    const auto oldMode = fs::status(file_).permissions();

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4;
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const hs::SaveResult result = hs::write(file_, {123456, "a rather long new name"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, "123456,\"a rather long new name\"\r\n");
    EXPECT_NE(result.error.find(file_.string()), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("too large"), std::string::npos) << result.error;
    EXPECT_EQ(get(file_), old);
    EXPECT_EQ(fs::status(file_).permissions(), oldMode);
    EXPECT_EQ(listing(), std::set<std::string>{"game.dat"});
}

TEST_F(HighScoreFileTest, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    if (const std::string why = quellon::testing::whyNoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
    put(file_, "77,\"old\"\r\n");
    ASSERT_EQ(quellon::testing::handOver(folder_), "");
    fs::permissions(folder_, fs::perms(0555));
    std::string error;
    EXPECT_EQ(quellon::testing::runUnprivileged([this]() -> std::string {
                  const hs::SaveResult saved = hs::write(file_, {100, "new"});
                  if (saved.ok) return "saved into a read-only folder";
                  if (saved.error.find("Permission denied") == std::string::npos) return "error: " + saved.error;
                  return {};
              }),
              "");
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(get(file_), "77,\"old\"\r\n");
    EXPECT_EQ(listing(), std::set<std::string>{"game.dat"});
}

// The reason a save failed is one line on standard error, whatever the
// folder is called: each CR and LF in its name shows as '?'.
TEST_F(HighScoreFileTest, ErrorLineStaysOneLineWhateverTheFolderIsCalled) {
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"LF", "a\nb", "a?b"},
        {"CR", "a\rb", "a?b"},
        {"CR LF at the end", "ab\r\n", "ab??"},
        {"a lone CR", "\r", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // game.dat is a folder there, so the save fails and names it.
        fs::create_directories(folder_ / c.name / "game.dat");
        const hs::SaveResult saved = hs::write(folder_ / c.name / "game.dat", {10, "x"});
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(saved.error, "cannot write " + (folder_ / c.shown / "game.dat").string() + ": Is a directory");
    }
}

// ---------------------------------------------------------------- links

// A link the player made stays a link: the save replaces the file it names.
TEST_F(HighScoreFileTest, SaveWritesThroughLinks) {
    struct Case {
        const char* what;
        std::function<fs::path()> setUp;  // returns where the line must land
    };
    const Case cases[] = {
        {"link to a file",
         [this] {
             put(folder_ / "real.dat", "5,\"old\"\r\n");
             fs::create_symlink("real.dat", file_);
             return folder_ / "real.dat";
         }},
        {"dangling link",
         [this] {
             fs::create_symlink("absendat", file_);
             return folder_ / "absendat";
         }},
        {"link to a link in another folder",
         [this] {
             fs::create_directory(folder_ / "sub");
             put(folder_ / "sub" / "real.dat", "5,\"old\"\r\n");
             fs::create_symlink("real.dat", folder_ / "sub" / "hop.dat");
             fs::create_symlink(folder_ / "sub" / "hop.dat", file_);
             return folder_ / "sub" / "real.dat";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        const fs::path lands = c.setUp();
        const fs::path link = fs::read_symlink(file_);

        const hs::SaveResult saved = hs::write(file_, {42, "linked"});
        ASSERT_TRUE(saved.ok) << saved.error;
        EXPECT_TRUE(fs::is_symlink(file_));
        EXPECT_EQ(fs::read_symlink(file_), link);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lands)));
        EXPECT_EQ(get(lands), "42,\"linked\"\r\n");
        EXPECT_EQ(hs::read(file_).score, 42);
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();
        }
    }
}

// Only a regular file is ever replaced, wherever a link points.
TEST_F(HighScoreFileTest, SaveRefusesWhatIsNotARegularFile) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", [this] { ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); }, "not a regular file"},
        {"link to a FIFO",
         [this] {
             ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
             fs::create_symlink("fifo", file_);
         },
         "not a regular file"},
        {"link to a folder",
         [this] {
             fs::create_directory(folder_ / "dir");
             fs::create_symlink("dir", file_);
         },
         "Is a directory"},
        {"link to itself", [this] { fs::create_symlink("game.dat", file_); }, "Too many levels of symbolic links"},
        {"link into a missing folder", [this] { fs::create_symlink("gone/game.dat", file_); },
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        c.setUp();
        const std::set<std::string> before = listing();
        const auto type = fs::symlink_status(file_).type();

        const hs::SaveResult saved = hs::write(file_, {42, "x"});
        EXPECT_FALSE(saved.ok);
        EXPECT_NE(saved.error.find(file_.string()), std::string::npos) << saved.error;
        EXPECT_NE(saved.error.find(c.reason), std::string::npos) << saved.error;
        EXPECT_EQ(fs::symlink_status(file_).type(), type);
        EXPECT_EQ(listing(), before);
    }
}

// A link that someone else planted must not aim root's save at a file of
// their choosing; the file it names stays as it was.
TEST_F(HighScoreFileTest, LinkOfAnotherUserIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link that another user owns";
    put(folder_ / "precious", "not a score\n");
    fs::create_symlink("precious", file_);
    ASSERT_EQ(::lchown(file_.c_str(), quellon::testing::kNobody, quellon::testing::kNogroup), 0);

    const hs::SaveResult saved = hs::write(file_, {42, "x"});
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.error.find("another user"), std::string::npos) << saved.error;
    EXPECT_EQ(get(folder_ / "precious"), "not a score\n");
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(listing(), (std::set<std::string>{"game.dat", "precious"}));
}

// ---------------------------------------------------------------- leftovers

// A pid that belonged to a process that has ended.
pid_t deadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// A save killed before its rename leaves its temporary file; the next save
// removes it, and nothing that a running save or the player owns. A running
// save holds a lock on its file, whatever PID its name gives.
TEST_F(HighScoreFileTest, NextSaveRemovesWhatAKilledSaveLeft) {
    const std::string dead = std::to_string(deadPid());
    const std::string alive = std::to_string(::getppid());
    const std::set<std::string> stale = {
        "game.dat.new-" + dead + "-0", "game.dat.new-" + dead + "-17",
        "game.dat.new-" + alive + "-3",  // a live PID, but nobody holds the file
    };
    const std::set<std::string> running = {
        "game.dat.new-" + dead + "-1",  // a save in another PID namespace
        "game.dat.new-" + alive + "-0",
    };
    const std::set<std::string> kept = {
        "game.dat.new-" + dead + "-x",      // not a name we make
        "game.dat.new-" + dead,             //
        "game.dat.new-" + dead + "-1-2",    //
        "game.dat.new--1",                  //
        "other.dat.new-" + dead + "-0",     // not ours
        "game.dat.old",                     //
        "game.dat.new-" + dead + "-3.bak",  //
    };
    for (const auto& name : stale) put(folder_ / name, "10,\"half");
    for (const auto& name : kept) put(folder_ / name, "mine");
    std::vector<int> held;
    for (const auto& name : running) {
        put(folder_ / name, "10,\"half");
        const int fd = ::open((folder_ / name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        held.push_back(fd);
    }
    fs::create_directory(folder_ / ("game.dat.new-" + dead + "-5"));  // a folder is never removed
    put(file_, "5,\"old\"\r\n");

    const hs::SaveResult saved = hs::write(file_, {6, "new"});
    for (int fd : held) ::close(fd);
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(get(file_), "6,\"new\"\r\n");
    std::set<std::string> expected = kept;
    expected.insert(running.begin(), running.end());
    expected.insert("game.dat");
    expected.insert("game.dat.new-" + dead + "-5");
    EXPECT_EQ(listing(), expected);
    for (const auto& name : kept) EXPECT_EQ(get(folder_ / name), "mine") << name;
    for (const auto& name : running) EXPECT_EQ(get(folder_ / name), "10,\"half") << name;
}
#endif  // the POSIX store

}  // namespace
