/*
 * Plays the engine without a user: it answers the dialogs, chooses a place for each piece by trial
 * and turns the choice into events. plan() runs candidate key strings through tryPlan() on copies
 * of the engine that share one platform, whose probing flag keeps the trials apart from the real
 * game. The events must be applied in full before the next plan(), which starts from the live
 * engine; recordGame() runs that loop until the first loss. The four-row fixture is built
 * separately, by editing a new game's state.
 */
#include "bench/play.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "game/keys.h"

namespace quellon::bench {

Answer SilentPlatform::messageBox(const MessageBox& box) {
    if (box.title == kLoseTitle && box.text == kLoseText) {
        ++(probing ? probeLosses_ : losses_);
        return Answer::Yes;
    }
    return box.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

double SilentPlatform::randomFraction() {
    // 53 random bits, so the draws do not depend on the library's distributions.
    return probing ? 0.5 : fractionFrom(random_());
}

namespace {

// Lower is worse: height, holes and a ragged top each make the next pieces harder to place.
double stackValue(const GameState& s, int rows) {
    constexpr int kFloorRow = kVisibleRows;
    int heights[kColumns];
    int holes = 0;
    for (int column = 0; column < kColumns; ++column) {
        int top = kFloorRow;
        for (int row = 0; row < kFloorRow; ++row) {
            if (s.board.occupied(row * kColumns + column)) {
                // The first occupied cell from above fixes the top, and empty cells below it count
                // as holes. With a floor row of 20, occupied cells in rows 17 and 19 give height 3
                // and one hole.
                if (top == kFloorRow) top = row;
            } else if (top != kFloorRow) {
                ++holes;
            }
        }
        heights[column] = kFloorRow - top;
    }
    int total = 0;
    int ragged = 0;
    for (int column = 0; column < kColumns; ++column) {
        total += heights[column];
        if (column > 0) ragged += std::abs(heights[column] - heights[column - 1]);
    }
    // One cleared row makes up for two holes or 16 cells of height.
    return 8.0 * rows - 0.5 * total - 4.0 * holes - 0.6 * ragged;
}

}  // namespace

std::optional<Player::Outcome> Player::tryPlan(const std::u32string& keys) const {
    AnsweredEngine probe(engine_);
    // Must be on before the first key and off again at the end, so the loop below leaves by break,
    // not return. Left on, the real game would draw constant fractions and its losses would go to
    // the wrong counter.
    platform_.probing = true;
    // The count runs on across trials, so a loss shows as a change from this value.
    const std::int64_t lost = platform_.probeLosses();
    const std::int64_t score = captionValue(probe.state().score);
    for (char32_t key : keys) probe.typed(key);
    std::optional<Outcome> outcome;
    for (int tick = 1; tick <= 2 * kRows; ++tick) {
        const std::optional<int> timer = enabledTimer(probe.state());
        if (!timer) break;
        if (probe.tick(*timer) == TickOutcome::Locked) {
            outcome = Outcome{tick, 0, platform_.probeLosses() != lost, 0};
            if (!outcome->lost) {
                // Ten points a row: a score going from 120 to 140 means two rows.
                outcome->rows = static_cast<int>((captionValue(probe.state().score) - score) / 10);
                outcome->value = stackValue(probe.state(), outcome->rows);
            }
            break;
        }
    }
    platform_.probing = false;
    return outcome;
}

std::vector<Event> Player::plan() {
    if (!enabledTimer(engine_.state())) return {Event{Event::New}};

    std::u32string best;
    std::optional<Outcome> bestOutcome;
    const bool steering = placed_ < pieces_;
    for (int turns = 0; turns < (steering ? 4 : 1); ++turns) {
        // With 11 columns the shifts run from -5 to 5, so four turns make 44 trials. Once steering
        // stops, the lone candidate is a plain fast drop.
        for (int shift = steering ? -kColumns / 2 : 0; shift <= (steering ? kColumns / 2 : 0); ++shift) {
            // Turns first, then shifts, then the drop: two turns and a shift of -3 give 664441.
            std::u32string keys(static_cast<std::size_t>(turns), U'6');
            keys.append(static_cast<std::size_t>(std::abs(shift)), shift < 0 ? U'4' : U'5');
            keys += U'1';
            const std::optional<Outcome> outcome = tryPlan(keys);
            if (!outcome) continue;
            const double value = outcome->lost ? -std::numeric_limits<double>::infinity() : outcome->value;
            const double bestValue =
                !bestOutcome || bestOutcome->lost ? -std::numeric_limits<double>::infinity() : bestOutcome->value;
            // A losing trial ranks lowest but is still kept when nothing better turns up, so the
            // game can end. Ties keep the earlier candidate: fewer turns, then further left.
            if (!bestOutcome || value > bestValue) {
                best = keys;
                bestOutcome = outcome;
            }
        }
    }
    if (!bestOutcome) return {};
    ++placed_;

    std::vector<Event> events;
    for (char32_t key : best) events.push_back(Event{Event::Key, key});
    // ticks includes the locking step, so 5 becomes four Moves and one closing event.
    for (int tick = 1; tick < bestOutcome->ticks; ++tick) events.push_back(Event{Event::Move});
    if (bestOutcome->lost) {
        events.push_back(Event{Event::Lose});
        placed_ = 0;
    } else if (bestOutcome->rows > 0) {
        events.push_back(Event{Event::Clear, 0, bestOutcome->rows});
    } else {
        events.push_back(Event{Event::Lock});
    }
    return events;
}

bool apply(AnsweredEngine& engine, const Event& event) {
    switch (event.kind) {
        case Event::New: engine.menu(MenuCommand::New); return true;
        case Event::Key: engine.typed(event.key); return true;
        default: break;
    }
    const std::optional<int> timer = enabledTimer(engine.state());
    return timer && (engine.tick(*timer) == TickOutcome::Moved) == (event.kind == Event::Move);
}

// The trials draw nothing from the random stream, so replaying the list on a new engine with the
// same seed meets the same pieces.
std::vector<Event> recordGame(std::uint64_t seed, int pieces) {
    SilentPlatform platform(seed);
    AnsweredEngine engine(platform);
    Player player(engine, platform, pieces);
    std::vector<Event> game;
    while (platform.losses() == 0) {
        const std::vector<Event> events = player.plan();
        if (events.empty()) return {};
        for (const Event& e : events) {
            if (!apply(engine, e)) return {};
            game.push_back(e);
        }
    }
    return game;
}

std::optional<GameState> barOverFourRows(AnsweredEngine& game) {
    game.menu(MenuCommand::New);
    GameState& s = game.editState();

    // Swap the spawned first piece for a bar as it spawns, then turn it upright.
    const int first = enabledTimer(s).value_or(1);
    for (int k : orientation(first).cells) s.board.setColour(*s.anchor + k, Colour::Face);
    s.timer(first).setEnabled(false);
    const Kind& bar = kindInfo(Shape::Bar);
    s.kind = number(Shape::Bar);
    s.turn3 = 0;
    s.anchor = 3;
    s.fallRow = 1;
    s.paintRow = 1;
    for (int k : orientation(bar.spawnOrientation).cells) s.board.setColour(*s.anchor + k, Colour::Red);
    s.timer(bar.spawnTimer).setInterval(s.speed);
    s.timer(bar.spawnTimer).setEnabled(true);
    // Turned by the engine itself, so that the anchor and the timer are those of a real turn. The
    // rows are filled afterwards, because the gap must lie under the turned bar.
    game.typed(U'6');
    if (!s.timer(kUprightBar).enabled()) return std::nullopt;

    for (int row = 16; row <= 19; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (column == *s.anchor) continue;
            s.board.setMark(row * kColumns + column, Mark::Occupied);
            s.board.setColour(row * kColumns + column, Colour::Red);
        }
    }

    // Let it fall for real; the state before the locking step is the fixture.
    GameState beforeLock = s;
    for (int step = 0; step < kRows; ++step) {
        // Copied before each tick, since s is the live state and the locking tick has already
        // changed it by the time its outcome is known.
        beforeLock = s;
        if (game.tick(kUprightBar) == TickOutcome::Locked) return beforeLock;
    }
    return std::nullopt;
}

}  // namespace quellon::bench
