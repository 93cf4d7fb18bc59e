// The engine asks and returns: a box or a read or write of game.dat is a
// question that the shell answers later. While a box is asked nothing reaches
// the game; while the file is busy, events wait and follow in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/engine.h"
#include "tests/support/fake_platform.h"

namespace quellon {
namespace {

using test::FakePlatform;

// What an event could change, in one comparable piece.
struct Seen {
    Number anchor, fallRow, kind;
    std::string score, best, holder;
    std::int16_t speed;
    std::vector<int> timers;  // interval of each, 0 when off
    std::vector<int> red;
    bool operator==(const Seen&) const = default;
};

Seen seen(const GameState& s) {
    Seen v{s.anchor, s.fallRow, s.kind, s.score, s.best, s.holder, s.speed, {}, {}};
    for (const DropTimer& t : s.timers) v.timers.push_back(t.enabled() ? t.interval() : 0);
    for (int i = 0; i < kCells; ++i) {
        if (s.board.colour(i) == Colour::Red) v.red.push_back(i);
    }
    return v;
}

void PrintTo(const Seen& v, std::ostream* os) {
    *os << "anchor " << value(v.anchor) << ", row " << value(v.fallRow) << ", kind " << value(v.kind) << ", speed "
        << v.speed << ", score " << v.score << ", best " << v.best << " (" << v.holder << "), " << v.red.size()
        << " red cells";
}

class Questions : public ::testing::Test {
public:
    FakePlatform platform;  // the services only: sounds, fractions, restart, end
    Engine engine{platform};

    void SetUp() override {
        ASSERT_EQ(engine.question().kind, Asked::Load) << "the window's load step reads game.dat first";
        ASSERT_TRUE(engine.loaded({50, "keep"}));
        ASSERT_FALSE(engine.waiting());
    }

    // New brings a T in column 0 (anchor 11), the next piece a T too.
    void startGame() {
        platform.fractions = {0.0, 0.0, 0.0, 0.0};
        engine.menu(MenuCommand::New);
        ASSERT_TRUE(engine.state().timer(1).enabled());
    }

    // The T locks at the next tick with a red cell in row 0: the game is over.
    void loseAtNextTick(const std::string& score) {
        GameState& s = engine.editState();
        for (int cell : {22, 24, 34}) s.board.setMark(cell, Mark::Occupied);
        s.board.setColour(10, Colour::Red);
        s.score = score;
        ASSERT_EQ(engine.tick(1), TickOutcome::Locked);
    }

    int enabled() const { return enabledTimer(engine.state()).value_or(0); }
};

TEST_F(Questions, TheFirstQuestionIsTheFileAndEventsWaitForIt) {
    FakePlatform other;
    other.fractions = {0.0, 0.0};
    Engine fresh(other);
    EXPECT_EQ(fresh.state().best, "0");
    fresh.menu(MenuCommand::New);  // chosen before the file was read
    EXPECT_FALSE(fresh.state().timer(1).enabled());
    ASSERT_TRUE(fresh.loaded({120, "abc"}));
    EXPECT_EQ(fresh.state().best, "120");
    EXPECT_EQ(fresh.state().holder, "abc");
    EXPECT_TRUE(fresh.state().timer(1).enabled()) << "the New that waited ran after the read";
}

// Each box of the game, with what opens it and how it is answered.
struct BoxCase {
    const char* name;
    Asked kind;
    std::string_view title;  // of a message box
    std::function<void(Questions&)> open;
};

class EachBox : public Questions, public ::testing::WithParamInterface<BoxCase> {
public:
    void open() { GetParam().open(*this); }
    void answerIt() {
        if (engine.question().kind == Asked::InputBox) {
            ASSERT_TRUE(engine.answerText(std::string("new")));
        } else {
            ASSERT_TRUE(engine.answer(engine.question().box.buttons == Buttons::Ok ? Answer::Ok : Answer::No));
        }
    }
};

TEST_P(EachBox, HoldsBackKeysTicksAndMenus) {
    ASSERT_NO_FATAL_FAILURE(open());
    const Question& q = engine.question();
    ASSERT_EQ(q.kind, GetParam().kind);
    if (q.kind == Asked::MessageBox) {
        ASSERT_EQ(q.box.title, GetParam().title);
    }
    ASSERT_TRUE(engine.boxOpen());
    const Seen before = seen(engine.state());
    const int timer = enabled();
    const std::size_t logged = platform.log.size();

    for (char32_t c : {U'4', U'5', U'6', U'1', U'-', U'+'}) engine.typed(c);
    for (int n = 1; n <= kDropTimers; ++n) EXPECT_EQ(engine.tick(n), TickOutcome::Idle);
    for (MenuCommand m :
         {MenuCommand::Level4, MenuCommand::New, MenuCommand::About, MenuCommand::Quit, MenuCommand::Close}) {
        engine.menu(m);
    }
    EXPECT_FALSE(engine.ended());
    EXPECT_EQ(seen(engine.state()), before);
    EXPECT_EQ(engine.question().kind, GetParam().kind) << "the same box is still open";
    EXPECT_FALSE(engine.loaded({999, "late"})) << "an answer to another question is ignored";

    // Answered, the procedure goes on; nothing sent meanwhile comes back.
    ASSERT_NO_FATAL_FAILURE(answerIt());
    while (engine.question().kind == Asked::Save || engine.question().kind == Asked::InputBox) {
        if (engine.question().kind == Asked::Save) {
            ASSERT_TRUE(engine.saved(SaveOutcome::Written));
        }
        if (engine.question().kind == Asked::InputBox) {
            ASSERT_NO_FATAL_FAILURE(answerIt());
        }
    }
    if (engine.question().kind == Asked::MessageBox) {
        ASSERT_TRUE(engine.answer(Answer::No));  // the lose question
    }
    EXPECT_FALSE(engine.waiting());
    EXPECT_NE(engine.state().speed, kLevelSpeeds[3]);
    EXPECT_EQ(std::count(platform.log.begin() + static_cast<std::ptrdiff_t>(logged), platform.log.end(), "restart"), 0)
        << "the \"-\" typed under the box came back";
    if (timer != 0 && !engine.ended()) {
        EXPECT_EQ(engine.state().timer(timer).interval(), kStartSpeed) << "no fast drop came through";
        EXPECT_EQ(engine.state().anchor, before.anchor) << "no move came through";
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, EachBox,
                         ::testing::Values(BoxCase{"pause", Asked::MessageBox, kPauseTitle,
                                                   [](Questions& t) {
                                                       t.startGame();
                                                       t.engine.typed(U'+');
                                                   }},
                                           BoxCase{"about", Asked::MessageBox, kAboutTitle,
                                                   [](Questions& t) { t.engine.menu(MenuCommand::About); }},
                                           BoxCase{"key_help", Asked::MessageBox, kKeyTitle,
                                                   [](Questions& t) { t.engine.menu(MenuCommand::Key); }},
                                           BoxCase{"name_prompt",
                                                   Asked::InputBox,
                                                   {},
                                                   [](Questions& t) {
                                                       t.startGame();
                                                       t.loseAtNextTick("60");
                                                   }},
                                           BoxCase{"lose_question", Asked::MessageBox, kLoseTitle,
                                                   [](Questions& t) {
                                                       t.startGame();
                                                       t.loseAtNextTick("0");
                                                       ASSERT_EQ(t.engine.question().kind, Asked::Save);
                                                       ASSERT_TRUE(t.engine.saved(SaveOutcome::Written));
                                                   }}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// The page's storage answers later: what the player does meanwhile follows
// in order once the file has been read, as a desktop's event queue keeps it.
TEST_F(Questions, EventsDuringARestartsReadFollowInOrder) {
    startGame();
    engine.typed(U'-');
    ASSERT_EQ(engine.question().kind, Asked::Load);
    engine.menu(MenuCommand::New);
    engine.typed(U'5');
    engine.typed(U'5');
    EXPECT_TRUE(platform.log.empty() || platform.log.back() != "restart") << "the window is not rebuilt yet";
    ASSERT_TRUE(engine.loaded({70, "later"}));

    EXPECT_FALSE(engine.waiting());
    EXPECT_EQ(engine.state().best, "70");
    EXPECT_EQ(enabled(), 1) << "New came after the rebuild";
    EXPECT_EQ(value(engine.state().anchor), 13) << "both moves reached the new piece";
}

// One event of a window, for the tables of events below.
struct Event {
    bool isMenu;
    MenuCommand command;
    char32_t key;
};

void send(Engine& engine, const Event& e) {
    if (e.isMenu) {
        engine.menu(e.command);
    } else {
        engine.typed(e.key);
    }
}

// New, then `count` - 1 events whose order shows in the end: shifts, turns
// and speed changes, each speed other than the one before it.
std::vector<Event> newThenMoves(std::size_t count, std::size_t seed) {
    std::vector<Event> events{{true, MenuCommand::New, 0}};
    constexpr MenuCommand kLevels[] = {MenuCommand::Level1, MenuCommand::Level3, MenuCommand::Level2,
                                       MenuCommand::Level4};
    for (std::size_t i = seed + 1; events.size() < count; ++i) {
        if (i % 5 == 0) {
            events.push_back({true, kLevels[(i / 5) % 4], 0});
        } else {
            events.push_back({false, MenuCommand::New, i % 3 == 0 ? U'6' : i % 7 == 0 ? U'4' : U'5'});
        }
    }
    return events;
}

// A game running, read from a file of 0 and no name, and the same
// fractions for every engine of a comparison.
void runningEngine(FakePlatform& services, Engine& engine) {
    services.logging = false;
    ASSERT_TRUE(engine.loaded({0, ""}));
    engine.menu(MenuCommand::New);
}

// What the events do when each comes while nothing waits.
Seen direct(const std::vector<std::vector<Event>>& waits) {
    FakePlatform services(7);
    Engine engine(services);
    runningEngine(services, engine);
    for (const std::vector<Event>& events : waits) {
        engine.typed(U'-');
        EXPECT_TRUE(engine.loaded({0, ""}));
        for (const Event& e : events) send(engine, e);
    }
    return seen(engine.state());
}

// The same events sent while the restart's read waits for the file, one
// list per wait.
Seen queued(const std::vector<std::vector<Event>>& waits) {
    FakePlatform services(7);
    Engine engine(services);
    runningEngine(services, engine);
    for (const std::vector<Event>& events : waits) {
        engine.typed(U'-');
        EXPECT_EQ(engine.question().kind, Asked::Load);
        for (const Event& e : events) send(engine, e);
        EXPECT_TRUE(engine.loaded({0, ""}));
    }
    return seen(engine.state());
}

std::vector<Event> first(std::vector<Event> events, std::size_t n) {
    events.resize(std::min(n, events.size()));
    return events;
}

// The file's wait keeps 64 events, in order; more are dropped, as an event
// queue that overflows drops them. A second wait keeps its own events in
// order too, wherever the first one left the queue's ring.
TEST(EventsThatWaitForTheFile, TheFirst64AreKeptInOrderAndTheRestDropped) {
    struct Case {
        const char* what;
        std::vector<std::size_t> sent;  // events per wait
    };
    const Case cases[] = {
        {"64 in one wait", {64}},
        {"65 in one wait", {65}},
        {"90 in one wait", {90}},
        {"10, then 60 that wrap the ring", {10, 60}},
        {"40, then 64 that wrap the ring", {40, 64}},
        {"30, then 80", {30, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<Event>> sent, kept;
        for (std::size_t n : c.sent) {
            sent.push_back(newThenMoves(n, sent.size() * 11));
            kept.push_back(first(sent.back(), 64));
        }
        EXPECT_EQ(queued(sent), direct(kept));
        if (c.sent.back() > 64) {
            EXPECT_NE(direct(sent), direct(kept)) << "the dropped events would show";
        }
    }
}

TEST_F(Questions, APauseTypedDuringARestartsReadOpensItsBoxAfterwards) {
    startGame();
    engine.typed(U'-');
    engine.typed(U'+');
    ASSERT_EQ(engine.question().kind, Asked::Load);
    ASSERT_TRUE(engine.loaded({0, ""}));
    ASSERT_EQ(engine.question().kind, Asked::MessageBox);
    EXPECT_EQ(engine.question().box.title, kPauseTitle);
    ASSERT_TRUE(engine.answer(Answer::Yes));
    EXPECT_EQ(value(engine.state().pauseAnswer), 6);
}

// A tick that fell due several times while the file was busy runs once, as
// a real timer that was held up fires once.
TEST_F(Questions, TicksThatWaitedForTheFileRunOnce) {
    startGame();
    engine.typed(U'-');
    ASSERT_EQ(engine.question().kind, Asked::Load);
    engine.menu(MenuCommand::New);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(engine.tick(1), TickOutcome::Idle) << "kept, not run";
    ASSERT_TRUE(engine.loaded({0, ""}));
    EXPECT_EQ(value(engine.state().fallRow), 2) << "one tick, after New";
}

// What waited for the save reaches the game while the lose question is open,
// and the box drops it, as it drops whatever reaches it.
TEST_F(Questions, EventsDuringTheGameOversWriteMeetTheLoseQuestion) {
    startGame();
    loseAtNextTick("0");
    ASSERT_EQ(engine.question().kind, Asked::Save);
    EXPECT_EQ(engine.question().record.score, 50);
    EXPECT_EQ(engine.question().record.name, "keep");
    engine.typed(U'-');
    engine.menu(MenuCommand::Quit);
    ASSERT_TRUE(engine.saved(SaveOutcome::Written));
    ASSERT_EQ(engine.question().kind, Asked::MessageBox);
    EXPECT_EQ(engine.question().box.title, kLoseTitle);
    ASSERT_TRUE(engine.answer(Answer::Yes));
    ASSERT_EQ(engine.question().kind, Asked::Load);
    ASSERT_TRUE(engine.loaded({50, "keep"}));
    EXPECT_FALSE(engine.ended()) << "the Quit sent during the write did not come back";
    EXPECT_FALSE(engine.waiting());
    EXPECT_EQ(enabled(), 1) << "the drop step spawned the previewed kind on the rebuilt board";
}

TEST_F(Questions, AnswersThatFitNoQuestionAreIgnored) {
    EXPECT_FALSE(engine.answer(Answer::Yes));
    EXPECT_FALSE(engine.answerText(std::string("x")));
    EXPECT_FALSE(engine.loaded({1, "x"}));
    EXPECT_FALSE(engine.saved(SaveOutcome::Written));
    EXPECT_EQ(engine.state().best, "50");

    startGame();
    loseAtNextTick("60");
    ASSERT_EQ(engine.question().kind, Asked::InputBox);
    EXPECT_FALSE(engine.answer(Answer::Ok));
    EXPECT_FALSE(engine.saved(SaveOutcome::Written));
    ASSERT_TRUE(engine.answerText(std::nullopt));  // cancelled: an empty name
    ASSERT_EQ(engine.question().kind, Asked::Save);
    EXPECT_EQ(engine.question().record.score, 60);
    EXPECT_EQ(engine.question().record.name, "");
}

// An engine may be destroyed with a question open (the program ends at
// logout): the procedure's frames go with it.
TEST_F(Questions, AnEngineEndsCleanlyWithAQuestionOpen) {
    auto other = std::make_unique<Engine>(platform);
    ASSERT_TRUE(other->loaded({0, ""}));
    platform.fractions = {0.0, 0.0};
    other->menu(MenuCommand::New);
    GameState& s = other->editState();
    for (int cell : {22, 24, 34}) s.board.setMark(cell, Mark::Occupied);
    s.board.setColour(0, Colour::Red);
    s.score = "10";
    ASSERT_EQ(other->tick(1), TickOutcome::Locked);
    ASSERT_EQ(other->question().kind, Asked::InputBox);
    other.reset();  // the sanitizer build finds a frame left behind
}

// The session ends (logout, a signal) while the name box of a record is open:
// the record is kept with what was typed so far, then the program ends as
// after No. With any other box, or none, it ends as the close box ends it.
TEST_F(Questions, ASessionThatEndsKeepsTheRecordWhoseNameIsBeingTyped) {
    startGame();
    loseAtNextTick("60");
    ASSERT_EQ(engine.question().kind, Asked::InputBox);
    engine.sessionEnds(std::string("zh\"ang"));
    ASSERT_EQ(engine.question().kind, Asked::Save);
    EXPECT_EQ(engine.question().record.score, 60);
    EXPECT_EQ(engine.question().record.name, "zhang") << "cleaned as a confirmed name is";
    engine.typed(U'-');
    engine.menu(MenuCommand::New);
    EXPECT_FALSE(engine.ended()) << "the save comes first";
    ASSERT_TRUE(engine.saved(SaveOutcome::Written));
    EXPECT_TRUE(engine.ended()) << "the lose question was answered No";
    EXPECT_FALSE(engine.waiting());
    EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "restart"), 0);
    EXPECT_EQ(platform.log.back(), "end");
}

// Where the session may end besides the name box, reached on an engine
// that has read a best score of 50 and runs a T in column 0.
struct Moment {
    const char* name;
    void (*reach)(Engine&);
};

constexpr Moment kMoments[] = {
    {"a falling piece", [](Engine&) {}},
    {"the pause box", [](Engine& e) { e.typed(U'+'); }},
    {"the restart's read", [](Engine& e) { e.typed(U'-'); }},
    {"the lose question",
     [](Engine& e) {
         GameState& s = e.editState();
         for (int cell : {22, 24, 34}) s.board.setMark(cell, Mark::Occupied);
         s.board.setColour(10, Colour::Red);
         e.tick(1);
         e.saved(SaveOutcome::Written);
     }},
};

TEST(SessionEnds, AnywhereElseTheProgramEndsAndWritesNothing) {
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(m.name);
        FakePlatform services;
        services.fractions = {0.0, 0.0, 0.0, 0.0};
        Engine engine(services);
        ASSERT_TRUE(engine.loaded({50, "keep"}));
        engine.menu(MenuCommand::New);
        m.reach(engine);
        const int saves = services.saves;
        engine.sessionEnds(std::string("late"));
        EXPECT_TRUE(engine.ended());
        EXPECT_FALSE(engine.waiting());
        EXPECT_EQ(services.saves, saves);
        EXPECT_EQ(services.log.back(), "end");
        EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "restart"), 0);
    }
}

// A game.dat replaced while no game is under way (a file the page's player
// loads) is read and shown as the load step shows it, and nothing else of
// the load step runs: a chosen speed, the marks and turn1 stay, no timer
// starts. What the player does during the read follows it.
TEST_F(Questions, TheRecordShownAgainChangesOnlyItsLabels) {
    engine.menu(MenuCommand::Level4);
    GameState& s = engine.editState();
    s.board.setMark(30, Mark::Occupied);
    s.turn1 = 3;
    Seen expected = seen(engine.state());

    ASSERT_TRUE(engine.showRecord());
    ASSERT_EQ(engine.question().kind, Asked::Load);
    EXPECT_EQ(engine.state().best, "50") << "the labels change once the file is read";
    ASSERT_TRUE(engine.loaded({120, "new, \"one\""}));
    EXPECT_FALSE(engine.waiting());

    expected.best = "120";
    expected.holder = "new, \"one\"";
    EXPECT_EQ(seen(engine.state()), expected);
    EXPECT_EQ(engine.state().topScore, 120);
    EXPECT_EQ(engine.state().topName, "new, \"one\"") << "kept as read, as the load step keeps it";
    EXPECT_EQ(value(engine.state().turn1), 3);
    EXPECT_TRUE(engine.state().board.occupied(30)) << "no mark set afresh";
    EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "restart"), 0) << "no rebuild";

    ASSERT_TRUE(engine.showRecord());
    platform.fractions = {0.0, 0.0};
    engine.menu(MenuCommand::New);
    engine.typed(U'5');
    EXPECT_EQ(enabled(), 0) << "New waits for the read";
    ASSERT_TRUE(engine.loaded({7, ""}));
    EXPECT_EQ(engine.state().best, "7");
    EXPECT_EQ(engine.state().holder, "");
    EXPECT_EQ(enabled(), 1) << "the New that waited came after the read";
    EXPECT_EQ(engine.state().timer(1).interval(), 150) << "at the chosen speed";
    EXPECT_EQ(value(engine.state().anchor), 12) << "the move that waited reached the piece";
}

// During a game, a box or another read, and after the end, the record is
// not read again: the game reads it at its next restart.
TEST(RecordShownAgain, NotWhileAGameRunsOrAnythingIsAsked) {
    const Moment moments[] = {
        {"a falling piece", [](Engine& e) { e.menu(MenuCommand::New); }},
        {"the About box", [](Engine& e) { e.menu(MenuCommand::About); }},
        {"the restart's read",
         [](Engine& e) {
             e.menu(MenuCommand::New);
             e.typed(U'-');
         }},
        {"the game over's save",
         [](Engine& e) {
             e.menu(MenuCommand::New);
             GameState& s = e.editState();
             for (int cell : {22, 24, 34}) s.board.setMark(cell, Mark::Occupied);
             s.board.setColour(10, Colour::Red);
             e.tick(1);
         }},
        {"the end", [](Engine& e) { e.menu(MenuCommand::Quit); }},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        FakePlatform services;
        services.fractions = {0.0, 0.0, 0.0, 0.0};
        Engine engine(services);
        ASSERT_TRUE(engine.loaded({50, "keep"}));
        m.reach(engine);
        const Asked asked = engine.question().kind;
        const Seen before = seen(engine.state());
        EXPECT_FALSE(engine.showRecord());
        EXPECT_EQ(engine.question().kind, asked);
        EXPECT_EQ(seen(engine.state()), before);
        if (asked != Asked::Load) {
            EXPECT_FALSE(engine.loaded({90, "late"})) << "no read was asked";
        }
    }
}

}  // namespace
}  // namespace quellon
