/*
 * Runs coroutines from a table of slots and recycles their frames through free lists. Start gives
 * a sequence a slot and runs it to its first wait; the wait calls Suspend, which records in the
 * slot what is awaited, and ResumeFrame or ResumeEndOfFrame later resumes the due slots in the
 * order they were started. A step shares its parent's slot: leaf is the innermost coroutine, to be
 * resumed, and root the outermost, to be destroyed. The frame pool is one static without a lock,
 * so sequences belong on one thread.
 */
#include "engine/sequence/sequence.h"

#include <algorithm>
#include <array>
#include <new>

#include "engine/core/time.h"

namespace engine {

namespace {

// Size classes of 64 bytes up to 4 KiB; each freed frame goes on its class's free list.
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 64;

struct FreeNode {
    FreeNode* next;
};

struct FramePool {
    std::array<FreeNode*, kClasses> freeLists{};
    SequenceFramePoolStats stats;
};

FramePool& Pool() {
    static FramePool pool;
    return pool;
}

// Rounds up: 100 bytes give class 2, a block of 128. Class 0 is never used by a real frame, and
// 4033 bytes give class 64, which goes straight to the system.
std::size_t ClassOf(std::size_t size) { return (size + kClassBytes - 1) / kClassBytes; }

// Steady time compare: sums of frame steps in double carry rounding of about 1e-15 s.
constexpr double kTimeEpsilon = 1e-7;

}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
    FramePool& pool = Pool();
    ++pool.stats.liveFrames;
    const std::size_t cls = ClassOf(size);
    if (cls >= kClasses) {
        ++pool.stats.systemAllocations;
        return ::operator new(size);
    }
    if (FreeNode* node = pool.freeLists[cls]) {
        pool.freeLists[cls] = node->next;
        return node;
    }
    ++pool.stats.systemAllocations;
    // Takes the whole class size, not the size asked for, so that any later frame of the class
    // fits the block.
    return ::operator new(cls * kClassBytes);
}

void Sequence::promise_type::operator delete(void* p, std::size_t size) {
    FramePool& pool = Pool();
    --pool.stats.liveFrames;
    const std::size_t cls = ClassOf(size);
    if (cls >= kClasses) {
        ::operator delete(p);
        return;
    }
    // The link is written into the dead frame itself, so the list needs no memory of its own.
    // Pooled blocks are kept for reuse and not given back to the system.
    auto* node = static_cast<FreeNode*>(p);
    node->next = pool.freeLists[cls];
    pool.freeLists[cls] = node;
}

SequenceFramePoolStats GetSequenceFramePoolStats() { return Pool().stats; }

// The parent is checked first because a step carries the scheduler too: its end must continue the
// parent, not mark the shared slot Done. A finished root is only marked here; Resume destroys it
// once control is back there.
std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.parent) return p.parent;
    if (p.scheduler) p.scheduler->slots_[p.slot].kind = Scheduler::WaitKind::Done;
    return std::noop_coroutine();
}

// The child takes over the parent's scheduler and slot, so its own waits are recorded where the
// parent's would be. Returning its handle starts it at once.
std::coroutine_handle<> Sequence::StepAwaiter::await_suspend(Handle parent) noexcept {
    auto& child = step.handle_.promise();
    child.parent = parent;
    child.scheduler = parent.promise().scheduler;
    child.slot = parent.promise().slot;
    return step.handle_;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.scheduler->Suspend(h, Scheduler::WaitKind::Seconds, p.scheduler->time_.time + seconds);
}

void NextFrame::await_suspend(Sequence::Handle h) const noexcept {
    h.promise().scheduler->Suspend(h, Scheduler::WaitKind::Frame);
}

void EndOfFrame::await_suspend(Sequence::Handle h) const noexcept {
    h.promise().scheduler->Suspend(h, Scheduler::WaitKind::EndOfFrame);
}

Scheduler::Scheduler(const Time& time) : time_(time) {
    slots_.reserve(256);
    free_.reserve(256);
    due_.reserve(256);
}

Scheduler::~Scheduler() { StopEverything(); }

// Overwrites the slot's previous wait. The condition is cleared here, so WaitUntil must set its
// own after this call.
void Scheduler::Suspend(Sequence::Handle h, WaitKind kind, double until) {
    Slot& slot = slots_[h.promise().slot];
    slot.leaf = h;
    slot.kind = kind;
    slot.until = until;
    slot.frame = time_.frameCount;
    slot.condition = nullptr;
    // A wait begun during the end-of-frame phase is for the end of the next frame.
    if (kind == WaitKind::EndOfFrame && inEndOfFrame_) slot.frame = time_.frameCount + 1;
}

void Scheduler::Start(const void* owner, std::string_view name, Sequence sequence) {
    if (!sequence.valid()) return;
    int index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<int>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot = Slot{};
    slot.root = sequence.Release();
    slot.leaf = slot.root;
    slot.owner = owner;
    // Only a view is stored: the name's characters must outlive the sequence.
    slot.name = name;
    slot.inUse = true;
    slot.kind = WaitKind::Running;
    // Slots are reused, so an index says nothing about age; this counter keeps the order of
    // starting.
    slot.order = nextOrder_++;
    auto& p = slot.root.promise();
    p.scheduler = this;
    p.slot = index;
    Resume(index);
}

void Scheduler::Resume(int index) {
    slots_[index].running = true;
    slots_[index].kind = WaitKind::Running;
    std::coroutine_handle<> leaf = slots_[index].leaf;
    leaf.resume();
    Slot& slot = slots_[index];  // the vector may have grown meanwhile
    slot.running = false;
    if (slot.kind == WaitKind::Done || slot.stopRequested) Release(index);
}

void Scheduler::Release(int index) {
    Slot& slot = slots_[index];
    Sequence::Handle root = slot.root;
    // The slot is emptied and freed before the frame is destroyed, since destructors of the
    // coroutine's locals may call back into the scheduler and even grow the table. Destroying the
    // root also destroys any step it is awaiting.
    slot = Slot{};
    free_.push_back(index);
    if (root) root.destroy();
}

void Scheduler::Stop(int index) {
    Slot& slot = slots_[index];
    if (!slot.inUse) return;
    if (slot.running) {
        slot.stopRequested = true;  // ends at its next wait; its frame is still executing
        return;
    }
    Release(index);
}

void Scheduler::StopByName(const void* owner, std::string_view name) {
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
        if (slots_[i].inUse && slots_[i].owner == owner && slots_[i].name == name) Stop(i);
}

void Scheduler::StopAll(const void* owner) {
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
        if (slots_[i].inUse && slots_[i].owner == owner) Stop(i);
}

void Scheduler::StopEverything() {
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
        if (slots_[i].inUse) Stop(i);
}

// Due slots are collected before any is resumed, because a resumed sequence may start others or
// change the table.
void Scheduler::ResumeFrame() {
    due_.clear();
    const double now = time_.time + kTimeEpsilon;
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
        const Slot& s = slots_[i];
        // A wait begun in frame 10 is first looked at in frame 11, so even WaitSeconds of 0 lasts
        // until the next frame.
        if (!s.inUse || s.running || s.stopRequested || s.frame >= time_.frameCount) continue;
        if (s.kind == WaitKind::Frame || (s.kind == WaitKind::Seconds && now >= s.until) ||
            (s.kind == WaitKind::Until && s.condition(s.conditionSelf)))
            due_.push_back(i);
    }
    std::sort(due_.begin(), due_.end(), [&](int a, int b) { return slots_[a].order < slots_[b].order; });
    for (int i : due_) {
        // A sequence resumed earlier in this pass may have stopped this one.
        if (slots_[i].inUse && !slots_[i].stopRequested && slots_[i].kind != WaitKind::Running) Resume(i);
    }
}

void Scheduler::ResumeEndOfFrame() {
    due_.clear();
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
        const Slot& s = slots_[i];
        if (s.inUse && !s.running && !s.stopRequested && s.kind == WaitKind::EndOfFrame && s.frame <= time_.frameCount)
            due_.push_back(i);
    }
    std::sort(due_.begin(), due_.end(), [&](int a, int b) { return slots_[a].order < slots_[b].order; });
    // While this is set, Suspend dates a new end-of-frame wait one frame ahead, so another call in
    // the same frame would not resume it.
    inEndOfFrame_ = true;
    for (int i : due_)
        if (slots_[i].inUse && !slots_[i].stopRequested && slots_[i].kind == WaitKind::EndOfFrame) Resume(i);
    inEndOfFrame_ = false;
}

// A sequence stopped while executing still counts until Resume releases it.
int Scheduler::ActiveCount() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.inUse; }));
}

int Scheduler::ActiveCount(const void* owner) const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.inUse && s.owner == owner; }));
}

// True for a waiting sequence as well as an executing one.
bool Scheduler::IsRunning(const void* owner, std::string_view name) const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const Slot& s) { return s.inUse && s.owner == owner && s.name == name; });
}

}  // namespace engine
