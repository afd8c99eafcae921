// Interpolation lands exactly on its ends, whatever the two values, and clamps its parameter.
#include "engine/core/mathf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

TEST(Lerp, IsExactAtBothEnds) {
    // Field-like coordinates, where a + (b − a) × 1 often misses b by one rounding step.
    std::mt19937 draw(7);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    int plainFormulaMissed = 0;
    for (int i = 0; i < 20000; ++i) {
        const float a = coordinate(draw), b = coordinate(draw);
        ASSERT_EQ(engine::Lerp(a, b, 1.0f), b) << a << " to " << b;
        ASSERT_EQ(engine::Lerp(a, b, 0.0f), a) << a << " to " << b;
        if (a + (b - a) * 1.0f != b) ++plainFormulaMissed;
    }
    EXPECT_GT(plainFormulaMissed, 0) << "the sample never shows the rounding it guards against";
}

TEST(Lerp, ClampsItsParameterAndWorksPerCoordinate) {
    const glm::vec3 a(-16.5f, 3.25f, 5.0f), b(-3.66f, 13.0f, 5.0f);
    EXPECT_EQ(engine::Lerp(a, b, 1.5f), b);
    EXPECT_EQ(engine::Lerp(a, b, -0.5f), a);
    const glm::vec3 half = engine::Lerp(a, b, 0.5f);
    EXPECT_FLOAT_EQ(half.x, -10.08f);
    EXPECT_FLOAT_EQ(half.y, 8.125f);
    EXPECT_EQ(half.z, 5.0f);
}

}  // namespace
