// A procedure of the window that can stop at a question (a box, a read or a
// write of game.dat) and go on when the answer comes, written line by line as
// a coroutine. The engine returns from the event while it waits.
#pragma once

#include <exception>
#include <utility>

// The web build's standard library still keeps coroutines in <experimental/coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
namespace quellon::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace quellon::coro
#else
#include <experimental/coroutine>
namespace quellon::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace quellon::coro
#endif

namespace quellon {

// A procedure's frame comes from the heap when it is called, where the
// sanitizers see it; the steps that ask nothing (a move, a tick, most locks,
// the piece keys) call no procedure, so a game allocates only for its menu
// commands, its pause and restart keys and its game overs.
class [[nodiscard]] Procedure {
public:
    struct promise_type {
        coro::coroutine_handle<> caller;
        bool callerWaits = false;  // the caller stopped until this procedure ends

        Procedure get_return_object() { return Procedure(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            // The procedure that waited on this one goes on. (Not as a tail
            // call: WebAssembly without its tail-call feature has none.)
            struct Resume {
                bool await_ready() noexcept { return false; }
                void await_suspend(Handle done) noexcept {
                    if (done.promise().callerWaits) done.promise().caller.resume();
                }
                void await_resume() noexcept {}
            };
            return Resume{};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Procedure() = default;
    Procedure(Procedure&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Procedure& operator=(Procedure&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Procedure() { reset(); }

    // Runs the procedure from its start until it waits or ends.
    void start() { handle_.resume(); }
    bool running() const { return handle_ && !handle_.done(); }
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

    // Awaited by another procedure: runs it to its end, then the caller goes on.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(coro::coroutine_handle<> caller) {
        handle_.resume();
        if (handle_.done()) return false;  // it ended without a question: the caller goes on at once
        handle_.promise().caller = caller;
        handle_.promise().callerWaits = true;
        return true;
    }
    void await_resume() const noexcept {}

private:
    explicit Procedure(Handle handle) : handle_(handle) {}
    Handle handle_;
};

}  // namespace quellon
