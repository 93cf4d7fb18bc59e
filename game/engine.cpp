#include "game/engine.h"

#include "game/keys.h"

namespace quellon {

// An event that a platform call slips in while another is handled is
// dropped, as no handler of the window runs inside another.
class Engine::Handling {
public:
    explicit Handling(Engine& engine) : engine_(engine) { engine_.phase_ = Phase::Busy; }
    ~Handling() { engine_.phase_ = engine_.held() ? Phase::Held : Phase::Idle; }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    Engine& engine_;
};

Engine::Engine(Platform& platform) : game_(platform) {
    running_ = game_.loadStep();
    {
        Handling handling(*this);
        running_.start();
    }
    runQueued();
}

bool Engine::boxOpen() const {
    const Asked kind = question().kind;
    return kind == Asked::MessageBox || kind == Asked::InputBox;
}

void Engine::menu(MenuCommand command) {
    const Event event{Event::Kind::Menu, static_cast<char32_t>(command)};
    if (phase_ != Phase::Idle) return keep(event);
    dispatch(event);
    runQueued();
}

void Engine::typed(char32_t character) {
    if (phase_ != Phase::Idle) return keep({Event::Kind::Typed, character});
    if (!keyMayWait(character)) {
        // As a fall, the piece's keys ask nothing and cannot end the program.
        phase_ = Phase::Busy;
        pieceKeys(game_, character);
        phase_ = Phase::Idle;
        return;
    }
    dispatch({Event::Kind::Typed, character});
    runQueued();
}

bool Engine::showRecord() {
    if (phase_ != Phase::Idle || enabledTimer(game_.state())) return false;
    {
        Handling handling(*this);
        running_ = game_.showRecord();
        running_.start();
    }
    runQueued();
    return true;
}

TickOutcome Engine::tick(int timer) {
    if (timer < 1 || timer > kDropTimers) return TickOutcome::Idle;
    if (phase_ != Phase::Idle) {
        keep({Event::Kind::Tick, static_cast<char32_t>(timer)});
        return TickOutcome::Idle;
    }
    if (!game_.state().timer(timer).enabled()) return TickOutcome::Idle;
    // Most events end here: the piece moves down one row. A fall asks
    // nothing and cannot end the program, so the engine is Idle after it.
    phase_ = Phase::Busy;
    const bool moved = game_.fall(timer);
    phase_ = Phase::Idle;
    if (moved) return TickOutcome::Moved;
    lockRest(timer);
    return TickOutcome::Locked;
}

void Engine::lockRest(int timer) {
    {
        Handling handling(*this);
        running_ = game_.lock(timer);
        if (!running_.running()) return;
        running_.start();
    }
    runQueued();
}

void Engine::keep(Event event) {
    if (phase_ == Phase::Busy || ending_ || game_.ended() || boxOpen()) return;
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
    Handling handling(*this);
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
            if (running_.running()) running_.start();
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

void Engine::runQueued() {
    for (;;) {
        if (running_.running()) {
            // What waited for the file would reach the game while the box is
            // open, and a box drops it.
            if (boxOpen()) count_ = 0;
            // A session that ends answers the lose question No itself.
            if (ending_ && question().kind == Asked::MessageBox) {
                Handling handling(*this);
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
    if (phase_ == Phase::Busy) return false;
    bool taken = false;
    {
        Handling handling(*this);
        taken = give();
    }
    if (taken) runQueued();
    return taken;
}

void Engine::sessionEnds(std::optional<std::string> typedSoFar) {
    if (game_.ended() || phase_ == Phase::Busy) return;
    ending_ = true;
    phase_ = Phase::Held;
    count_ = 0;
    switch (question().kind) {
        case Asked::InputBox: answerText(std::move(typedSoFar)); return;
        case Asked::Save: return;  // its answer leads to the lose question, answered above
        case Asked::MessageBox:
        case Asked::Load:
        case Asked::Nothing: break;
    }
    Handling handling(*this);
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
