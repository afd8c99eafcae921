// Checks AnimationCurve: Hermite segments against hand-worked values, exact keys, ends, steps, factories.
#include "engine/animation/animation_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using engine::AnimationCurve;
using engine::Keyframe;

// Three keys whose in- and out-tangents all differ, so a segment that reads the wrong tangent,
// the wrong key or forgets to scale tangents by the segment width lands on a different number.
AnimationCurve ThreeKeyCurve() {
    return AnimationCurve{
        {.time = 1.0f, .value = 2.0f, .inTangent = -7.0f, .outTangent = 3.0f},
        {.time = 3.0f, .value = -1.0f, .inTangent = 1.5f, .outTangent = -2.0f},
        {.time = 4.0f, .value = 5.0f, .inTangent = 4.0f, .outTangent = 9.0f},
    };
}

struct HermiteCase {
    float t;
    float expected;
};

// Worked by hand from h00 = 2s³-3s²+1, h10 = s³-2s²+s, h01 = -2s³+3s², h11 = s³-s².
// First segment: dt = 2, v0 = 2, out0 = 3, v1 = -1, in1 = 1.5.
//   s = 1/4: 27/32·2 + 9/64·2·3 + 5/32·(-1) - 3/64·2·1.5 = 143/64
//   s = 1/2: 1/2·2 + 1/8·6 - 1/2 - 1/8·3 = 7/8
//   s = 3/4: 5/32·2 + 3/64·6 - 27/32 - 9/64·3 = -43/64
// Second segment: dt = 1, v0 = -1, out0 = -2, v1 = 5, in1 = 4.
//   s = 1/4: -27/32 - 9/64·2 + 5/32·5 - 3/64·4 = -17/32
//   s = 1/2: -1/2 - 1/8·2 + 5/2 - 1/8·4 = 5/4
//   s = 3/4: -5/32 - 3/64·2 + 27/32·5 - 9/64·4 = 109/32
TEST(AnimationCurveTest, HermiteSegmentsMatchHandWorkedValues) {
    const AnimationCurve curve = ThreeKeyCurve();
    const HermiteCase cases[] = {
        {1.5f, 143.0f / 64.0f}, {2.0f, 7.0f / 8.0f},   {2.5f, -43.0f / 64.0f},
        {3.25f, -17.0f / 32.0f}, {3.5f, 5.0f / 4.0f}, {3.75f, 109.0f / 32.0f},
    };
    for (const HermiteCase& c : cases) {
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << "t = " << c.t;
    }
}

TEST(AnimationCurveTest, KeyTimesGiveExactlyTheKeyValues) {
    const AnimationCurve curve = ThreeKeyCurve();
    for (const Keyframe& key : curve.Keys()) {
        EXPECT_EQ(curve.Evaluate(key.time), key.value) << "t = " << key.time;
    }

    // Times and values that are not exact in binary: the end must still come out as the value.
    EXPECT_EQ(AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f).Evaluate(1.0f), 1.0f);
    EXPECT_EQ(AnimationCurve::Linear(0.1f, 0.3f, 0.7f, 1.0f).Evaluate(0.7f), 1.0f);
    EXPECT_EQ(AnimationCurve::Linear(0.1f, 0.3f, 0.7f, 1.0f).Evaluate(0.1f), 0.3f);
    const AnimationCurve odd{{0.1f, 0.2f, 0.0f, 1.7f}, {0.3f, 1.0f / 3.0f, -0.9f, 2.2f},
                             {0.7f, 1.0f, 5.0f, 0.0f}};
    EXPECT_EQ(odd.Evaluate(0.3f), 1.0f / 3.0f);
    EXPECT_EQ(odd.Evaluate(0.7f), 1.0f);
}

TEST(AnimationCurveTest, HoldsTheEndValuesOutsideTheKeys) {
    // Steep end tangents: extrapolating them would move far from the end values.
    const AnimationCurve curve = ThreeKeyCurve();
    for (float t : {-100.0f, 0.0f, 0.999f}) EXPECT_EQ(curve.Evaluate(t), 2.0f) << "t = " << t;
    for (float t : {4.001f, 5.0f, 1e6f, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(curve.Evaluate(t), 5.0f) << "t = " << t;
    }
    EXPECT_EQ(curve.Evaluate(-std::numeric_limits<float>::infinity()), 2.0f);
    EXPECT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 2.0f);
}

TEST(AnimationCurveTest, EmptyAndSingleKeyCurves) {
    const AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.0f), 0.0f);
    EXPECT_EQ(empty.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(empty.Duration(), 0.0f);

    const AnimationCurve single{{.time = 2.0f, .value = 7.5f, .inTangent = 3.0f, .outTangent = -4.0f}};
    for (float t : {-1.0f, 2.0f, 2.5f, 100.0f}) EXPECT_EQ(single.Evaluate(t), 7.5f) << "t = " << t;
    EXPECT_EQ(single.Duration(), 2.0f);
}

TEST(AnimationCurveTest, DurationIsTheLastKeyTime) {
    EXPECT_EQ(ThreeKeyCurve().Duration(), 4.0f);
    EXPECT_EQ(AnimationCurve::Constant(0.5f, 1.25f, 3.0f).Duration(), 1.25f);
}

TEST(AnimationCurveTest, KeysAddedInAnyOrderAreSorted) {
    AnimationCurve shuffled;
    const AnimationCurve reference = ThreeKeyCurve();
    const std::vector<Keyframe> keys(reference.Keys().begin(), reference.Keys().end());
    EXPECT_EQ(shuffled.AddKey(keys[2]), 0u);
    EXPECT_EQ(shuffled.AddKey(keys[0]), 0u);
    EXPECT_EQ(shuffled.AddKey(keys[1]), 1u);

    ASSERT_EQ(shuffled.KeyCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shuffled.Keys()[i].time, keys[i].time);
    for (float t = 0.0f; t <= 5.0f; t += 0.125f) {
        EXPECT_EQ(shuffled.Evaluate(t), reference.Evaluate(t)) << "t = " << t;
    }
    EXPECT_EQ(shuffled.Duration(), 4.0f);
}

TEST(AnimationCurveTest, AKeyAtAnExistingTimeReplacesIt) {
    AnimationCurve curve = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 2.0f);
    EXPECT_EQ(curve.AddKey({.time = 2.0f, .value = 4.0f, .inTangent = 2.0f}), 1u);
    ASSERT_EQ(curve.KeyCount(), 2u);
    EXPECT_EQ(curve.Evaluate(2.0f), 4.0f);
    // s = 1/2 with out0 = 1, v1 = 4, in1 = 2, dt = 2: 1/8·2·1 + 1/2·4 - 1/8·2·2
    EXPECT_NEAR(curve.Evaluate(1.0f), 1.75f, 1e-6f);

    curve.RemoveKey(0);
    ASSERT_EQ(curve.KeyCount(), 1u);
    EXPECT_EQ(curve.Evaluate(0.0f), 4.0f);
    curve.RemoveKey(5);  // out of range: nothing happens
    EXPECT_EQ(curve.KeyCount(), 1u);
}

TEST(AnimationCurveTest, LinearFollowsTheLine) {
    const AnimationCurve rising = AnimationCurve::Linear(1.0f, -2.0f, 5.0f, 6.0f);
    const AnimationCurve falling = AnimationCurve::Linear(0.0f, 1.0f, 0.5f, 0.0f);
    for (float s = 0.0f; s <= 1.0f; s += 1.0f / 16.0f) {
        EXPECT_NEAR(rising.Evaluate(1.0f + 4.0f * s), -2.0f + 8.0f * s, 1e-5f) << "s = " << s;
        EXPECT_NEAR(falling.Evaluate(0.5f * s), 1.0f - s, 1e-6f) << "s = " << s;
    }
    // Keys given right to left make the same line.
    const AnimationCurve reversed = AnimationCurve::Linear(5.0f, 6.0f, 1.0f, -2.0f);
    EXPECT_NEAR(reversed.Evaluate(2.0f), 0.0f, 1e-5f);
    EXPECT_EQ(reversed.Evaluate(0.0f), -2.0f);

    const AnimationCurve degenerate = AnimationCurve::Linear(1.0f, 3.0f, 1.0f, 8.0f);
    EXPECT_EQ(degenerate.KeyCount(), 1u);
    EXPECT_EQ(degenerate.Evaluate(0.0f), 8.0f);
    EXPECT_FALSE(std::isnan(degenerate.Evaluate(1.0f)));
}

TEST(AnimationCurveTest, ConstantIsFlatEverywhere) {
    const AnimationCurve curve = AnimationCurve::Constant(0.25f, 2.0f, -3.5f);
    for (float t = -1.0f; t <= 3.0f; t += 0.0625f) EXPECT_EQ(curve.Evaluate(t), -3.5f) << "t = " << t;
}

TEST(AnimationCurveTest, EaseInOutIsSymmetricMonotonicAndFlatAtTheEnds) {
    const float t0 = 0.5f, t1 = 2.5f, v0 = 10.0f, v1 = 4.0f;
    const AnimationCurve curve = AnimationCurve::EaseInOut(t0, v0, t1, v1);

    EXPECT_NEAR(curve.Evaluate(1.5f), 7.0f, 1e-5f);  // halfway in time is halfway in value
    float previous = curve.Evaluate(t0);
    for (float u = 0.0f; u <= 2.0f; u += 1.0f / 32.0f) {
        const float left = curve.Evaluate(t0 + u);
        const float right = curve.Evaluate(t1 - u);
        EXPECT_NEAR(left + right, v0 + v1, 1e-5f) << "u = " << u;  // point symmetry about the middle
        EXPECT_LE(left, previous) << "u = " << u;
        previous = left;
    }

    // Flat at both ends: a small step away from an end moves the value by a small fraction of
    // what the average slope (3 per second) would.
    const float h = 1e-2f;
    EXPECT_LT(std::fabs(curve.Evaluate(t0 + h) - v0), 0.05f * 3.0f * h);
    EXPECT_LT(std::fabs(curve.Evaluate(t1 - h) - v1), 0.05f * 3.0f * h);
    EXPECT_NEAR(curve.Evaluate(t0 + 0.5f), v0 + (v1 - v0) * 5.0f / 32.0f, 1e-5f);  // s = 1/4
}

TEST(AnimationCurveTest, SteppedKeysHoldTheLeftValue) {
    const float inf = AnimationCurve::STEPPED_TANGENT;
    struct StepCase {
        const char* name;
        float outOfFirst;
        float inOfSecond;
    };
    const StepCase cases[] = {
        {"out tangent infinite", inf, 0.0f},
        {"in tangent infinite", 0.0f, inf},
        {"negative infinity", -inf, 1.0f},
    };
    for (const StepCase& c : cases) {
        const AnimationCurve curve{{.time = 0.0f, .value = 1.0f, .outTangent = c.outOfFirst},
                                   {.time = 1.0f, .value = 3.0f, .inTangent = c.inOfSecond},
                                   {.time = 2.0f, .value = 5.0f}};
        for (float t : {0.0f, 0.25f, 0.5f, 0.999f}) {
            EXPECT_EQ(curve.Evaluate(t), 1.0f) << c.name << ", t = " << t;
        }
        EXPECT_EQ(curve.Evaluate(1.0f), 3.0f) << c.name;
        // The step does not leak into the next, ordinary segment.
        EXPECT_NEAR(curve.Evaluate(1.5f), 4.0f, 1e-5f) << c.name;
    }
}

}  // namespace
