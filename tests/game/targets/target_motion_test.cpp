// Target motion on a scene of its own: one object with TargetAnimation and an approach curve,
// set up the way the spawner sets up a target, then run frame by frame.
#include "game/targets/target_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/core/mathf.h"
#include "engine/core/scene.h"

namespace {

using engine::AnimationCurve;
using game::TargetAnimation;
using MoveType = TargetAnimation::MoveType;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kMinX = -13.34f;
constexpr float kMaxX = -4.34f;
constexpr float kMinY = 1.5f;
constexpr float kMaxY = 9.21f;
constexpr float kZ = 5.0f;
constexpr float kSpeed = 2.5f;
constexpr float kLeg = 3.0f;  // seconds per swing leg
// How far one frame can carry a swinging target along its widest leg.
constexpr float kFrameStep = (kMaxX - kMinX) * kDt / kLeg;

class TargetMotion : public ::testing::Test {
protected:
    void SetUp() override {
        object = &scene.CreateObject("Target");
        anim = &object->AddComponent<TargetAnimation>();
        anim->sideMoveCurve = &easeOut;
        scene.Tick(kDt);
    }

    // As the spawner does: both ends of the approach, the target put at its start, then the motion.
    void Launch(MoveType type, glm::vec3 from, glm::vec3 to, float speed = kSpeed) {
        anim->startPoint = from;
        anim->targetPoint = to;
        object->transform().localPosition = from;
        anim->StartMoving(type, kMinX, kMaxX, kMinY, kMaxY, speed);
    }

    glm::vec3 Position() const { return object->transform().localPosition; }
    double Now() const { return scene.time().time; }
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) scene.Tick(kDt);
    }
    // Frames until the approach is over; the game time it took, or a negative number.
    double RunUntilArrived(float limit) {
        const double start = Now();
        while (Now() - start < limit) {
            scene.Tick(kDt);
            if (!anim->sideMove) return Now() - start;
        }
        return -1.0;
    }
    // Frames until the target stands exactly at `point`; the game time it took, or a negative number.
    double RunUntilAt(glm::vec3 point, float limit) {
        const double start = Now();
        while (Now() - start < limit) {
            scene.Tick(kDt);
            if (Position() == point) return Now() - start;
        }
        return -1.0;
    }

    engine::Scene scene;
    // The game's approach: an ease-out that reaches 1 at curve time 1 (0.4 s at speed 2.5).
    AnimationCurve easeOut{{0.0f, 0.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};
    AnimationCurve curve;  // a case's own approach
    engine::GameObject* object = nullptr;
    TargetAnimation* anim = nullptr;
};

TEST_F(TargetMotion, StillTargetGlidesInThenStands) {
    const glm::vec3 from(-16.5f, 4.0f, kZ);
    const glm::vec3 to(-10.0f, 4.0f, kZ);
    Launch(MoveType::NONE, from, to);

    // The glide only ever closes in, and takes curve time / speed.
    float lastGap = std::fabs(from.x - to.x);
    const double start = Now();
    while (anim->sideMove && Now() - start < 2.0) {
        scene.Tick(kDt);
        const float gap = std::fabs(Position().x - to.x);
        EXPECT_LE(gap, lastGap);
        lastGap = gap;
    }
    ASSERT_FALSE(anim->sideMove);
    EXPECT_NEAR(Now() - start, 1.0f / kSpeed, 2.0 * kDt);
    EXPECT_EQ(Position(), to);

    Run(7.0f);
    EXPECT_EQ(Position(), to);
}

struct SwingCase {
    const char* name;
    MoveType type;
    glm::vec3 from;     // where the approach starts
    glm::vec3 arrival;  // where it ends
    glm::vec3 pos1;     // the end points of the swing it must compute
    glm::vec3 pos2;
};

class TargetSwing : public TargetMotion, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(TargetSwing, ArrivesThenSwingsBetweenTheEndsThreeSecondsPerLeg) {
    const SwingCase& c = GetParam();
    Launch(c.type, c.from, c.arrival);
    ASSERT_GE(RunUntilArrived(2.0f), 0.0) << "never arrived";
    EXPECT_EQ(anim->pos1, c.pos1);
    EXPECT_EQ(anim->pos2, c.pos2);

    // Out to the opposite end in one leg, back in the next, and again: the swing keeps going.
    for (int leg = 0; leg < 4; ++leg) {
        const glm::vec3 end = leg % 2 == 0 ? c.pos2 : c.pos1;
        const double took = RunUntilAt(end, kLeg + 1.0f);
        ASSERT_GE(took, 0.0) << "leg " << leg << " never reached its end";
        EXPECT_NEAR(took, kLeg, 2.0 * kDt) << "leg " << leg;
    }
}

TEST_P(TargetSwing, SwingsOnTheLineBetweenItsEnds) {
    const SwingCase& c = GetParam();
    Launch(c.type, c.from, c.arrival);
    ASSERT_GE(RunUntilArrived(2.0f), 0.0);
    // Half a leg in, the target is half way; a side swing keeps its height, an up-down its x.
    Run(kLeg * 0.5f);
    const glm::vec3 half = (c.pos1 + c.pos2) * 0.5f;
    EXPECT_NEAR(Position().x, half.x, 2.0f * kFrameStep);
    EXPECT_NEAR(Position().y, half.y, 2.0f * kFrameStep);
    EXPECT_EQ(Position().z, kZ);
    if (c.type == MoveType::SIDE) {
        EXPECT_EQ(Position().y, c.arrival.y);
    }
    if (c.type == MoveType::UPDOWN) {
        EXPECT_EQ(Position().x, c.arrival.x);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TargetSwing,
    ::testing::Values(
        SwingCase{"SideFromLeft", MoveType::SIDE, {-16.5f, 4.0f, kZ}, {kMinX, 4.0f, kZ}, {kMinX, 4.0f, kZ},
                  {kMaxX, 4.0f, kZ}},
        SwingCase{"SideFromRight", MoveType::SIDE, {-1.0f, 6.5f, kZ}, {kMaxX, 6.5f, kZ}, {kMaxX, 6.5f, kZ},
                  {kMinX, 6.5f, kZ}},
        SwingCase{"UpDownFromBelow", MoveType::UPDOWN, {-7.0f, 13.0f, kZ}, {-7.0f, kMinY, kZ}, {-7.0f, kMinY, kZ},
                  {-7.0f, kMaxY, kZ}},
        SwingCase{"UpDownFromAbove", MoveType::UPDOWN, {-11.0f, 13.0f, kZ}, {-11.0f, kMaxY, kZ},
                  {-11.0f, kMaxY, kZ}, {-11.0f, kMinY, kZ}},
        SwingCase{"DiagFromTopLeft", MoveType::DIAG, {-16.5f, 6.0f, kZ}, {kMinX, kMaxY, kZ}, {kMinX, kMaxY, kZ},
                  {kMaxX, kMinY, kZ}},
        SwingCase{"DiagFromBottomLeft", MoveType::DIAG, {-16.5f, 3.0f, kZ}, {kMinX, kMinY, kZ},
                  {kMinX, kMinY, kZ}, {kMaxX, kMaxY, kZ}},
        SwingCase{"DiagFromBottomRight", MoveType::DIAG, {-1.0f, 3.0f, kZ}, {kMaxX, kMinY, kZ},
                  {kMaxX, kMinY, kZ}, {kMinX, kMaxY, kZ}},
        SwingCase{"DiagFromTopRight", MoveType::DIAG, {-1.0f, 8.0f, kZ}, {kMaxX, kMaxY, kZ}, {kMaxX, kMaxY, kZ},
                  {kMinX, kMinY, kZ}}),
    [](const ::testing::TestParamInfo<SwingCase>& p) { return std::string(p.param.name); });

// The arrival test is exact equality in x and y, give or take the smallest positive float.
struct ArrivalCase {
    const char* name;
    glm::vec3 from;
    glm::vec3 to;
    float curveEnd;  // the approach curve's last value
    bool arrives;
};

class TargetArrival : public TargetMotion, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(TargetArrival, SwingsOnlyAfterAnExactArrival) {
    const ArrivalCase& c = GetParam();
    curve = AnimationCurve({{0.0f, 0.0f, 0.0f, 2.0f * c.curveEnd}, {1.0f, c.curveEnd, 0.0f, 0.0f}});
    anim->sideMoveCurve = &curve;
    Launch(MoveType::SIDE, c.from, c.to);
    const glm::vec3 approachEnd = engine::Lerp(c.from, c.to, c.curveEnd);

    Run(4.0f);
    if (c.arrives) {
        EXPECT_FALSE(anim->sideMove);
        EXPECT_NE(Position(), approachEnd) << "an arrived side target swings";
    } else {
        EXPECT_TRUE(anim->sideMove) << "counted as arrived";
        EXPECT_EQ(Position(), approachEnd) << "left the end of its approach";
        EXPECT_EQ(anim->pos1, glm::vec3(0.0f));
        EXPECT_EQ(anim->pos2, glm::vec3(0.0f));
    }
}

constexpr float kTiny = std::numeric_limits<float>::denorm_min();
const float kJustUnderOne = std::nextafter(1.0f, 0.0f);

INSTANTIATE_TEST_SUITE_P(
    Ends, TargetArrival,
    ::testing::Values(
        ArrivalCase{"Exact", {-16.5f, 4.0f, kZ}, {kMinX, 4.0f, kZ}, 1.0f, true},
        // Half of 2 × denorm_min from 0 ends denorm_min short: still counted as there.
        ArrivalCase{"WithinTheSmallestFloat", {2.0f * kTiny, 4.0f, kZ}, {0.0f, 4.0f, kZ}, 0.5f, true},
        // From 0 to 1 along a curve ending one step under 1: x ends one float short of 1.
        ArrivalCase{"OneFloatShortInX", {0.0f, 4.0f, kZ}, {1.0f, 4.0f, kZ}, kJustUnderOne, false},
        ArrivalCase{"OneFloatShortInY", {-9.0f, 0.0f, kZ}, {-9.0f, 1.0f, kZ}, kJustUnderOne, false},
        ArrivalCase{"CurveEndsBelowOne", {-16.5f, 4.0f, kZ}, {kMinX, 4.0f, kZ}, 0.9f, false}),
    [](const ::testing::TestParamInfo<ArrivalCase>& p) { return std::string(p.param.name); });

TEST_F(TargetMotion, PauseFreezesTheApproachAndTheSwing) {
    const glm::vec3 from(-16.5f, 4.0f, kZ);
    const glm::vec3 to(kMinX, 4.0f, kZ);
    Launch(MoveType::SIDE, from, to);
    Run(0.2f);  // half way through the approach
    ASSERT_TRUE(anim->sideMove);
    const float heldClock = anim->timer;

    // The frame shows the clock of the frame before it, so the first paused frame still moves.
    scene.time().timeScale = 0.0f;
    scene.Tick(kDt);
    const glm::vec3 held = Position();
    ASSERT_NE(held, from);
    Run(2.0f);
    EXPECT_EQ(Position(), held);
    EXPECT_EQ(anim->timer, heldClock);
    EXPECT_TRUE(anim->sideMove);

    // Resumed, the approach finishes in what was left of it.
    scene.time().timeScale = 1.0f;
    const double rest = RunUntilArrived(2.0f);
    ASSERT_GE(rest, 0.0);
    EXPECT_NEAR(rest, 0.2, 2.0 * kDt);
    EXPECT_EQ(anim->pos1, to);

    // A quarter into the first leg, pause: the swing stands; resumed, the leg ends on time.
    Run(kLeg * 0.25f);
    const glm::vec3 swingHeld = Position();
    ASSERT_GT(swingHeld.x, kMinX);
    ASSERT_LT(swingHeld.x, kMaxX);
    scene.time().timeScale = 0.0f;
    Run(5.0f);
    EXPECT_EQ(Position(), swingHeld);
    scene.time().timeScale = 1.0f;
    const double legRest = RunUntilAt({kMaxX, 4.0f, kZ}, kLeg);
    ASSERT_GE(legRest, 0.0);
    EXPECT_NEAR(legRest, kLeg * 0.75f, 2.0 * kDt);
}

TEST_F(TargetMotion, ReusedAfterSwitchingOffMidSwingTakesOnlyTheNewSettings) {
    Launch(MoveType::SIDE, {-16.5f, 4.0f, kZ}, {kMinX, 4.0f, kZ});
    ASSERT_GE(RunUntilArrived(2.0f), 0.0);
    Run(1.0f);  // a third of the way to maxX
    object->SetActive(false);
    Run(1.0f);

    // Its next appearance: a still target from the top to a point of the field.
    const glm::vec3 from(-8.0f, 13.0f, kZ);
    const glm::vec3 to(-8.0f, 6.0f, kZ);
    Launch(MoveType::NONE, from, to);
    object->SetActive(true);
    ASSERT_GE(RunUntilArrived(2.0f), 0.0);
    EXPECT_EQ(Position(), to);
    Run(7.0f);  // more than a whole swing of the old motion
    EXPECT_EQ(Position(), to);

    // Reused as a side target entering from the right: it swings from maxX at its new height.
    object->SetActive(false);
    Launch(MoveType::SIDE, {-1.0f, 7.0f, kZ}, {kMaxX, 7.0f, kZ});
    object->SetActive(true);
    ASSERT_GE(RunUntilArrived(2.0f), 0.0);
    EXPECT_EQ(anim->pos1, glm::vec3(kMaxX, 7.0f, kZ));
    EXPECT_EQ(anim->pos2, glm::vec3(kMinX, 7.0f, kZ));
    const double took = RunUntilAt({kMinX, 7.0f, kZ}, kLeg + 1.0f);
    ASSERT_GE(took, 0.0);
    EXPECT_NEAR(took, kLeg, 2.0 * kDt);
}

}  // namespace
