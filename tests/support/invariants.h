// What must hold after every event, whatever the player, the timers or the
// file did before it. Shared by the random-play test, the soak and the fuzzer.
#pragma once

#include <algorithm>
#include <string>

#include "game/game.h"
#include "highscore/store.h"
#include "tests/support/fake_platform.h"

namespace quellon::test {

inline bool isLevelSpeed(int milliseconds) {
    return std::find(kLevelSpeeds.begin(), kLevelSpeeds.end(), milliseconds) != kLevelSpeeds.end();
}

// An empty text, or what was found broken.
inline std::string checkInvariants(const GameState& s, const FakePlatform& platform) {
    if (s.fallRow != s.paintRow) return "fallRow differs from paintRow";
    for (int i = 0; i < 22 * kColumns; ++i) {
        const Mark m = s.board.mark(i);
        if (m != Mark::Free && m != Mark::Occupied) return "cell " + std::to_string(i) + " has no mark";
    }
    for (int i = 22 * kColumns; i < kCells; ++i) {
        if (s.board.mark(i) != Mark::Empty) return "hidden cell " + std::to_string(i) + " was marked";
    }
    if (enabledTimerCount(s) > 1) return "several drop timers enabled";
    if (s.board.strayAccesses() != 0) return "a cell outside the board was addressed";
    for (char c : platform.stored.name) {
        if (c == '"' || c == '\r' || c == '\n') return "a stored name holds a quote or line break";
    }
    if (s.score.empty() || s.score.find_first_not_of("0123456789") != std::string::npos) {
        return "score caption is not a whole number: " + s.score;
    }
    if (s.topScore < 0 || s.topScore > highscore::kMaxScore) return "best score out of range";
    if (s.best != std::to_string(s.topScore)) return "best caption " + s.best + " is not the best score";
    if (!isLevelSpeed(s.speed)) return "speed " + std::to_string(s.speed) + " is no level";
    for (const DropTimer& t : s.timers) {
        // "1" sets every interval to 1 ms for the fast drop.
        if (t.interval() != 1 && !isLevelSpeed(t.interval())) return "a timer runs at " + std::to_string(t.interval());
    }
    if (s.kind && (*s.kind < 1 || *s.kind > kKinds)) return "no such kind " + std::to_string(*s.kind);
    if (s.nextKind && (*s.nextKind < 0 || *s.nextKind >= kKinds)) return "no such next kind";
    return {};
}

}  // namespace quellon::test
