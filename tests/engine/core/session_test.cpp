// The session's frame loop: its time is exactly frame × dt at a fixed frame time and carries on
// where it was when the frame time changes; the wall clock it drives reads that time in every
// frame and in the quit steps; the main-loop queue is drained at each frame's start; the quit
// steps run once; observers are per session and by type.
#include "engine/core/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "platform/clock/clock.h"
#include "platform/loop/main_loop_queue.h"

namespace engine {
namespace {

// Writes down the wall clock each Update and at the quit.
class ClockReader : public Component {
public:
    ClockReader(const platform::Clock& clock, std::vector<std::int64_t>& seen) : clock_(clock), seen_(seen) {}
    void Update() override { seen_.push_back(clock_.NowTicks()); }
    void OnApplicationQuit() override {
        ++quits;
        seen_.push_back(-clock_.NowTicks());
    }
    int quits = 0;

private:
    const platform::Clock& clock_;
    std::vector<std::int64_t>& seen_;
};

TEST(SessionTest, TimeIsFramesTimesTheFrameTimeAndCarriesOnWhenItChanges) {
    Session session;
    Scene scene(session);
    session.Run(scene);
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 600; ++i) session.Frame(dt);
    EXPECT_EQ(session.frame(), 600u);
    EXPECT_EQ(session.time(), 600.0 * static_cast<double>(dt)) << "no rounding piles up";
    const double at = session.time();
    for (int i = 0; i < 4; ++i) session.Frame(0.25f);
    EXPECT_EQ(session.time(), at + 1.0);
    EXPECT_EQ(scene.time().frameCount, 604u);
}

TEST(SessionTest, TheClockItDrivesReadsTheFramesStartAndTheRunsEnd) {
    Session session;
    Scene scene(session);
    platform::ManualClock clock(1000);
    std::vector<std::int64_t> seen;
    auto& reader = scene.CreateObject("Reader").AddComponent<ClockReader>(clock, seen);
    session.Run(scene);
    session.DriveClock(&clock, 5000);
    EXPECT_EQ(clock.NowTicks(), 5000);
    for (int i = 0; i < 3; ++i) session.Frame(0.5f);
    session.Quit();
    session.Quit();
    EXPECT_EQ(seen, (std::vector<std::int64_t>{5000, 5000 + 5'000'000, 5000 + 10'000'000, -(5000 + 15'000'000)}));
    EXPECT_EQ(reader.quits, 1);
    EXPECT_TRUE(session.quitDone());
}

TEST(SessionTest, WorkPostedToTheMainLoopRunsAtTheNextFramesStart) {
    Session session;
    Scene scene(session);
    platform::MainLoopQueue queue;
    session.Run(scene, &queue);
    std::vector<std::uint64_t> ranIn;
    queue.Post([&] { ranIn.push_back(scene.time().frameCount); });
    session.Frame(0.1f);
    queue.Post([&] { ranIn.push_back(scene.time().frameCount); });
    session.Frame(0.1f);
    session.Frame(0.1f);
    EXPECT_EQ(ranIn, (std::vector<std::uint64_t>{1, 2}));
}

struct Seen {
    int value = 0;
};
struct Heard {
    int value = 0;
};

TEST(SessionTest, ObserversAreOnePerTypeAndBelongToTheirSession) {
    Session a, b;
    Seen seen;
    Heard heard;
    a.SetObserver<Seen>(&seen);
    a.SetObserver<Heard>(&heard);
    EXPECT_EQ(a.observer<Seen>(), &seen);
    EXPECT_EQ(a.observer<Heard>(), &heard);
    EXPECT_EQ(b.observer<Seen>(), nullptr);
    a.SetObserver<Seen>(nullptr);
    EXPECT_EQ(a.observer<Seen>(), nullptr);
    EXPECT_EQ(a.observer<Heard>(), &heard);
    // A scene made alone has a session of its own.
    Scene lone;
    Scene shared(a);
    EXPECT_EQ(&shared.session(), &a);
    EXPECT_NE(&lone.session(), &a);
    EXPECT_EQ(lone.session().observer<Heard>(), nullptr);
}

}  // namespace
}  // namespace engine
