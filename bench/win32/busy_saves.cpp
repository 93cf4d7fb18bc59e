// quellon-busy-saves.exe FOLDER [RUNS]: the record of a window's game over
// against a reader that keeps opening game.dat without sharing it (a sync or
// scan tool), for opens of 5, 20 and 50 ms with 1 ms between them. Each run
// is a program of its own: it reads game.dat, saves a record higher than the
// last, and ends, trying a failed save again at its end. Prints, per length
// of open, how many records the first save wrote, how many were on disk at
// the end of their run, and the longest save and end. Not run by the tests.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "game/answering.h"
#include "game/engine.h"
#include "highscore/store_windows.h"
#include "tests/support/fake_platform.h"

namespace {

using namespace quellon;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Reader {
    std::atomic<bool> stop{false};
    std::atomic<bool> pause{false};
    std::atomic<bool> paused{false};
};

// Opens the file without sharing it for `openMs` at a time until told to
// stop; holds off while told to pause.
void reader(const std::wstring& file, int openMs, Reader& r) {
    while (!r.stop) {
        r.paused = r.pause.load();
        if (r.paused) {
            Sleep(1);
            continue;
        }
        const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            Sleep(static_cast<DWORD>(openMs));
            CloseHandle(h);
        }
        Sleep(1);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quellon-busy-saves FOLDER [RUNS]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 30;
    const std::wstring file = folder + L"\\game.dat";
    std::printf("open ms | saved at once | on disk at the end | told at the end | longest save ms | longest end ms\n");
    for (const int openMs : {5, 20, 50}) {
        DeleteFileW(file.c_str());  // each length of open starts without a record
        Reader r;
        std::thread held(reader, file, openMs, std::ref(r));
        int atOnce = 0, onDisk = 0, told = 0;
        double longestSave = 0, longestEnd = 0;
        for (int run = 1; run <= runs; ++run) {
            test::FakePlatform services;
            services.fractions = {0.0, 0.0, 0.0, 0.0};
            FileAnswers<gamefile::windows::GameDat> files(gamefile::windows::GameDat{folder, {}});
            Engine engine(services);
            files.answer(engine);
            engine.menu(MenuCommand::New);
            files.answer(engine);
            GameState& s = engine.editState();
            for (int cell : {22, 24, 34}) s.board.setMark(cell, Mark::Occupied);
            s.board.setColour(10, Colour::Red);
            s.score = std::to_string(run * 10);
            engine.tick(1);
            engine.answerText("r" + std::to_string(run));
            const auto saving = Clock::now();
            files.answer(engine);
            longestSave = std::max(longestSave, ms(Clock::now() - saving));
            if (!files.kept().unwritten()) ++atOnce;
            engine.answer(Answer::No);
            files.answer(engine);
            const auto ending = Clock::now();
            if (!files.end().empty()) ++told;
            longestEnd = std::max(longestEnd, ms(Clock::now() - ending));
            // What the file holds once the program has ended.
            r.pause = true;
            while (!r.paused) Sleep(1);
            if (highscore::windows::read(file).score == run * 10) ++onDisk;
            r.pause = false;
        }
        r.stop = true;
        held.join();
        std::printf("%7d | %13d | %18d | %15d | %15.0f | %14.0f\n", openMs, atOnce, onDisk, told, longestSave,
                    longestEnd);
    }
    return 0;
}
