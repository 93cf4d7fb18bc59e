// The driver against a shell that only records what it is asked to do, on a
// clock that the test moves by hand (microseconds).
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/support/files.h"

namespace {

using namespace quellon;

class RecordingShell final : public Shell {
public:
    void draw(const GameState&) override { ++draws; }
    void showBox(const Box& box) override {
        boxes.push_back(box);
        if (answerAtOnce) driver->answer(box.id, *answerAtOnce);
    }
    void arm(std::optional<std::int64_t> wait) override { armed.push_back(wait); }
    void playSound(std::string_view name) override { sounds.emplace_back(name); }
    void endProgram(std::string_view notice) override {
        ++ends;
        notices.emplace_back(notice);
    }

    std::optional<std::int64_t> lastArm() const { return armed.empty() ? std::nullopt : armed.back(); }

    int draws = 0;
    std::vector<Box> boxes;
    std::vector<std::optional<std::int64_t>> armed;
    std::vector<std::string> sounds;
    int ends = 0;
    std::vector<std::string> notices;
    Driver* driver = nullptr;
    std::optional<Answer> answerAtOnce;
};

struct Fixture {
    // game.dat in `sub` of a scratch folder: a missing one makes every save fail.
    explicit Fixture(std::uint64_t seed = 7, const char* sub = "")
        : scratch(quellon::testing::scratchFolder("driver")),
          folder(scratch / sub),
          driver(shell, gameDatBeside(folder),
                 {[this] { return clock; }, seed, [this](std::string_view line) { trace.emplace_back(line); },
                  [this] { ++rebuilds; }}) {
        shell.driver = &driver;
        driver.start();
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    int traced(std::string_view prefix) const {
        int n = 0;
        for (const std::string& line : trace) n += line.starts_with(prefix);
        return n;
    }
    // Wakes the driver whenever its timer says, until `done` or a bound.
    template <typename Done>
    void runUntil(Done done) {
        for (int i = 0; i < 100'000 && !done(); ++i) {
            const std::optional<std::int64_t> wait = shell.lastArm();
            ASSERT_TRUE(wait) << "no timer armed";
            clock += *wait;
            driver.wake();
        }
        ASSERT_TRUE(done());
    }
    // Drops each piece fast as it appears, until the game asks something
    // (with nothing cleared, the game over's boxes).
    void dropUntilABox() {
        runUntil([&] {
            if (!driver.engine().boxOpen() && shell.lastArm() == 350'000) driver.key(U'1');
            return driver.engine().boxOpen();
        });
    }

    std::int64_t clock = 1'000'000;
    std::vector<std::string> trace;
    int rebuilds = 0;
    std::filesystem::path scratch;
    std::filesystem::path folder;
    RecordingShell shell;
    Driver driver;
};

TEST(Driver, NothingIsArmedOrAskedUntilAGameStarts) {
    Fixture f;
    EXPECT_EQ(f.shell.armed, (std::vector<std::optional<std::int64_t>>{std::nullopt}));
    EXPECT_TRUE(f.shell.boxes.empty());
    EXPECT_GE(f.shell.draws, 1);
    EXPECT_EQ(f.rebuilds, 0);
}

// "-" starts again: the window is built afresh, which the shell's hook hears.
TEST(Driver, ARestartIsTold) {
    Fixture f;
    f.driver.command(MenuCommand::New);
    const int before = f.rebuilds;
    f.driver.key(U'-');
    EXPECT_EQ(f.rebuilds, before + 1);
}

// A game.dat replaced outside the game is read through the store and drawn
// while no game runs; during one, the driver leaves it to the next restart.
TEST(Driver, ARecordReplacedOutsideIsShownWhileNoGameRuns) {
    Fixture f;
    quellon::testing::writeFile(f.folder / "game.dat", "40,\"out\"\r\n");
    const int draws = f.shell.draws;
    ASSERT_TRUE(f.driver.showRecord());
    EXPECT_FALSE(f.driver.engine().waiting()) << "the store answered the read";
    EXPECT_EQ(f.driver.state().best, "40");
    EXPECT_EQ(f.driver.state().holder, "out");
    EXPECT_GT(f.shell.draws, draws);
    EXPECT_EQ(f.shell.lastArm(), std::nullopt) << "no timer";
    EXPECT_EQ(f.rebuilds, 0);

    f.driver.command(MenuCommand::New);
    quellon::testing::writeFile(f.folder / "game.dat", "90,\"late\"\r\n");
    EXPECT_FALSE(f.driver.showRecord());
    EXPECT_EQ(f.driver.state().best, "40");
    f.driver.key(U'-');
    EXPECT_EQ(f.driver.state().best, "90") << "the restart reads it";
}

// A box is handed out once, however many events and wake-ups reach the
// driver while it is asked; a stale id answers nothing.
TEST(Driver, EachQuestionIsHandedOutOnceWithItsOwnId) {
    Fixture f;
    f.driver.command(MenuCommand::New);
    f.driver.key(U'+');
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    const Box pause = f.shell.boxes[0];
    EXPECT_EQ(pause.kind, Asked::MessageBox);
    EXPECT_EQ(pause.message.title, kPauseTitle);
    EXPECT_NE(pause.id, 0u);
    for (char32_t c : U"4561+-") f.driver.key(c);
    f.driver.command(MenuCommand::New);
    f.driver.command(MenuCommand::Close);
    f.clock += 5'000'000;
    f.driver.wake();
    EXPECT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_FALSE(f.driver.ended());

    EXPECT_FALSE(f.driver.answer(pause.id + 1, Answer::Ok));
    EXPECT_TRUE(f.driver.answer(pause.id, Answer::Ok));
    EXPECT_FALSE(f.driver.answer(pause.id, Answer::Ok)) << "answered twice";
    EXPECT_FALSE(f.driver.engine().boxOpen());

    f.driver.key(U'+');
    ASSERT_EQ(f.shell.boxes.size(), 2u);
    EXPECT_NE(f.shell.boxes[1].id, pause.id);
}

// A shell whose box answers within showBox (a modal loop) gets the next box
// from the same call, once.
TEST(Driver, ABoxAnsweredInsideShowBoxLeadsToTheNextQuestion) {
    Fixture f;
    f.shell.answerAtOnce = Answer::Ok;
    f.driver.command(MenuCommand::About);
    f.driver.command(MenuCommand::Key);
    ASSERT_EQ(f.shell.boxes.size(), 2u);
    EXPECT_EQ(f.shell.boxes[0].message.title, kAboutTitle);
    EXPECT_EQ(f.shell.boxes[1].message.title, kKeyTitle);
    EXPECT_FALSE(f.driver.engine().waiting());
}

// The one timer follows the clock: the drop period from the start of a
// piece, nothing while a box is open, a period afresh after it.
TEST(Driver, TheTimerIsArmedAsTheClockSays) {
    Fixture f;
    f.driver.command(MenuCommand::New);
    EXPECT_EQ(f.shell.lastArm(), 350'000);
    f.clock += 100'000;
    f.driver.key(U'4');
    EXPECT_EQ(f.shell.lastArm(), 250'000);
    f.clock += 250'000;
    f.driver.wake();
    EXPECT_EQ(f.traced("tick "), 1);
    EXPECT_EQ(f.driver.lastDue(), 1'350'000);  // the period from New on, whatever the key did
    EXPECT_EQ(f.shell.lastArm(), 350'000);

    f.driver.key(U'+');
    EXPECT_EQ(f.shell.lastArm(), std::nullopt);
    f.clock += 10'000'000;
    f.driver.answer(f.shell.boxes.back().id, Answer::Ok);
    EXPECT_EQ(f.shell.lastArm(), 350'000);

    f.driver.command(MenuCommand::Level4);
    f.driver.key(U'1');  // the fast drop
    EXPECT_EQ(f.shell.lastArm(), 1'000);

    f.driver.hold(true);
    EXPECT_EQ(f.shell.lastArm(), std::nullopt);
    f.clock += 10'000'000;
    f.driver.hold(false);
    EXPECT_EQ(f.shell.lastArm(), 1'000);
}

// However many ticks are due, a wake-up hands at most 64 to the engine and
// asks to be woken again at once.
TEST(Driver, AWakeUpTakesAtMost64Ticks) {
    Fixture f;
    f.driver.command(MenuCommand::New);
    // Low enough on the board that every orientation's cells lie on it.
    f.runUntil([&] { return value(f.driver.state().fallRow) >= 8; });
    for (int n = 1; n <= kDropTimers; ++n) {
        f.driver.editState().timer(n).setInterval(1);
        f.driver.editState().timer(n).setEnabled(true);
    }
    f.driver.hold(false);  // the clock takes the timers on
    f.trace.clear();
    f.clock += 40'000;
    f.driver.wake();
    EXPECT_EQ(f.traced("tick "), 64);
    EXPECT_EQ(f.shell.lastArm(), 0);
}

// The session ends while the name box is open: the record is kept with the
// text typed so far, game.dat written as for a confirmed name, and the
// program ends.
TEST(Driver, TheSessionsEndKeepsATypedName) {
    Fixture f;
    f.driver.command(MenuCommand::New);
    f.driver.editState().score = "30";
    f.dropUntilABox();
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].kind, Asked::InputBox);
    EXPECT_EQ(f.shell.boxes[0].prompt, kNamePrompt);
    EXPECT_EQ(f.shell.sounds.back(), kRecordSound);

    f.driver.sessionEnds("半个名");
    EXPECT_EQ(f.shell.ends, 1);
    EXPECT_EQ(f.shell.lastArm(), std::nullopt);
    EXPECT_EQ(quellon::testing::readFile(f.folder / "game.dat"), "30,\"半个名\"\r\n");
    EXPECT_FALSE(f.driver.answerText(f.shell.boxes[0].id, "late")) << "the closed box answered";
    f.driver.key(U'4');
    f.driver.command(MenuCommand::New);
    EXPECT_EQ(f.shell.ends, 1);
}

// A locking tick that ends the game is traced once its boxes are answered,
// and Quit ends the program at once.
TEST(Driver, ALockThatAsksIsTracedAfterItsBoxes) {
    Fixture f;
    f.driver.command(MenuCommand::New);
    f.dropUntilABox();
    const Box lose = f.shell.boxes.back();
    EXPECT_EQ(lose.message.title, kLoseTitle);
    const int locks = f.traced("tick ");
    ASSERT_TRUE(f.driver.answer(lose.id, Answer::Yes));
    EXPECT_EQ(f.traced("tick "), locks + 1);
    EXPECT_TRUE(f.trace.back().ends_with(" locked")) << f.trace.back();
    EXPECT_EQ(f.shell.lastArm(), 350'000) << "the new game's first piece";
    f.driver.command(MenuCommand::Quit);
    EXPECT_EQ(f.shell.ends, 1);
    EXPECT_EQ(f.trace.back(), "menu quit");
}

// A record that could not be written is told of when the program ends,
// unless the session ends, when no box may hold the program.
TEST(Driver, TheEndTellsOfARecordItCouldNotWrite) {
    for (const bool sessionEnds : {false, true}) {
        Fixture f(7, "missing");
        f.driver.command(MenuCommand::New);
        f.driver.editState().score = "30";
        f.dropUntilABox();
        ASSERT_TRUE(f.driver.answerText(f.shell.boxes.back().id, "ab"));
        if (sessionEnds) {
            f.driver.sessionEnds(std::nullopt);
        } else {
            ASSERT_EQ(f.shell.boxes.back().message.title, kLoseTitle);
            f.driver.answer(f.shell.boxes.back().id, Answer::No);
        }
        ASSERT_EQ(f.shell.notices.size(), 1u);
        EXPECT_EQ(f.shell.notices[0].empty(), sessionEnds) << f.shell.notices[0];
    }
}

// The same seed gives the same pieces, and another seed other ones.
TEST(Driver, TheSeedFixesThePieces) {
    const auto kinds = [](std::uint64_t seed) {
        Fixture f(seed);
        f.driver.command(MenuCommand::New);
        std::vector<decltype(f.driver.state().preview)> previews;
        f.runUntil([&] {
            if (f.shell.lastArm() == 350'000) {
                previews.push_back(f.driver.state().preview);
                f.driver.key(U'1');
            }
            return previews.size() == 8 || f.driver.engine().boxOpen();
        });
        return previews;
    };
    EXPECT_EQ(kinds(2), kinds(2));
    EXPECT_NE(kinds(2), kinds(3));
}

}  // namespace
