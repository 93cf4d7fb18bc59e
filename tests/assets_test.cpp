// The synthesised sounds, their generator, and the window icon.
// QUELLON_SOUND_DIR names the folder the build wrote the sounds into and
// QUELLON_MAKE_SOUNDS the generator; both are compile definitions.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/quellon.xpm"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSoundDir = QUELLON_SOUND_DIR;
const fs::path kMakeSounds = QUELLON_MAKE_SOUNDS;
const char* const kSounds[] = {"fire.wav", "applause.wav"};

std::string read(const fs::path& path) { return quellon::testing::readFile(path); }

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Builds the value from the last byte down to the first: for the bytes 22 56 (hex) it holds 0x56,
// then 0x5622, which is 22050. The cast keeps bytes of 0x80 and above from being extended with
// ones. The caller makes sure that at + size lies within bytes.
std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The samples of a 44-byte-header mono 16-bit file, full scale 1.
std::vector<double> samples(std::string_view bytes) {
    std::vector<double> out;
    // Testing at + 1 drops an odd byte at the end instead of reading past it. A file of 44 bytes
    // or fewer gives no samples.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        // The cast to 16 bits brings the sign back: 0xFFFF is -1, not 65535. Results run from -1
        // to just below 1.
        out.push_back(static_cast<std::int16_t>(little(bytes, at, 2)) / 32768.0);
    }
    return out;
}

// The root mean square of samples from up to but not including to. The range must not be empty, or
// the division would be 0 by 0.
double rms(const std::vector<double>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(Sound, HeaderIsConsistentPcm) {
    for (const char* name : kSounds) {
        SCOPED_TRACE(name);
        const std::string bytes = read(kSoundDir / name);
        // Stops here for a short file, because the checks below read fixed offsets up to byte 43.
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size leaves out its own tag and itself, 8 bytes; the data size further down
        // leaves out the whole 44-byte header.
        EXPECT_EQ(little(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(little(bytes, 16, 4), 16u);
        EXPECT_EQ(little(bytes, 20, 2), 1u) << "PCM";
        EXPECT_EQ(little(bytes, 22, 2), 1u) << "channels";
        EXPECT_EQ(little(bytes, 24, 4), 22050u) << "sample rate";
        EXPECT_EQ(little(bytes, 34, 2), 16u) << "bits per sample";
        // Derived from the fields checked above: 1 channel of 16 bits gives 2 bytes a block, and
        // 22050 blocks a second give 44100 bytes a second.
        EXPECT_EQ(little(bytes, 32, 2), little(bytes, 22, 2) * little(bytes, 34, 2) / 8) << "block align";
        EXPECT_EQ(little(bytes, 28, 4), little(bytes, 24, 4) * little(bytes, 32, 2)) << "byte rate";
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(little(bytes, 40, 4), bytes.size() - 44);
        EXPECT_EQ(bytes.size() % 2, 0u) << "a whole number of samples";
    }
}

TEST(Sound, LengthLoudnessAndShape) {
    const struct {
        const char* name;
        double minSeconds, maxSeconds;
        int loudestFrom, loudestTo;  // where its loudest tenth may lie, 0 to 9
    } cases[] = {
        {"fire.wav", 0.05, 0.5, 0, 0},     // a crack: loudest at once
        {"applause.wav", 1.5, 3.0, 1, 6},  // swells, holds, dies away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> s = samples(read(kSoundDir / c.name));
        // The code below relies on this: front and back need a sample, and tenth must not be 0.
        ASSERT_GE(s.size(), 1000u);
        const double seconds = static_cast<double>(s.size()) / 22050;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);

        double peak = 0, sum = 0;
        for (double x : s) peak = std::max(peak, std::abs(x)), sum += x;
        EXPECT_GT(peak, 0.2) << "too quiet";
        EXPECT_LE(peak, 0.8) << "no headroom left";
        // The mean of all samples; a sound that swings evenly about zero has a mean near 0.
        EXPECT_LT(std::abs(sum / static_cast<double>(s.size())), 0.01) << "DC offset";
        EXPECT_LT(std::abs(s.front()), 0.01) << "clicks as it starts";
        EXPECT_LT(std::abs(s.back()), 0.01) << "clicks as it stops";

        // Rounds down, so up to 9 samples at the end belong to no tenth: 1103 samples give tenths
        // of 110 and leave out 3.
        const std::size_t tenth = s.size() / 10;
        std::vector<double> loudness;
        for (int i = 0; i < 10; ++i) loudness.push_back(rms(s, i * tenth, (i + 1) * tenth));
        // The index of the loudest tenth, the first one if several are equal. It is compared with
        // the range in the table, so fire.wav must peak in tenth 0.
        const auto loudest = std::max_element(loudness.begin(), loudness.end()) - loudness.begin();
        EXPECT_GE(loudest, c.loudestFrom);
        EXPECT_LE(loudest, c.loudestTo);
        EXPECT_LT(loudness.back(), loudness[loudest] / 4) << "does not fade out";
    }
}

// A scratch folder per test; the generator's stderr goes to a file beside
// the folder it writes, so the listings show only what the generator left.
class MakeSounds : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = quellon::testing::scratchFolder("sounds");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs the
        // generator without a scratch folder.
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override {
        // The error code overload reports a failed removal without throwing, so cleaning up cannot
        // fail a test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The exit status, or -1 when the generator did not exit normally.
    int run(const std::vector<std::string>& args) {
        // argv holds pointers into kMakeSounds and args, not copies, so both must stay unchanged
        // until the spawn. The casts are there because posix_spawn takes non-const pointers; the
        // closing null marks the end of the list.
        std::vector<char*> argv{const_cast<char*>(kMakeSounds.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 2 of the child becomes the errors file. O_TRUNC empties it at each run, so a
        // test that runs the generator several times reads only the latest messages.
        posix_spawn_file_actions_addopen(&actions, 2, errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, kMakeSounds.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself. No child needs waiting for in this case.
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << kMakeSounds;
            return -1;
        }
        int status = 0;
        // A child ended by a signal has no exit status, hence the -1, which no real status from 0
        // to 255 can equal.
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    fs::path errors() const { return root_ / "stderr"; }

    // Whatever the generator left in folder is a whole sound, same as the build's.
    static void expectOnlyWholeSounds(const fs::path& folder) {
        for (const std::string& name : listing(folder)) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(name == "fire.wav" || name == "applause.wav") << "left behind";
            // In the blocked test one of the names is a folder, which has no bytes to compare. An
            // empty listing passes too, so callers that expect both sounds check the listing
            // themselves.
            if (fs::is_regular_file(folder / name)) {
                EXPECT_EQ(read(folder / name), read(kSoundDir / name));
            }
        }
    }

    fs::path root_;
};

// Both runs are compared with the build's files and so, indirectly, with each other. Output that
// depended on the time or on a fresh random seed would differ.
TEST_F(MakeSounds, TwoRunsGiveTheBuildsBytes) {
    for (const char* folder : {"first", "second"}) {
        SCOPED_TRACE(folder);
        const fs::path out = root_ / folder;
        fs::create_directory(out);
        ASSERT_EQ(run({out.string()}), 0) << read(errors());
        EXPECT_EQ(listing(out), (std::set<std::string>{"applause.wav", "fire.wav"}));
        expectOnlyWholeSounds(out);
    }
}

TEST_F(MakeSounds, RefusesWhatIsNoFolder) {
    // Both cases use the same path, so the missing one has to come first: the second creates the
    // file.
    const fs::path out = root_ / "out";
    const struct {
        const char* what;
        bool file;  // out is a file; otherwise it does not exist
    } cases[] = {{"missing", false}, {"a file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the generator starts.
        if (c.file) std::ofstream(out) << "keep";
        EXPECT_NE(run({out.string()}), 0);
        EXPECT_NE(read(errors()).find(out.string()), std::string::npos) << read(errors());
        // stderr is there because run creates it; anything else new beside it would come from the
        // generator.
        EXPECT_EQ(listing(root_), (c.file ? std::set<std::string>{"out", "stderr"} : std::set<std::string>{"stderr"}));
        if (c.file) {
            EXPECT_EQ(read(out), "keep");
        }
    }
}

TEST_F(MakeSounds, LeavesNoPartWhenASoundCannotBePutInPlace) {
    // Each sound is blocked in turn, so the failure is met both with the other sound still to come
    // and with it already handled, whatever order the generator uses.
    for (const char* blocked : kSounds) {
        SCOPED_TRACE(blocked);
        const fs::path out = root_ / (std::string("blocked-") + blocked);
        // The inner folder keeps the blocked one from being empty, so removing it as an empty
        // folder fails as well.
        fs::create_directories(out / blocked / "busy");  // a folder cannot be replaced by a file
        EXPECT_NE(run({out.string()}), 0);
        EXPECT_NE(read(errors()).find(blocked), std::string::npos) << read(errors());
        EXPECT_TRUE(fs::is_directory(out / blocked / "busy"));
        expectOnlyWholeSounds(out);
    }
}

TEST_F(MakeSounds, NeedsExactlyOneFolder) {
    // No argument, then two. Both of the two are a usable folder, so only their number can be the
    // reason for the refusal, and a sound written in spite of it would show in the listing.
    const std::vector<std::string> cases[] = {{}, {root_.string(), root_.string()}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        EXPECT_NE(run(args), 0);
        EXPECT_NE(read(errors()).find("usage"), std::string::npos) << read(errors());
        EXPECT_EQ(listing(root_), std::set<std::string>{"stderr"});
    }
}

TEST(Icon, ThirtyTwoSquareInAtMostSixteenDeclaredColours) {
    std::istringstream header(quellon_xpm[0]);
    int width = 0, height = 0, colours = 0, charsPerPixel = 0;
    header >> width >> height >> colours >> charsPerPixel;
    ASSERT_FALSE(header.fail()) << quellon_xpm[0];
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    EXPECT_GE(colours, 1);
    EXPECT_LE(colours, 16);
    ASSERT_EQ(charsPerPixel, 1);
    // One header line, one line per colour and one per row: 16 colours would make 49. This must
    // hold before the loops below index the array by the header's own numbers.
    ASSERT_EQ(std::size(quellon_xpm), static_cast<std::size_t>(1 + colours + height));

    std::set<char> keys;
    for (int i = 1; i <= colours; ++i) {
        const std::string_view line = quellon_xpm[i];
        SCOPED_TRACE(line);
        // A shorter line would make the iterator range below start past its end.
        ASSERT_EQ(line.size(), 11u);  // "k c #RRGGBB"
        EXPECT_EQ(line.substr(1, 4), " c #");
        // The lambda takes an unsigned char because isxdigit is undefined for negative values
        // other than EOF.
        EXPECT_TRUE(std::all_of(line.begin() + 5, line.end(), [](unsigned char c) { return std::isxdigit(c); }));
        EXPECT_TRUE(keys.insert(line[0]).second) << "key declared twice";
    }
    for (int row = 0; row < height; ++row) {
        const std::string_view pixels = quellon_xpm[1 + colours + row];
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width));
        // A pixel whose key was not declared has no colour; keys holds the ones gathered in the
        // loop above.
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](char c) { return keys.count(c) == 1; })) << pixels;
    }
}

}  // namespace
