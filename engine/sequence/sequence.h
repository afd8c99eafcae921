// Timed sequences: C++20 coroutines that wait in game seconds, for a frame, for the end of the
// frame or until a condition, run by the scene's scheduler on the main loop.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

struct Time;
class Scheduler;

class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        Scheduler* scheduler = nullptr;
        int slot = -1;
        Handle parent{};  // the sequence awaiting this one, if it runs as a step of another

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        // Frames come from a pool so steady play allocates nothing.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
    };

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Sequence() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // `co_await Step(...)` runs another sequence as a step of this one and resumes when it ends.
    struct StepAwaiter;
    StepAwaiter operator co_await() &&;

private:
    friend struct StepAwaiter;
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

struct Sequence::StepAwaiter {
    Sequence step;
    bool await_ready() const noexcept { return !step.valid(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
};

inline Sequence::StepAwaiter Sequence::operator co_await() && { return StepAwaiter{std::move(*this)}; }

// A wait of fixed length in game seconds; build once and reuse.
struct WaitSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the next frame, after Update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes once the current frame has been rendered.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the first later frame in which the condition holds (checked after Update).
// The condition may capture only what needs no destruction (plain pointers and values): GCC 12
// can destroy an awaited temporary's owning captures before the coroutine resumes.
template <class F>
struct WaitUntil {
    static_assert(std::is_trivially_destructible_v<F>,
                  "a WaitUntil condition must not own what it captures (capture plain pointers)");
    F condition;
    explicit WaitUntil(F f) : condition(std::move(f)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) noexcept;
    void await_resume() const noexcept {}
    static bool Check(const void* self) { return static_cast<const WaitUntil*>(self)->condition(); }
};

class Scheduler {
public:
    explicit Scheduler(const Time& time);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the sequence at once up to its first wait.
    void Start(const void* owner, std::string_view name, Sequence sequence);
    void StopByName(const void* owner, std::string_view name);
    void StopAll(const void* owner);
    void StopEverything();

    void ResumeFrame();       // after Update: frame, seconds and condition waits that are due
    void ResumeEndOfFrame();  // after render

    int ActiveCount() const;
    int ActiveCount(const void* owner) const;
    bool IsRunning(const void* owner, std::string_view name) const;

private:
    friend struct Sequence::FinalAwaiter;
    friend struct WaitSeconds;
    friend struct NextFrame;
    friend struct EndOfFrame;
    template <class F>
    friend struct WaitUntil;

    enum class WaitKind : std::uint8_t { Running, Seconds, Frame, EndOfFrame, Until, Done };
    struct Slot {
        Sequence::Handle root{};
        std::coroutine_handle<> leaf{};
        const void* owner = nullptr;
        std::string_view name{};
        WaitKind kind = WaitKind::Done;
        bool inUse = false;
        bool running = false;
        bool stopRequested = false;
        std::uint64_t frame = 0;
        std::uint64_t order = 0;
        double until = 0.0;
        bool (*condition)(const void*) = nullptr;
        const void* conditionSelf = nullptr;
    };

    void Suspend(Sequence::Handle h, WaitKind kind, double until = 0.0);
    void Resume(int slot);
    void Stop(int slot);
    void Release(int slot);

    const Time& time_;
    std::vector<Slot> slots_;
    std::vector<int> free_;
    std::vector<int> due_;
    std::uint64_t nextOrder_ = 0;
    bool inEndOfFrame_ = false;
};

template <class F>
void WaitUntil<F>::await_suspend(Sequence::Handle h) noexcept {
    auto& p = h.promise();
    p.scheduler->Suspend(h, Scheduler::WaitKind::Until);
    auto& slot = p.scheduler->slots_[p.slot];
    slot.condition = &WaitUntil::Check;
    slot.conditionSelf = this;
}

// Pool statistics, for tests and benchmarks.
struct SequenceFramePoolStats {
    std::size_t liveFrames = 0;
    std::size_t systemAllocations = 0;
};
SequenceFramePoolStats GetSequenceFramePoolStats();

}  // namespace engine
