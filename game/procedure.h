// A procedure of the window that can stop at a question (a box, a read or a
// write of game.dat) and go on when the answer comes, written line by line as
// a coroutine. The engine returns from the event while it waits.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <new>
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

// Memory for the frames of the procedures under way. Only one procedure runs
// at a time and the ones it waits on nest inside it (a lock waits on the game
// over, which waits on the restart's read), so a fixed block serves them all
// and a game never allocates. A frame that does not fit comes from the heap.
class FrameStack {
public:
    FrameStack() = default;
    // A copy starts empty: frames belong to the procedures of one engine.
    FrameStack(const FrameStack&) {}
    FrameStack& operator=(const FrameStack&) = delete;

    void* allocate(std::size_t size) {
        const std::size_t needed = kHeader + round(size);
        Header* header = nullptr;
        if (kBytes - top_ >= needed) {
            header = new (bytes_.data() + top_) Header{this};
            top_ += needed;
        } else {
            header = new (::operator new(needed)) Header{nullptr};
        }
        ++live_;
        return reinterpret_cast<std::byte*>(header) + kHeader;
    }

    static void release(void* frame) noexcept {
        auto* header = reinterpret_cast<Header*>(static_cast<std::byte*>(frame) - kHeader);
        FrameStack* owner = header->owner;
        if (owner == nullptr) {
            ::operator delete(header);
            return;
        }
        // Frames end in the reverse order of their start; once none is left
        // the whole block is free again.
        if (--owner->live_ == 0) owner->top_ = 0;
    }

private:
    struct alignas(std::max_align_t) Header {
        FrameStack* owner;
    };
    static constexpr std::size_t kHeader = sizeof(Header);
    static constexpr std::size_t kBytes = 8192;
    static constexpr std::size_t round(std::size_t n) { return (n + kHeader - 1) / kHeader * kHeader; }

    alignas(std::max_align_t) std::array<std::byte, kBytes> bytes_;
    std::size_t top_ = 0;
    std::size_t live_ = 0;
};

// Anything whose member functions (or whose free functions taking it first)
// are procedures gives them their memory: `owner.frames()`.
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

        template <typename Owner, typename... Arguments>
        static void* operator new(std::size_t size, Owner& owner, const Arguments&...) {
            return owner.frames().allocate(size);
        }
        static void operator delete(void* frame) noexcept { FrameStack::release(frame); }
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
