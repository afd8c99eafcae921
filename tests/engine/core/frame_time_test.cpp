// Game time, the time scale and the 0.02 s physics steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/scene.h"

namespace {

using engine::Scene;

// Keeps what FixedUpdate and Update saw.
class Clockwork : public engine::Component {
public:
    void FixedUpdate() override {
        ++fixedUpdates;
        fixedDeltas.push_back(time().deltaTime);
        // Starts true and is only ever ANDed, so a single hook that reads the wrong inFixedStep
        // leaves it false for the rest of the run. FixedUpdate demands the flag set and Update
        // demands it clear.
        sawFixedStep = sawFixedStep && time().inFixedStep;
    }
    void Update() override {
        updateDeltas.push_back(time().deltaTime);
        sawFixedStep = sawFixedStep && !time().inFixedStep;
    }
    int fixedUpdates = 0;
    bool sawFixedStep = true;
    std::vector<float> fixedDeltas;
    std::vector<float> updateDeltas;
};

class StepCounter final : public engine::SceneSystem {
public:
    void PhysicsStep(Scene&) override { ++steps; }
    int steps = 0;
};

// One row of the table: frames ticks of frame seconds each at timeScale, then the number of
// physics steps and the game time they must add up to.
struct StepCase {
    const char* name;
    float frame;
    int frames;
    float timeScale;
    int fixedUpdates;
    double gameSeconds;
};

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedSteps, RunOnePhysicsStepPerFixedDeltaOfGameTime) {
    const StepCase& c = GetParam();
    Scene scene;
    StepCounter counter;
    scene.AddSystem(counter);
    auto& clock = scene.CreateObject("clock").AddComponent<Clockwork>();
    // Set before the first Tick, so every counted frame runs at this scale and the totals need no
    // correction.
    scene.time().timeScale = c.timeScale;

    scene.Tick(c.frame);  // Start runs here; steps count from this frame on
    for (int i = 1; i < c.frames; ++i) scene.Tick(c.frame);

    EXPECT_EQ(clock.fixedUpdates, c.fixedUpdates);
    EXPECT_EQ(counter.steps, c.fixedUpdates) << "one PhysicsStep after each round of FixedUpdate";
    EXPECT_NEAR(scene.time().time, c.gameSeconds, 1e-5);
    // Real time is neither scaled nor capped: OneLongFrame expects 2.0 s here while its game time
    // stops near 0.333 s.
    EXPECT_NEAR(scene.time().unscaledTime, c.frame * c.frames, 1e-5);
    for (float dt : clock.fixedDeltas) EXPECT_FLOAT_EQ(dt, 0.02f);
    ASSERT_EQ(clock.updateDeltas.size(), static_cast<std::size_t>(c.frames));
    // Update sees the capped frame times the scale. HalfSpeed gives 1/60 × 0.5 = 1/120 s; Paused
    // gives 0, yet Update still runs on each of its 60 frames.
    const float expectedUpdateDelta = std::fmin(c.frame, scene.time().maximumDeltaTime) * c.timeScale;
    for (float dt : clock.updateDeltas) EXPECT_FLOAT_EQ(dt, expectedUpdateDelta);
    EXPECT_TRUE(clock.sawFixedStep);
}

// Step counts are the whole 0.02 s steps that fit in the game time: 0.5 / 0.02 = 25 at half speed,
// 8 × 0.005 = 0.04 gives 2, and 0.333 / 0.02 = 16.67 gives 16, with the remainder not run.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedSteps,
    ::testing::Values(StepCase{"OneSecondAt60Fps", 1.0f / 60, 60, 1.0f, 50, 1.0},
                      StepCase{"OneSecondAt30Fps", 1.0f / 30, 30, 1.0f, 50, 1.0},
                      StepCase{"Paused", 1.0f / 60, 60, 0.0f, 0, 0.0},
                      StepCase{"HalfSpeed", 1.0f / 60, 60, 0.5f, 25, 0.5},
                      StepCase{"FramesShorterThanAStep", 0.005f, 8, 1.0f, 2, 0.04},
                      // A stalled frame runs at most a third of a second of game time.
                      StepCase{"OneLongFrame", 2.0f, 1, 1.0f, 16, 1.0 / 3.0}),
    [](const auto& c) { return c.param.name; });

// Thirty frames give 0.5 s of game time, ninety paused ones add 1.5 s of real time only (2.0 s in
// all), and thirty more bring game time to 1.0 s, which is 50 steps.
TEST(FrameTime, UnpausingResumesGameTimeWhereItStopped) {
    Scene scene;
    auto& clock = scene.CreateObject("clock").AddComponent<Clockwork>();
    for (int i = 0; i < 30; ++i) scene.Tick(1.0f / 60);
    const double before = scene.time().time;
    const int stepsBefore = clock.fixedUpdates;
    scene.time().timeScale = 0.0f;
    for (int i = 0; i < 90; ++i) scene.Tick(1.0f / 60);
    // Compared exactly, without a tolerance, because a paused frame must add nothing at all.
    EXPECT_EQ(scene.time().time, before);
    EXPECT_EQ(clock.fixedUpdates, stepsBefore);
    EXPECT_NEAR(scene.time().unscaledTime, 2.0, 1e-5);
    scene.time().timeScale = 1.0f;
    for (int i = 0; i < 30; ++i) scene.Tick(1.0f / 60);
    EXPECT_NEAR(scene.time().time, 1.0, 1e-5);
    EXPECT_EQ(clock.fixedUpdates, 50) << "no steps are owed for the paused stretch";
}

}  // namespace
