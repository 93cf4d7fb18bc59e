// A read of game.dat never throws, whichever allocation finds no memory,
// and a read that failed for want of it says so: the load step starts the
// game on what it returns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "highscore/store.h"
#include "tests/support/files.h"

namespace {
// How many allocations may still succeed; below 0, as many as asked. Once
// none may, every later one fails too, as when memory has run out.
long allowed = -1;
}  // namespace

void* operator new(std::size_t size) {
    if (allowed == 0) throw std::bad_alloc();
    if (allowed > 0) --allowed;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quellon::test {
namespace {

namespace hs = highscore;

// A system without the converter, which says so at length.
class NoConverter final : public hs::LegacyDecoder {
public:
    std::string toUtf8(std::string_view) const override {
        throw hs::DecoderUnavailable("no converter from GB18030 to UTF-8 on this system, whatever iconv was asked");
    }
};

struct Case {
    const char* what;
    const char* bytes;
    bool converter;
};

TEST(ReadWithoutMemory, NeverThrowsAndSaysWhy) {
    const std::filesystem::path folder = quellon::testing::scratchFolder("read-memory");
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path file = folder / "game.dat";
    const NoConverter none;
    const Case cases[] = {
        {"a UTF-8 name longer than a string holds in place", "12,\"a name of the game's best player, at length\"\r\n",
         true},
        {"a legacy name, through the system's converter", "7,\"\xcd\xf5\xd0\xa1\xc3\xf7\"\r\n", true},
        {"a legacy name without a converter", "7,\"\xcd\xf5\xd0\xa1\xc3\xf7\"\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(quellon::testing::writeFile(file, c.bytes));
        const auto read = [&](std::string& problem) {
            return c.converter ? hs::read(file, &problem) : hs::read(file, none, &problem);
        };
        std::string wantProblem;
        const HighScore want = read(wantProblem);
        ASSERT_EQ(wantProblem.empty(), c.converter) << wantProblem;
        long enough = 0;
        for (;; ++enough) {
            ASSERT_LT(enough, 10'000) << "the read never got as far as with all the memory it wanted";
            std::string problem;
            HighScore got;
            bool threw = false;
            allowed = enough;
            try {
                got = read(problem);
            } catch (...) {
                threw = true;
            }
            allowed = -1;
            ASSERT_FALSE(threw) << "with " << enough << " allocations";
            if (got.score == want.score && got.name == want.name && problem == wantProblem) break;
            EXPECT_EQ(got.score, 0) << "with " << enough << " allocations";
            EXPECT_EQ(got.name, "") << "with " << enough << " allocations";
            EXPECT_TRUE(problem.ends_with("out of memory")) << "with " << enough << " allocations: " << problem;
        }
        EXPECT_GT(enough, 0) << "the read allocated nothing, so no allocation could fail";
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quellon::test
