// Any bytes as game.dat: the reader never fails, gives a score the game can
// hold and a UTF-8 name, and what the game writes back reads as written.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "highscore/iconv_decoder.h"
#include "highscore/store.h"
#include "highscore/utf8.h"

namespace quellon::fuzz {
namespace {

namespace fs = std::filesystem;

void checkRecord(const HighScore& r, const char* what) {
    check(r.score >= 0 && r.score <= highscore::kMaxScore, what, std::to_string(r.score));
    check(wellFormedUtf8(r.name), what, r.name);
}

bool sameRecord(const HighScore& a, const HighScore& b) { return a.score == b.score && a.name == b.name; }

void checkBytes(std::string_view bytes) {
    const HighScore record = highscore::parse(bytes);
    checkRecord(record, "parse gave a bad record");

    // The encoding is chosen on the whole file, so the two tests must agree.
    const bool utf8 = wellFormedUtf8(bytes);
    check(utf8::isValid(bytes) == utf8, "UTF-8 tests disagree");
    // A UTF-8 file is read as it is: the name is some of its own bytes.
    if (utf8) check(bytes.find(record.name) != std::string_view::npos, "name is not in the file", record.name);

    // Whatever follows a score's field cannot change it; neither can the
    // encoding of the rest, since GB18030 keeps ASCII as it is.
    for (const std::int64_t score : {std::int64_t{0}, std::int64_t{907}, highscore::kMaxScore}) {
        const std::string digits = std::to_string(score);
        for (const std::string& field : {digits, "\"" + digits + "\"", "  000" + digits + " "}) {
            for (const char* end : {",", "\r\n", "\n", "\r"}) {
                const std::string line = field + end + std::string(bytes);
                check(highscore::parse(line).score == score, "a score was misread", line);
            }
        }
    }

    // What the game writes for this record reads back as the cleaned record,
    // and writing that again changes nothing.
    const std::string line = highscore::format(record);
    const HighScore again = highscore::parse(line);
    check(again.score == record.score, "the written score reads back otherwise", line);
    check(again.name == cleanName(record.name), "the written name reads back otherwise", line);
    check(highscore::format(again) == line, "a rewritten file differs", line);

    // The same with a bound on the name that these small inputs reach: read,
    // write, read, write keeps the first read's score and (cleaned) name, the
    // line stays within the bound, and the second write is the first.
    constexpr std::size_t kSmallBound = 8;
    static const highscore::IconvDecoder decoder;
    const HighScore first = highscore::parse(bytes, decoder, kSmallBound);
    check(first.name.size() <= kSmallBound, "a name above the bound was read", first.name);
    const std::string written = highscore::format(first, kSmallBound);
    check(written.size() <= kSmallBound + 15, "a line above the bound was written", written);
    const HighScore second = highscore::parse(written, decoder, kSmallBound);
    check(second.score == first.score, "a bounded rewrite changed the score", written);
    check(second.name == cleanName(first.name), "a bounded rewrite changed the name", written);
    check(highscore::format(second, kSmallBound) == written, "a second bounded rewrite differs", written);
}

// The file itself: read() sees what parse() sees, and write() leaves the
// cleaned record and nothing else in the folder.
void checkFile(std::string_view bytes) {
    const ScratchDir dir;
    const fs::path file = dir.path() / "game.dat";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        check(static_cast<bool>(out), "cannot set up game.dat");
    }
    const HighScore record = highscore::read(file);
    check(sameRecord(record, highscore::parse(bytes)), "read() differs from parse()");

    const highscore::SaveResult saved = highscore::write(file, record);
    check(saved.ok, "write() failed", saved.error);
    const HighScore back = highscore::read(file);
    check(back.score == record.score && back.name == cleanName(record.name), "a saved record reads back otherwise");
    // The next game over writes the very same bytes.
    std::ifstream in(file, std::ios::binary);
    const std::string firstWrite((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const highscore::SaveResult again = highscore::write(file, back);
    check(again.ok && !again.kept, "the second write() failed", again.error);
    check(again.line == firstWrite, "the second write differs from the first", again.line);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    check(entries == 1, "write() left a file behind");

    // The same bytes at the start of a file too big to read whole (sparse,
    // so the rest reads as NULs): it keeps its fields only when nothing
    // further on could change them, or reads as nothing.
    const fs::path big = dir.path() / "big.dat";
    {
        std::ofstream out(big, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::resize_file(big, std::uintmax_t{64} * 1024 * 1024 + 1);
    const HighScore head = highscore::read(big);
    // NULs delimit nothing, so one stands for all of them.
    const HighScore whole = highscore::parse(std::string(bytes) + '\0');
    check(sameRecord(head, HighScore{}) || sameRecord(head, whole), "a big file's beginning was misread");
}

}  // namespace
}  // namespace quellon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quellon::fuzz::checkBytes(bytes);
    quellon::fuzz::checkFile(bytes);
    return 0;
}
