#include "game/engine.h"

#include "game/keys.h"

namespace quellon {
namespace {

// Set while an event or an answer is handled: an event that a platform call
// slips in meanwhile is dropped, as no handler of the window runs inside
// another.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
};

}  // namespace

Engine::Engine(Platform& platform) : game_(platform) {
    running_ = game_.loadStep();
    {
        Busy busy(busy_);
        running_.start();
    }
    settle();
}

bool Engine::boxOpen() const {
    const Asked kind = question().kind;
    return kind == Asked::MessageBox || kind == Asked::InputBox;
}

void Engine::menu(MenuCommand command) {
    const Event event{Event::Kind::Menu, static_cast<char32_t>(command)};
    if (!idle()) return keep(event);
    dispatch(event);
    settle();
}

void Engine::typed(char32_t character) {
    if (!idle()) return keep({Event::Kind::Typed, character});
    if (!keyMayWait(character)) {
        Busy busy(busy_);
        pieceKeys(game_, character);
        return;
    }
    dispatch({Event::Kind::Typed, character});
    settle();
}

TickOutcome Engine::tick(int timer) {
    if (timer < 1 || timer > kDropTimers) return TickOutcome::Idle;
    if (!idle()) {
        keep({Event::Kind::Tick, static_cast<char32_t>(timer)});
        return TickOutcome::Idle;
    }
    if (!game_.state().timer(timer).enabled()) return TickOutcome::Idle;
    busy_ = true;
    // Most events end here: the piece moves down one row.
    const bool moved = game_.fall(timer);
    busy_ = false;
    if (moved) return TickOutcome::Moved;
    lock(timer);
    return TickOutcome::Locked;
}

void Engine::lock(int timer) {
    {
        Busy busy(busy_);
        running_ = game_.lock(timer);
        running_.start();
    }
    settle();
}

void Engine::keep(Event event) {
    if (busy_ || ending_ || game_.ended() || boxOpen()) return;
    // A timer that fell behind while the file was busy ticks once, as a real one does.
    if (event.kind == Event::Kind::Tick) {
        for (std::size_t i = 0; i < count_; ++i) {
            const Event& queued = queue_[(head_ + i) % kQueued];
            if (queued.kind == Event::Kind::Tick && queued.value == event.value) return;
        }
    }
    if (count_ < kQueued) {
        queue_[(head_ + count_) % kQueued] = event;
        ++count_;
    }
}

TickOutcome Engine::dispatch(Event event) {
    Busy busy(busy_);
    switch (event.kind) {
        case Event::Kind::Typed:
            if (!keyMayWait(event.value)) {
                pieceKeys(game_, event.value);
                return TickOutcome::Idle;
            }
            running_ = keyPress(game_, event.value);
            running_.start();
            return TickOutcome::Idle;
        case Event::Kind::Tick: {
            const int timer = static_cast<int>(event.value);
            if (!game_.state().timer(timer).enabled()) return TickOutcome::Idle;
            if (game_.fall(timer)) return TickOutcome::Moved;
            running_ = game_.lock(timer);
            running_.start();
            return TickOutcome::Locked;
        }
        case Event::Kind::Menu: break;
    }
    switch (static_cast<MenuCommand>(event.value)) {
        case MenuCommand::New: running_ = game_.newGame(); break;
        case MenuCommand::Level1: game_.setSpeed(kLevelSpeeds[0]); break;
        case MenuCommand::Level2: game_.setSpeed(kLevelSpeeds[1]); break;
        case MenuCommand::Level3: game_.setSpeed(kLevelSpeeds[2]); break;
        case MenuCommand::Level4: game_.setSpeed(kLevelSpeeds[3]); break;
        case MenuCommand::About: running_ = game_.about(); break;
        case MenuCommand::Key: running_ = game_.keyHelp(); break;
        case MenuCommand::Quit:
        case MenuCommand::Close: game_.endProgram(); break;
    }
    if (running_.running()) running_.start();
    return TickOutcome::Idle;
}

void Engine::settle() {
    for (;;) {
        if (running_.running()) {
            // What waited for the file would reach the game while the box is
            // open, and a box drops it.
            if (boxOpen()) count_ = 0;
            // A session that ends answers the lose question No itself.
            if (ending_ && question().kind == Asked::MessageBox) {
                Busy busy(busy_);
                game_.answer(Answer::No);
                continue;
            }
            return;
        }
        running_.reset();
        if (game_.ended()) count_ = 0;
        if (count_ == 0) return;
        const Event next = queue_[head_];
        head_ = (head_ + 1) % kQueued;
        --count_;
        dispatch(next);
    }
}

template <typename Reply>
bool Engine::reply(Reply give) {
    if (busy_) return false;
    bool taken = false;
    {
        Busy busy(busy_);
        taken = give();
    }
    if (taken) settle();
    return taken;
}

void Engine::sessionEnds(std::optional<std::string> typedSoFar) {
    if (game_.ended() || busy_) return;
    ending_ = true;
    count_ = 0;
    switch (question().kind) {
        case Asked::InputBox: answerText(std::move(typedSoFar)); return;
        case Asked::Save: return;  // its answer leads to the lose question, answered above
        case Asked::MessageBox:
        case Asked::Load:
        case Asked::Nothing: break;
    }
    Busy busy(busy_);
    game_.endProgram();
    // The box or the read it waited on goes unanswered.
    running_.reset();
    game_.forgetQuestion();
}

bool Engine::answer(Answer answer) {
    return reply([&] { return game_.answer(answer); });
}

bool Engine::answerText(std::optional<std::string> text) {
    return reply([&] { return game_.answerText(std::move(text)); });
}

bool Engine::loaded(HighScore record) {
    return reply([&] { return game_.loaded(std::move(record)); });
}

bool Engine::saved(SaveOutcome outcome) {
    return reply([&] { return game_.saved(outcome); });
}

}  // namespace quellon
