// Checks SmoothDamp: approach without overshoot, settling time, speed cap, paused frames, vector vs scalar.
#include "engine/animation/smooth_damp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>

namespace {

using engine::SMOOTH_DAMP_NO_MAX_SPEED;
using engine::SmoothDamp;

struct ApproachCase {
    float start;
    float target;
    float smoothTime;
    float deltaTime;
};

TEST(SmoothDampTest, ClosesInWithoutEverPassingTheTarget) {
    const ApproachCase cases[] = {
        {0.0f, 10.0f, 0.3f, 1.0f / 240.0f}, {0.0f, 10.0f, 0.3f, 1.0f / 60.0f},
        {0.0f, 10.0f, 0.3f, 0.02f},         {10.0f, -5.0f, 0.3f, 0.1f},
        {10.0f, -5.0f, 0.3f, 0.5f},         {-3.0f, 400.0f, 0.05f, 1.0f / 30.0f},
        {2.0f, 1.0f, 1.0f, 2.0f},  // frame far longer than the smoothing time
    };
    for (const ApproachCase& c : cases) {
        const float direction = c.target > c.start ? 1.0f : -1.0f;
        const float gap = std::fabs(c.target - c.start);
        float x = c.start, velocity = 0.0f, previousRemaining = gap;
        const int steps = static_cast<int>(std::ceil(20.0f * c.smoothTime / c.deltaTime));
        for (int i = 0; i < steps; ++i) {
            x = SmoothDamp(x, c.target, velocity, c.smoothTime, SMOOTH_DAMP_NO_MAX_SPEED, c.deltaTime);
            const float remaining = (c.target - x) * direction;
            ASSERT_GE(remaining, 0.0f) << "passed the target at step " << i << ", dt " << c.deltaTime;
            ASSERT_LE(remaining, previousRemaining) << "moved back at step " << i << ", dt " << c.deltaTime;
            previousRemaining = remaining;
        }
        EXPECT_LT(previousRemaining, 1e-4f * gap) << "dt " << c.deltaTime;
    }
}

// A critically damped approach leaves (1 + 2t/T)·e^(-2t/T) of the gap after t, which drops under 1%
// at t ≈ 3.3 T. The cheap decay term must keep that for ordinary frame lengths.
TEST(SmoothDampTest, ComesWithinOnePercentBetweenThreeAndFourSmoothTimes) {
    for (float smoothTime : {0.1f, 0.3f, 1.0f}) {
        for (float deltaTime : {1.0f / 240.0f, 1.0f / 60.0f, 0.02f, 1.0f / 30.0f}) {
            float x = 0.0f, velocity = 0.0f, elapsed = 0.0f;
            while (std::fabs(10.0f - x) > 0.1f && elapsed < 10.0f * smoothTime) {
                x = SmoothDamp(x, 10.0f, velocity, smoothTime, SMOOTH_DAMP_NO_MAX_SPEED, deltaTime);
                elapsed += deltaTime;
            }
            EXPECT_GE(elapsed, 3.0f * smoothTime) << "T " << smoothTime << ", dt " << deltaTime;
            EXPECT_LE(elapsed, 4.0f * smoothTime) << "T " << smoothTime << ", dt " << deltaTime;
        }
    }
}

TEST(SmoothDampTest, SpeedStaysUnderTheCap) {
    const float smoothTime = 0.3f, deltaTime = 1.0f / 60.0f, maxSpeed = 5.0f;
    const int steps = static_cast<int>(10.0f / deltaTime);

    float x = 0.0f, velocity = 0.0f, fastest = 0.0f;
    for (int i = 0; i < steps; ++i) {
        const float next = SmoothDamp(x, 1000.0f, velocity, smoothTime, maxSpeed, deltaTime);
        fastest = std::max(fastest, (next - x) / deltaTime);
        x = next;
    }
    EXPECT_LE(fastest, maxSpeed * (1.0f + 1e-5f));
    EXPECT_GE(fastest, 0.8f * maxSpeed);  // the cap limits the approach, it does not stall it

    // Diagonal: the cap is on the length of the step, not on each axis.
    const glm::vec3 target(600.0f, -800.0f, 0.0f);
    glm::vec3 p(0.0f), v(0.0f);
    float fastestVector = 0.0f;
    for (int i = 0; i < steps; ++i) {
        const glm::vec3 next = SmoothDamp(p, target, v, smoothTime, maxSpeed, deltaTime);
        fastestVector = std::max(fastestVector, glm::length(next - p) / deltaTime);
        p = next;
    }
    EXPECT_LE(fastestVector, maxSpeed * (1.0f + 1e-5f));
    EXPECT_GE(fastestVector, 0.8f * maxSpeed);
    EXPECT_NEAR(p.x / p.y, -0.75f, 1e-4f);  // still heading straight at the target

    // Without the cap the same chase runs far faster than 5 per second.
    float free = 0.0f, freeVelocity = 0.0f;
    free = SmoothDamp(free, 1000.0f, freeVelocity, smoothTime, SMOOTH_DAMP_NO_MAX_SPEED, deltaTime);
    EXPECT_GT(free / deltaTime, 20.0f * maxSpeed);

    // A zero cap holds still rather than producing garbage.
    float held = 2.0f, heldVelocity = 0.0f;
    held = SmoothDamp(held, 9.0f, heldVelocity, smoothTime, 0.0f, deltaTime);
    EXPECT_EQ(held, 2.0f);
    EXPECT_EQ(heldVelocity, 0.0f);
}

TEST(SmoothDampTest, APausedFrameChangesNothing) {
    struct State {
        float current, target, velocity;
    };
    const State states[] = {{3.0f, 7.0f, 0.0f}, {3.0f, 7.0f, 12.5f}, {7.0f, 7.0f, 0.0f}, {7.0f, 7.0f, -2.0f}};
    for (const State& s : states) {
        for (float deltaTime : {0.0f, -0.01f}) {
            float velocity = s.velocity;
            const float out = SmoothDamp(s.current, s.target, velocity, 0.3f, 5.0f, deltaTime);
            EXPECT_EQ(out, s.current) << "from " << s.current << ", dt " << deltaTime;
            EXPECT_EQ(velocity, s.velocity) << "from " << s.current << ", dt " << deltaTime;

            glm::vec3 v(s.velocity, -s.velocity, 0.0f);
            const glm::vec3 current(s.current, 1.0f, -4.0f);
            const glm::vec3 outVector = SmoothDamp(current, glm::vec3(s.target, 1.0f, 2.0f), v, 0.3f,
                                                   SMOOTH_DAMP_NO_MAX_SPEED, deltaTime);
            EXPECT_EQ(outVector, current);
            EXPECT_EQ(v, glm::vec3(s.velocity, -s.velocity, 0.0f));
        }
    }
}

TEST(SmoothDampTest, AStepThatWouldPassTheTargetEndsOnItAtRest) {
    // Rushing at the target faster than one frame can hold.
    float velocity = 100.0f;
    EXPECT_EQ(SmoothDamp(9.9f, 10.0f, velocity, 0.3f, SMOOTH_DAMP_NO_MAX_SPEED, 0.02f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);

    velocity = -100.0f;
    EXPECT_EQ(SmoothDamp(-9.9f, -10.0f, velocity, 0.3f, SMOOTH_DAMP_NO_MAX_SPEED, 0.02f), -10.0f);
    EXPECT_EQ(velocity, 0.0f);

    glm::vec3 v(80.0f, 80.0f, 0.0f);
    EXPECT_EQ(SmoothDamp(glm::vec3(0.9f, 0.9f, 5.0f), glm::vec3(1.0f, 1.0f, 5.0f), v, 0.3f,
                         SMOOTH_DAMP_NO_MAX_SPEED, 0.02f),
              glm::vec3(1.0f, 1.0f, 5.0f));
    EXPECT_EQ(v, glm::vec3(0.0f));

    // A zero smoothing time is floored, not divided by: it arrives at once, finite.
    velocity = 0.0f;
    const float snapped = SmoothDamp(0.0f, 3.0f, velocity, 0.0f, SMOOTH_DAMP_NO_MAX_SPEED, 1.0f / 60.0f);
    EXPECT_NEAR(snapped, 3.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(velocity));
}

// Starting exactly on the target is not passing it: a follower still moving drifts out and comes
// back the same way whichever side its velocity points to.
TEST(SmoothDampTest, LeavingTheTargetIsTheSameInBothDirections) {
    float up = 5.0f, down = -5.0f;
    const float outUp = SmoothDamp(0.0f, 0.0f, up, 0.3f, SMOOTH_DAMP_NO_MAX_SPEED, 0.02f);
    const float outDown = SmoothDamp(0.0f, 0.0f, down, 0.3f, SMOOTH_DAMP_NO_MAX_SPEED, 0.02f);
    EXPECT_GT(outUp, 0.0f);
    EXPECT_EQ(outDown, -outUp);
    EXPECT_EQ(down, -up);
    EXPECT_NE(up, 0.0f);
}

struct AxisCase {
    int axis;
    float start;
    float target;
    float velocity;
    float maxSpeed;
    float smoothTime;
    float deltaTime;
};

TEST(SmoothDampTest, VectorMatchesScalarAlongEachAxis) {
    const AxisCase cases[] = {
        {0, 0.0f, 10.0f, 0.0f, SMOOTH_DAMP_NO_MAX_SPEED, 0.3f, 1.0f / 60.0f},
        {1, 4.0f, -6.0f, 3.0f, SMOOTH_DAMP_NO_MAX_SPEED, 0.5f, 0.02f},
        {2, -2.0f, 50.0f, -20.0f, 4.0f, 0.2f, 1.0f / 30.0f},   // capped, starting the wrong way
        {0, 10.0f, 9.0f, -40.0f, SMOOTH_DAMP_NO_MAX_SPEED, 0.3f, 0.02f},  // snaps on the first step
        {1, 1.0f, 1.0f, -5.0f, 2.0f, 0.3f, 0.1f},              // leaves the target and returns
    };
    for (const AxisCase& c : cases) {
        // The other axes sit on their target, so only one axis moves.
        glm::vec3 current(7.0f, -3.0f, 0.5f), target = current, velocity(0.0f);
        current[c.axis] = c.start;
        target[c.axis] = c.target;
        velocity[c.axis] = c.velocity;
        const glm::vec3 resting = current;
        float x = c.start, v = c.velocity;
        for (int i = 0; i < 200; ++i) {
            x = SmoothDamp(x, c.target, v, c.smoothTime, c.maxSpeed, c.deltaTime);
            current = SmoothDamp(current, target, velocity, c.smoothTime, c.maxSpeed, c.deltaTime);
            ASSERT_FLOAT_EQ(current[c.axis], x) << "axis " << c.axis << ", step " << i;
            ASSERT_FLOAT_EQ(velocity[c.axis], v) << "axis " << c.axis << ", step " << i;
            for (int other = 0; other < 3; ++other) {
                if (other == c.axis) continue;
                ASSERT_EQ(current[other], resting[other]) << "axis " << other << ", step " << i;
                ASSERT_EQ(velocity[other], 0.0f) << "axis " << other << ", step " << i;
            }
        }
    }
}

}  // namespace
