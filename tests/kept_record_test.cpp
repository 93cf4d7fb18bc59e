// A record whose save failed is kept by the running program and tried again
// at the restart's read, at the next save and at the end, each time by the
// rule of two copies; the window shows it until it is written, and only what
// is still unwritten at the end is told. The
// real store in a real folder, where a folder named game.dat makes every
// save fail until it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "game/answering.h"
#include "game/engine.h"
#include "highscore/places.h"
#include "tests/support/fake_platform.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
namespace qt = quellon::testing;

namespace quellon {
namespace {

using Files = FileAnswers<gamefile::GameDat>;

class KeptRecordTest : public ::testing::Test {
public:
    void SetUp() override {
        folder_ = qt::scratchFolder("kept");
        ASSERT_FALSE(folder_.empty());
        file_ = folder_ / "game.dat";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // Saving fails while game.dat is a folder.
    void blockSaves() { fs::create_directories(file_ / "held"); }
    void freeSaves() { fs::remove_all(file_); }

    // A game over with `score` against the best read: a record's name box
    // is answered with `name`, then the lose question with `again`.
    void gameOver(
        Engine& engine, Files& files, const std::string& score, const std::string& name, Answer again,
        const std::function<void()>& whilePlaying = [] {}) {
        services_.fractions = {0.0, 0.0, 0.0, 0.0};
        engine.menu(MenuCommand::New);
        files.answer(engine);  // New while a piece falls reads the file again
        whilePlaying();
        GameState& s = engine.editState();
        for (int cell : {22, 24, 34}) s.board.setMark(cell, Mark::Occupied);
        s.board.setColour(10, Colour::Red);
        s.score = score;
        ASSERT_EQ(engine.tick(1), TickOutcome::Locked);
        if (engine.question().kind == Asked::InputBox) {
            ASSERT_TRUE(engine.answerText(name));
        }
        files.answer(engine);
        ASSERT_EQ(engine.question().kind, Asked::MessageBox);
        ASSERT_TRUE(engine.answer(again));
        files.answer(engine);
    }

    test::FakePlatform services_;
    fs::path folder_, file_;
};

// Where the failed record of 60 gets written, if anywhere, and what the
// player is told at the end.
TEST_F(KeptRecordTest, AFailedSaveIsTriedAgainUntilItIsWritten) {
    struct Case {
        const char* what;
        std::function<void(KeptRecordTest&)> beforeRestart;  // the restart's read
        std::string shown;                                   // after the restart: best, holder
        std::function<void(KeptRecordTest&)> beforeEnd;      // the close box
        std::string file;                                    // game.dat at the end
        bool told;                                           // the end's notice
    };
    const Case cases[] = {
        {"written at the restart's read", [](KeptRecordTest& t) { t.freeSaves(); }, "60 ed", [](KeptRecordTest&) {},
         "60,\"ed\"\r\n", false},
        {"written at the end", [](KeptRecordTest&) {}, "60 ed", [](KeptRecordTest& t) { t.freeSaves(); },
         "60,\"ed\"\r\n", false},
        {"never written", [](KeptRecordTest&) {}, "60 ed", [](KeptRecordTest&) {}, "", true},
        {"another copy's higher record meanwhile",
         [](KeptRecordTest& t) {
             t.freeSaves();
             qt::writeFile(t.file_, "80,\"other\"\r\n");
         },
         "80 other", [](KeptRecordTest&) {}, "80,\"other\"\r\n", false},
        {"another copy's equal record meanwhile", [](KeptRecordTest&) {}, "60 ed",
         [](KeptRecordTest& t) {
             t.freeSaves();
             qt::writeFile(t.file_, "60,\"first\"\r\n");
         },
         "60,\"first\"\r\n", false},
        {"another copy's lower record meanwhile", [](KeptRecordTest&) {}, "60 ed",
         [](KeptRecordTest& t) {
             t.freeSaves();
             qt::writeFile(t.file_, "40,\"other\"\r\n");
         },
         "60,\"ed\"\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file_);
        Files files(gamefile::GameDat{folder_, {}});
        Engine engine(services_);
        files.answer(engine);
        blockSaves();
        gameOver(engine, files, "60", "ed", Answer::Yes);
        ASSERT_TRUE(files.kept().unwritten().has_value()) << "the failed record is kept";
        c.beforeRestart(*this);
        engine.typed(U'-');
        files.answer(engine);
        EXPECT_EQ(engine.state().best + " " + engine.state().holder, c.shown);
        c.beforeEnd(*this);
        engine.menu(MenuCommand::Close);
        ASSERT_TRUE(engine.ended());
        const std::string notice = files.end();
        if (c.told) {
            EXPECT_NE(notice.find("60"), std::string::npos) << notice;
            EXPECT_NE(notice.find("\"ed\""), std::string::npos) << notice;
            EXPECT_NE(notice.find("Is a directory"), std::string::npos) << notice;
            EXPECT_TRUE(fs::is_directory(file_));
        } else {
            EXPECT_EQ(notice, "");
            EXPECT_EQ(qt::readFile(file_), c.file);
        }
    }
}

// The restart after the failed save reads the old, lower file: the window
// shows the kept record, so that a lower score later is no record, and the
// next game over writes the kept one.
TEST_F(KeptRecordTest, TheWindowShowsTheKeptRecordOverALowerFile) {
    qt::writeFile(file_, "5,\"old\"\r\n");
    Files files(gamefile::GameDat{folder_, {}});
    Engine engine(services_);
    files.answer(engine);
    fs::remove(file_);
    blockSaves();
    gameOver(engine, files, "60", "ed", Answer::Yes);
    ASSERT_TRUE(files.kept().unwritten().has_value());
    EXPECT_EQ(engine.state().best, "60") << "the restart read no file";
    EXPECT_EQ(engine.state().holder, "ed");
    const auto applause = [this] {
        return std::count(services_.log.begin(), services_.log.end(), "sound applause.wav");
    };
    const auto before = applause();
    gameOver(engine, files, "30", "low", Answer::No, [&] {
        ASSERT_TRUE(files.kept().unwritten().has_value());
        freeSaves();
    });
    EXPECT_EQ(applause(), before) << "30 was taken for a record";
    EXPECT_EQ(qt::readFile(file_), "60,\"ed\"\r\n");
    EXPECT_FALSE(files.kept().unwritten().has_value());
    EXPECT_EQ(files.end(), "");
    EXPECT_EQ(qt::readFile(file_), "60,\"ed\"\r\n");
}

// A file higher than the kept record is shown as it is: the kept record
// stays for its retries, and stays out of the window.
TEST(KeptRecord, ShowsTheHigherOfTheReadAndTheKept) {
    KeptRecord kept;
    EXPECT_EQ(kept.toShow({5, "file"}).name, "file") << "nothing kept";
    kept.saved({60, "ed"}, SaveOutcome::Failed, "full");
    for (const auto& [read, shown] :
         {std::pair<HighScore, std::string>{{5, "file"}, "ed"}, {{60, "tie"}, "ed"}, {{61, "more"}, "more"}}) {
        EXPECT_EQ(kept.toShow(read).name, shown) << read.score;
    }
    kept.saved({60, "ed"}, SaveOutcome::Written, "");
    EXPECT_EQ(kept.toShow({5, "file"}).name, "file") << "written";
}

}  // namespace
}  // namespace quellon
