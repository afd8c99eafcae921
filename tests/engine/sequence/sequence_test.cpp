// Timed sequences: where each kind of wait resumes in the frame, steps, names, ownership by
// the component's object, and the frame pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/sequence/sequence.h"
#include "platform/log/log.h"
#include "tests/support/test_platform.h"

namespace {

using engine::EndOfFrame;
using engine::NextFrame;
using engine::Scene;
using engine::Sequence;
using engine::WaitSeconds;
using engine::WaitUntil;
using test_support::FrameHooks;
using test_support::JournalProbe;
using Journal = std::vector<std::string>;

constexpr float kFrame = 1.0f / 60.0f;

// The key the scheduler files a component's sequences under.
const void* Owner(const engine::Component& component) { return &component; }

// The fixture has already run one frame, so what a test writes before its first Tick is marked f1,
// and the first Tick of the test writes f2.
std::string Frame(const Scene& scene) { return " f" + std::to_string(scene.time().frameCount); }

// Puts a line in the journal when the scene renders, which lets a test tell a sequence resumed
// before the picture from one resumed after it. It keeps a reference, so the journal must outlive
// its use.
class RenderJournal final : public engine::SceneSystem {
public:
    explicit RenderJournal(Journal& journal) : journal_(journal) {}
    void Render(Scene& scene) override { journal_.push_back("Render" + Frame(scene)); }

private:
    Journal& journal_;
};

// Counts the frames of a sequence that are alive, so a test can see they are all destroyed.
struct Guard {
    // A Guard is a local of a sequence's body, so it counts up when the body starts and not when
    // the sequence is created. It counts down when the body ends or when the waiting frame is
    // destroyed, as destroying a coroutine frame destroys its locals. Copying is forbidden because
    // a copy would count down without having counted up.
    explicit Guard(int& alive) : alive_(alive) { ++alive_; }
    ~Guard() { --alive_; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    int& alive_;
};

// Sequences below are free functions that write through the fixture, so its members are public.
class SequenceTest : public ::testing::Test {
public:
    // The first Tick belongs to the setup: it takes the probe through Start and leaves the frame
    // count and the probe's updates at 1. In the tests, updates == 2 therefore means frame 2.
    SequenceTest() {
        render_ = std::make_unique<RenderJournal>(journal);
        scene.AddSystem(*render_);
        probe = &scene.CreateObject("owner").AddComponent<JournalProbe>(journal, "owner");
        scene.Tick(kFrame);  // Start is behind us
        journal.clear();
    }
    void Write(const std::string& text) { journal.push_back(text + Frame(scene)); }

    Scene scene;
    Journal journal;
    JournalProbe* probe = nullptr;

private:
    std::unique_ptr<RenderJournal> render_;
};

Sequence TwoFrames(SequenceTest& t) {
    t.Write("seq begins");
    co_await NextFrame{};
    t.Write("seq after one frame");
    co_await NextFrame{};
    t.Write("seq ends");
}

// The line marked f1 is there before any Tick, so StartSequence itself runs the body to its first
// wait. Each later resumption falls between Update and LateUpdate. The third Tick shows that a
// finished sequence leaves nothing behind.
TEST_F(SequenceTest, RunsAtOnceToItsFirstWaitAndResumesAfterUpdateOfTheNextFrame) {
    probe->StartSequence(TwoFrames(*this));
    EXPECT_EQ(journal, (Journal{"seq begins f1"}));
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    EXPECT_EQ(journal, (Journal{"seq begins f1", "owner.Update", "seq after one frame f2", "owner.LateUpdate",
                                "Render f2", "owner.Update", "seq ends f3", "owner.LateUpdate", "Render f3",
                                "owner.Update", "owner.LateUpdate", "Render f4"}));
    EXPECT_EQ(scene.scheduler().ActiveCount(), 0);
}

Sequence EndOfFrames(SequenceTest& t) {
    co_await EndOfFrame{};
    t.Write("seq end of frame");
    co_await EndOfFrame{};  // begun at the end of a frame: the end of the next one
    t.Write("seq end of next frame");
}

// The sequence starts inside Update of frame 2, and its first wait ends in that same frame, after
// Render. The second wait is taken while the ends of frame 2 are being handled and must hold until
// frame 3, or a loop of such waits would never let the frame finish.
TEST_F(SequenceTest, EndOfFrameResumesAfterRenderOfTheSameFrame) {
    probe->onUpdate = [this](JournalProbe& self) {
        if (self.updates == 2) self.StartSequence(EndOfFrames(*this));
    };
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    EXPECT_EQ(journal, (Journal{"owner.Update", "owner.LateUpdate", "Render f2", "seq end of frame f2",
                                "owner.Update", "owner.LateUpdate", "Render f3", "seq end of next frame f3"}));
}

// Both the fixture and the double behind resumedAt are reached by address after the call has
// returned, so they have to live until the sequence ends.
Sequence WaitOneGameSecond(SequenceTest& t, double* resumedAt) {
    co_await WaitSeconds{1.0f};
    *resumedAt = t.scene.time().time;
    t.Write("seq waited");
}

TEST_F(SequenceTest, WaitSecondsCountsGameTimeAndStandsStillWhilePaused) {
    // Eighths of a second add up exactly, so the due frame is known.
    constexpr float kEighth = 0.125f;
    const double start = scene.time().time;
    // Game time is never negative here, so -1 means the sequence has not resumed yet.
    double resumedAt = -1.0;
    probe->StartSequence(WaitOneGameSecond(*this, &resumedAt));
    for (int i = 0; i < 4; ++i) scene.Tick(kEighth);  // half of it
    scene.time().timeScale = 0.0f;
    for (int i = 0; i < 40; ++i) scene.Tick(kEighth);  // five real seconds of pause
    EXPECT_LT(resumedAt, 0.0);
    scene.time().timeScale = 1.0f;
    // Four ticks before the pause and three after it make 7 * 0.125 = 0.875 game seconds, just
    // short of the wait. The next tick brings it to 1.0, and the sequence must resume in that very
    // frame.
    for (int i = 0; i < 3; ++i) scene.Tick(kEighth);
    EXPECT_LT(resumedAt, 0.0) << "resumed before its game second had passed";
    const double before = scene.time().time;
    scene.Tick(kEighth);
    EXPECT_DOUBLE_EQ(resumedAt, start + 1.0);
    EXPECT_GE(resumedAt, before);
    EXPECT_EQ(scene.scheduler().ActiveCount(), 0);
}

// The label is taken by value, so it is copied into the coroutine's frame; a reference to the
// temporary string would dangle after the first wait. The flag is a reference on purpose, because
// the condition has to see the test change it, and so the test's variable must outlive the wait.
Sequence WaitForFlag(SequenceTest& t, const bool& flag, std::string label) {
    co_await WaitUntil([&flag] { return flag; });
    t.Write(label + " seen");
}

TEST_F(SequenceTest, WaitUntilIsCheckedAfterUpdateFromTheNextFrameOn) {
    bool early = true;  // holds already: still not before the next frame
    bool late = false;
    probe->StartSequence(WaitForFlag(*this, early, "early"));
    probe->StartSequence(WaitForFlag(*this, late, "late"));
    EXPECT_TRUE(journal.empty());
    // The flag turns true in Update of frame 4 and is seen in frame 4, since conditions are
    // checked after Update. The early flag was true already in frame 1 but is first checked in
    // frame 2.
    probe->onUpdate = [&](JournalProbe& self) {
        if (self.updates == 4) late = true;
    };
    for (int i = 0; i < 4; ++i) scene.Tick(kFrame);
    EXPECT_EQ(journal, (Journal{"owner.Update", "early seen f2", "owner.LateUpdate", "Render f2",
                                "owner.Update", "owner.LateUpdate", "Render f3",
                                "owner.Update", "late seen f4", "owner.LateUpdate", "Render f4",
                                "owner.Update", "owner.LateUpdate", "Render f5"}));
}

// With wait false the body runs to its end without ever suspending, though it is still a coroutine
// because it contains a co_await.
Sequence Inner(SequenceTest& t, int& alive, bool wait) {
    Guard guard(alive);
    t.Write("inner begins");
    if (wait) co_await NextFrame{};
    t.Write("inner ends");
}

Sequence Outer(SequenceTest& t, int& alive, bool innerWaits) {
    Guard guard(alive);
    t.Write("outer begins");
    co_await Inner(t, alive, innerWaits);
    t.Write("outer goes on");
    co_await NextFrame{};
    t.Write("outer ends");
}

TEST_F(SequenceTest, AnAwaitedSequenceRunsAsAStepAndTheCallerResumesWhenItEnds) {
    int alive = 0;
    // Disabling the component leaves its sequences alone; it is an inactive object that ends them.
    // The journal is cleared afterwards so that the lists below hold only what the sequences and
    // the renders write.
    probe->SetEnabled(false);  // keeps Update out of the journal; sequences go on
    journal.clear();

    probe->StartSequence(Outer(*this, alive, true));
    // Starting the outer sequence has run both bodies to the inner wait, so two frames are alive.
    // When the step ends in frame 2, the caller goes on in the same frame, and only its own wait
    // moves it to frame 3.
    EXPECT_EQ(alive, 2);
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    EXPECT_EQ(journal, (Journal{"outer begins f1", "inner begins f1", "inner ends f2", "outer goes on f2",
                                "Render f2", "outer ends f3", "Render f3"}));
    EXPECT_EQ(alive, 0);

    // A step that never waits hands back at once, within the same resumption.
    journal.clear();
    probe->StartSequence(Outer(*this, alive, false));
    EXPECT_EQ(journal, (Journal{"outer begins f3", "inner begins f3", "inner ends f3", "outer goes on f3"}));
    EXPECT_EQ(alive, 1) << "the finished step's frame is gone";
    scene.Tick(kFrame);
    EXPECT_EQ(alive, 0);
}

// Never ends by itself, so it has to be stopped or die with its owner. The count is 1 as soon as
// it is started and grows by one with each frame it lives through.
Sequence CountFrames(int& count) {
    for (;;) {
        ++count;
        co_await NextFrame{};
    }
}

TEST_F(SequenceTest, ANamedSequenceStopsByNameAndTheOthersGoOn) {
    int named = 0;
    int sameName = 0;
    int unnamed = 0;
    int otherName = 0;
    probe->StartSequence("GiftCountDown", CountFrames(named));
    probe->StartSequence("GiftCountDown", CountFrames(sameName));
    probe->StartSequence(CountFrames(unnamed));
    probe->StartSequence("Blink", CountFrames(otherName));
    EXPECT_TRUE(scene.scheduler().IsRunning(Owner(*probe), "GiftCountDown"));
    scene.Tick(kFrame);

    // Stops both sequences that share the name, and a name nobody uses is simply ignored. The
    // stopped ones stay at 2, from their start and one frame; the others reach 1 + 1 + 3 = 5.
    probe->StopSequence("GiftCountDown");
    probe->StopSequence("NotStarted");
    EXPECT_FALSE(scene.scheduler().IsRunning(Owner(*probe), "GiftCountDown"));
    EXPECT_TRUE(scene.scheduler().IsRunning(Owner(*probe), "Blink"));
    for (int i = 0; i < 3; ++i) scene.Tick(kFrame);

    EXPECT_EQ(named, 2);
    EXPECT_EQ(sameName, 2);
    EXPECT_EQ(unnamed, 5);
    EXPECT_EQ(otherName, 5);
    EXPECT_EQ(scene.scheduler().ActiveCount(Owner(*probe)), 2);

    // Another component's sequence of the same name is its own.
    int elsewhere = 0;
    auto& other = scene.CreateObject("other").AddComponent<JournalProbe>(journal, "other", FrameHooks::None);
    other.StartSequence("Blink", CountFrames(elsewhere));
    // Names belong to the component that started the sequence. The probe's Blink stays at 5, while
    // the other component's runs on to 2.
    probe->StopSequence("Blink");
    scene.Tick(kFrame);
    EXPECT_EQ(elsewhere, 2);
    EXPECT_EQ(otherName, 5);
}

// Waits far longer than any test here runs, so its Guard is released only when the sequence is
// stopped from outside.
Sequence WaitLong(int& alive) {
    Guard guard(alive);
    co_await WaitSeconds{100.0f};
}

Sequence NestedWait(int& alive) {
    Guard guard(alive);
    co_await WaitLong(alive);
}

TEST_F(SequenceTest, AllSequencesOfAComponentEndWhenItsObjectBecomesInactive) {
    auto& parent = scene.CreateObject("parent");
    auto& child = scene.CreateObject("child", &parent.transform());
    auto& owner = child.AddComponent<JournalProbe>(journal, "c", FrameHooks::None);
    int count = 0;
    int alive = 0;
    // Set to -1 so that a hook that is never called can't be mistaken for one that found nothing
    // running.
    int runningInOnDisable = -1;
    owner.onDisable = [&](JournalProbe& self) {
        runningInOnDisable = self.scene().scheduler().ActiveCount(Owner(self));
    };
    // The pool's numbers are not tied to one scene, so the test compares against this value and
    // does not expect zero.
    const std::size_t framesBefore = engine::GetSequenceFramePoolStats().liveFrames;
    owner.StartSequence(CountFrames(count));
    owner.StartSequence(NestedWait(alive));
    owner.StartSequence("Named", WaitLong(alive));
    int bystander = 0;
    probe->StartSequence(CountFrames(bystander));
    scene.Tick(kFrame);
    // Three guards are alive: two in the nested wait and one in the named one. The scheduler also
    // counts three, but those are the sequences started on the owner; a step runs inside its
    // caller and isn't counted by itself.
    ASSERT_EQ(alive, 3);
    ASSERT_EQ(scene.scheduler().ActiveCount(Owner(owner)), 3);

    parent.SetActive(false);  // inactive through its parent

    EXPECT_EQ(runningInOnDisable, 0) << "stopped before OnDisable";
    EXPECT_EQ(scene.scheduler().ActiveCount(Owner(owner)), 0);
    EXPECT_EQ(alive, 0) << "every frame, the nested step's too, is destroyed";
    EXPECT_EQ(engine::GetSequenceFramePoolStats().liveFrames, framesBefore + 1) << "only the bystander is left";
    // Switching the object on again does not bring its sequences back: count stays at 2, from its
    // start and one frame. The bystander, owned by another object, reaches 1 + 1 + 3 = 5.
    parent.SetActive(true);
    for (int i = 0; i < 3; ++i) scene.Tick(kFrame);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(bystander, 5);
}

// One way for a sequence to switch off its own object: directly or from inside an awaited step,
// and with or without another wait afterwards. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores.
struct SelfStopCase {
    const char* name;
    bool nested;
    bool waitsAfter;  // reaches another wait after switching its object off, or runs to its end
};

// The object goes off while this body is running. A coroutine may only be destroyed while it is
// suspended, so the sequence can't be removed on the spot: it carries on to its next wait or its
// end and is dropped there, before the line after the wait.
Sequence SwitchOwnerOff(SequenceTest& t, JournalProbe& owner, int& alive, bool waitsAfter) {
    Guard guard(alive);
    co_await NextFrame{};
    owner.gameObject().SetActive(false);
    t.Write("goes on to its next wait");
    if (waitsAfter) {
        co_await NextFrame{};
        t.Write("never");
    }
}

// If the step ends without waiting, control passes straight back here and this body runs on to its
// own wait, where it ends too. If the step waits, both are destroyed together and the caller is
// never resumed.
Sequence AroundSwitchOff(SequenceTest& t, JournalProbe& owner, int& alive, bool waitsAfter) {
    Guard guard(alive);
    co_await SwitchOwnerOff(t, owner, alive, waitsAfter);
    t.Write("caller goes on");
    co_await NextFrame{};
    t.Write("never");
}

// The base is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class SequenceSelfStop : public SequenceTest, public ::testing::WithParamInterface<SelfStopCase> {};

TEST_P(SequenceSelfStop, ASequenceThatSwitchesItsOwnObjectOffEnds) {
    const SelfStopCase& c = GetParam();
    auto& owner = scene.CreateObject("self").AddComponent<JournalProbe>(journal, "self", FrameHooks::None);
    int alive = 0;
    const std::size_t framesBefore = engine::GetSequenceFramePoolStats().liveFrames;
    owner.StartSequence(c.nested ? AroundSwitchOff(*this, owner, alive, c.waitsAfter)
                                 : SwitchOwnerOff(*this, owner, alive, c.waitsAfter));
    journal.clear();
    // One Tick covers it all: Start, the resumption that switches the object off, OnDisable, and
    // the rest of the body up to its next wait. The counts below are read right after it, so
    // nothing may be left for a later frame to tidy up.
    scene.Tick(kFrame);

    EXPECT_FALSE(owner.gameObject().activeSelf());
    EXPECT_EQ(scene.scheduler().ActiveCount(Owner(owner)), 0);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(engine::GetSequenceFramePoolStats().liveFrames, framesBefore);
    owner.gameObject().SetActive(true);
    for (int i = 0; i < 3; ++i) scene.Tick(kFrame);
    Journal expected{"self.Start", "self.OnDisable", "goes on to its next wait f2"};
    // Only a step that runs to its end hands control back, so the caller's line is expected in
    // just one of the four cases.
    if (c.nested && !c.waitsAfter) expected.push_back("caller goes on f2");
    expected.push_back("self.OnEnable");
    Journal seen;  // without the fixture's own probe and the renders
    for (const std::string& line : journal)
        if (line.rfind("Render", 0) != 0 && line.rfind("owner.", 0) != 0) seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SequenceSelfStop,
                         ::testing::Values(SelfStopCase{"ThenWaits", false, true},
                                           SelfStopCase{"ThenEnds", false, false},
                                           SelfStopCase{"AsAStepThenWaits", true, true},
                                           SelfStopCase{"AsAStepThenEnds", true, false}),
                         [](const auto& c) { return c.param.name; });

// The co_return makes this a coroutine although it never waits. Calling it only creates the
// sequence; the body runs when the sequence is started, so ran stays 0 if the start is refused.
Sequence MustNotRun(int& ran) {
    ++ran;
    co_return;
}

TEST_F(SequenceTest, ASequenceStartedOnAnInactiveObjectLogsAnErrorAndDoesNotRun) {
    auto& owner = scene.CreateObject("Sleeper").AddComponent<JournalProbe>(journal, "s", FrameHooks::None);
    owner.gameObject().SetActive(false);
    const std::size_t framesBefore = engine::GetSequenceFramePoolStats().liveFrames;
    int ran = 0;
    platform::ScopedLogCapture capture;

    // The sequence is created before StartSequence can see that the object is inactive, so a
    // refused start has to release a frame that already exists. Both the unnamed and the named
    // start write their own error.
    owner.StartSequence(MustNotRun(ran));
    owner.StartSequence("Named", MustNotRun(ran));
    scene.Tick(kFrame);

    EXPECT_EQ(ran, 0);
    ASSERT_EQ(capture.lines.size(), 2u);
    for (const platform::LogLine& line : capture.lines) {
        EXPECT_EQ(line.level, platform::LogLevel::Error);
        EXPECT_EQ(line.text, "Sequence couldn't be started because the game object 'Sleeper' is inactive!");
    }
    EXPECT_EQ(scene.scheduler().ActiveCount(Owner(owner)), 0);
    EXPECT_EQ(engine::GetSequenceFramePoolStats().liveFrames, framesBefore) << "its frame is released";
    // A refused start is not kept for later, so nothing runs once the object is active.
    owner.gameObject().SetActive(true);
    scene.Tick(kFrame);
    EXPECT_EQ(ran, 0);
}

Sequence EndAfterRender() { co_await EndOfFrame{}; }

// Goes through a plain wait, a step with a wait of its own and a timed wait, so that frames of
// different coroutines come from the pool and go back to it. It lives past the frame it starts in,
// so several are alive at once.
Sequence ShortLife(int& done) {
    co_await NextFrame{};
    co_await EndAfterRender();
    co_await WaitSeconds{0.0f};
    ++done;
}

TEST_F(SequenceTest, SteadyPlayReusesPooledFramesInsteadOfAllocating) {
    int done = 0;
    int loops = 0;
    probe->onUpdate = [&](JournalProbe& self) {
        self.StartSequence(ShortLife(done));
        self.StartSequence("Loop", CountFrames(loops));
        self.StopSequence("Loop");  // ends mid-wait, its frame back to the pool
    };
    // Ten frames are enough for the number of overlapping sequences to settle and for the pool to
    // get the memory it needs at its busiest. From then on each frame's starts are matched by as
    // many ends.
    for (int i = 0; i < 10; ++i) scene.Tick(kFrame);
    const engine::SequenceFramePoolStats warm = engine::GetSequenceFramePoolStats();
    const int doneWarm = done;
    for (int i = 0; i < 500; ++i) scene.Tick(kFrame);
    const engine::SequenceFramePoolStats steady = engine::GetSequenceFramePoolStats();

    EXPECT_EQ(done - doneWarm, 500) << "one sequence with a step ends every frame";
    // Each start runs the loop once before it is stopped at its first wait, so the count equals
    // the number of updates: 10 + 500.
    EXPECT_EQ(loops, 510);
    EXPECT_EQ(steady.systemAllocations, warm.systemAllocations);
    EXPECT_EQ(steady.liveFrames, warm.liveFrames);
}

}  // namespace
