// The slingshot in the real scene, driven through the pointer: the launch a pull gives (weak
// drop, cap, dead zone), the sounds, the stones' three-second lifetime, and the input gate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/headless/aim.h"
#include "engine/input/input_system.h"
#include "engine/physics/rigidbody.h"
#include "game/foundation/game_manager.h"
#include "game/round/projectile.h"
#include "game/scene/scene_values.h"
#include "tests/game/round/flight_support.h"
#include "tests/support/game_harness.h"

namespace {

using engine::GameObject;
using engine::Rigidbody;
using flight::ShotRecorder;
using flight::SoundLog;
using game::Constants;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

constexpr glm::vec3 kCorrection{0.0f, 0.1f, 0.25f};
constexpr float kScale = 1.5f;

void ExpectVec(glm::vec3 actual, glm::vec3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class Slingshot : public ::testing::Test {
protected:
    // From the main panel into a round of the given mode, once the panel has gone (it lies over
    // the pouch while it animates out).
    void StartRound(int mode) {
        game.Frames(3);
        game.refs().gameManager->SetMode(mode);
        game.Play();
        game.Seconds(0.6f);
    }
    game::Projectile& sling() const { return *game.refs().projectile; }
    Rigidbody& pouchBody() const { return *sling().gameObject().GetComponent<Rigidbody>(); }
    glm::vec3 pouch() const { return sling().transform().position(); }
    double Now() { return game.scene().time().time; }

    TestPlatform platform;
    GameHarness game{platform};
    EventRecorder events;
    ShotRecorder shots;
};

TEST_F(Slingshot, ReleaseBeforeTheFirstDragStepDropsAWeakStone) {
    StartRound(Constants::MODE_TIME);
    SoundLog sounds;
    const glm::vec3 rest = pouch();
    // The finger goes up elsewhere, but in the frame of the press: the pouch never moved.
    game.Pull({120.0f, -500.0f}, 0.0f);

    ASSERT_EQ(shots.shots.size(), 1u);
    ExpectVec(shots.shots[0].impulse, {0.0f, 0.15f, 0.375f}, 1e-6f, "impulse");
    EXPECT_EQ(shots.shots[0].drag, 0.0f);
    EXPECT_EQ(sounds.ops, (std::vector<std::string>{"PlayRubberSound", "StopRubberSound", "PlayShotSound"}));

    GameObject* stone = sling().projectileObject;
    ASSERT_NE(stone, nullptr);
    EXPECT_TRUE(stone->activeSelf());
    EXPECT_TRUE(stone->CompareTag("Projectile"));
    ExpectVec(stone->transform().position(), rest + kCorrection, 1e-5f, "launch point");
    // An impulse: the stone leaves with impulse / mass at once.
    ExpectVec(stone->GetComponent<Rigidbody>()->velocity, glm::vec3(0.0f, 0.15f, 0.375f) / game::scene_values::STONE_MASS,
              1e-5f, "velocity");
    EXPECT_FALSE(pouchBody().isKinematic);
}

struct CapCase {
    const char* name;
    glm::vec2 delta;  // finger movement in pixels
    float sideSign;   // the impulse's x: against the finger's x
};

class SlingshotCap : public Slingshot, public ::testing::WithParamInterface<CapCase> {};

TEST_P(SlingshotCap, PullBeyondTheCapHasTheCapsStrength) {
    const CapCase& c = GetParam();
    StartRound(Constants::MODE_TIME);
    game.Pull(c.delta, 0.2f);
    // The release frame has run its physics before the input: the pouch is still where it was let go.
    const glm::vec3 pull = sling().initPosition - pouch();
    ASSERT_GT(glm::length(pull), sling().magnitudeBase) << "not beyond the cap";

    EXPECT_EQ(sling().dragDistance, 2.0f);
    EXPECT_NEAR(glm::length(sling().forceVector), 10.0f, 1e-4f);
    ExpectVec(sling().forceVector, glm::normalize(pull) * 10.0f, 1e-4f, "force along the pull");
    ASSERT_EQ(shots.shots.size(), 1u);
    const glm::vec3 impulse = shots.shots[0].impulse;
    ExpectVec(impulse, (sling().forceVector + kCorrection) * kScale, 1e-4f, "impulse");
    EXPECT_LE(glm::length(impulse), 15.4f);
    // Away from the viewer and up, to the side opposite the finger's.
    EXPECT_GT(impulse.z, 0.0f);
    EXPECT_GT(impulse.y, 0.0f);
    if (c.sideSign != 0.0f) {
        EXPECT_GT(impulse.x * c.sideSign, 0.0f);
    } else {
        EXPECT_NEAR(impulse.x, 0.0f, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Pulls, SlingshotCap,
                         ::testing::Values(CapCase{"StraightDown", {0.0f, -800.0f}, 0.0f},
                                           CapCase{"FarDown", {0.0f, -880.0f}, 0.0f},
                                           CapCase{"DownLeft", {-300.0f, -760.0f}, 1.0f},
                                           CapCase{"DownRight", {350.0f, -700.0f}, -1.0f}),
                         [](const ::testing::TestParamInfo<CapCase>& p) { return std::string(p.param.name); });

// The dead zone: a counted length whose strength would be under 1.0 counts as none. A scene may
// set the cap; a cap just under 0.2 makes every pull count just under the dead zone's edge.
struct DeadZoneCase {
    const char* name;
    float cap;
    float force;  // the force length that must come out
};

class SlingshotDeadZone : public Slingshot, public ::testing::WithParamInterface<DeadZoneCase> {};

TEST_P(SlingshotDeadZone, StrengthUnderOneCountsAsNone) {
    const DeadZoneCase& c = GetParam();
    StartRound(Constants::MODE_TIME);
    sling().magnitudeBase = c.cap;
    game.Pull({0.0f, -500.0f}, 0.2f);
    EXPECT_NEAR(glm::length(sling().forceVector), c.force, 1e-6f);
    EXPECT_EQ(sling().dragDistance, c.force == 0.0f ? 0.0f : c.cap);
    ASSERT_EQ(shots.shots.size(), 1u);
    ExpectVec(shots.shots[0].impulse, (sling().forceVector + kCorrection) * kScale, 1e-5f, "impulse");
}

INSTANTIATE_TEST_SUITE_P(Edges, SlingshotDeadZone,
                         ::testing::Values(DeadZoneCase{"JustUnder", std::nextafter(0.2f, 0.0f), 0.0f},
                                           DeadZoneCase{"Exactly", 0.2f, 1.0f}),
                         [](const ::testing::TestParamInfo<DeadZoneCase>& p) { return std::string(p.param.name); });

// Three quick shots, aimed over the field so nothing they meet matters.
struct Launched {
    GameObject* stone;
    double at;
};

std::vector<Launched> ShootThree(GameHarness& game, const game::Projectile& sling) {
    std::vector<Launched> out;
    for (int i = 0; i < 3; ++i) {
        game.Pull({-150.0f + 150.0f * static_cast<float>(i), -750.0f}, 0.1f);
        out.push_back({sling.projectileObject, game.scene().time().time});
        game.Seconds(0.3f);
    }
    return out;
}

TEST_F(Slingshot, TheAutoplaysForesightOfALaunchIsTheLaunchItself) {
    // The aim runs the pouch's and the physics' own steps, so what it foresees is what a pull
    // does (give or take the rounding of the pouch's and the stone's parents' transforms), and a
    // stone it flies is where the world carries the real one.
    StartRound(Constants::MODE_TIME);
    const app::headless::LaunchModel model = app::headless::ReadLaunchModel(game.refs());
    for (const glm::vec2 drag : {glm::vec2(0.0f, -300.0f), glm::vec2(140.0f, -520.0f), glm::vec2(-60.0f, -30.0f)}) {
        SCOPED_TRACE(testing::Message() << drag.x << ", " << drag.y);
        game.Seconds(1.0f);  // the pouch back at rest
        const glm::vec2 press = game.PouchOnScreen();
        game.Pull(drag, 0.1f);
        // Foreseen from where the pouch was when the press came (a spring holds it, so it may
        // have crept a rounding step since it was looked at).
        const app::headless::Launch foreseen =
            app::headless::LaunchFromPull(model, *game.refs().camera, sling().initPosition, press, drag);
        const GameObject& stone = *sling().projectileObject;
        ExpectVec(stone.transform().position(), foreseen.position, 1e-5f, "launch point");
        ExpectVec(stone.GetComponent<Rigidbody>()->velocity, foreseen.velocity, 1e-5f, "velocity");
        const app::headless::Crossing crossing = app::headless::FlyToPlane(model, foreseen, foreseen.position.z + 2.0f);
        ASSERT_TRUE(crossing.reached);
        glm::vec3 before = stone.transform().position();
        for (int i = 0; i < 60 && stone.transform().position().z < crossing.point.z; ++i) {
            before = stone.transform().position();
            game.Frames(1);
        }
        // Between the frames on either side of the plane the stone went straight but for gravity's
        // bend over a step or two.
        const glm::vec3 after = stone.transform().position();
        ASSERT_GT(after.z, before.z);
        const glm::vec3 met = before + (after - before) * ((crossing.point.z - before.z) / (after.z - before.z));
        ExpectVec(met, crossing.point, 0.01f, "where it crosses the plane");
    }
}

TEST_F(Slingshot, EachStoneVanishesThreeSecondsAfterItsOwnLaunch) {
    StartRound(Constants::MODE_TIME);  // misses do not end a time challenge with time left
    const std::vector<Launched> launched = ShootThree(game, sling());
    ASSERT_EQ(shots.shots.size(), 3u);
    EXPECT_NE(launched[0].stone, launched[1].stone);
    EXPECT_NE(launched[1].stone, launched[2].stone);
    EXPECT_NE(launched[0].stone, launched[2].stone);
    for (const Launched& l : launched) EXPECT_TRUE(l.stone->activeSelf());

    std::vector<double> gone(3, -1.0);
    while (Now() < launched[2].at + 4.0) {
        game.Frames(1);
        for (std::size_t i = 0; i < 3; ++i)
            if (gone[i] < 0.0 && !launched[i].stone->activeSelf()) gone[i] = Now();
    }
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_GE(gone[i], 0.0) << "stone " << i << " never vanished";
        EXPECT_NEAR(gone[i] - launched[i].at, 3.0, 1.5 * GameHarness::kDt) << "stone " << i;
        // Reset as it went: at rest.
        EXPECT_EQ(launched[i].stone->GetComponent<Rigidbody>()->velocity, glm::vec3(0.0f));
    }
}

TEST_F(Slingshot, DeactivateSwitchesEveryStoneOffAtOnceButNotTheirTimers) {
    StartRound(Constants::MODE_TIME);
    const std::vector<Launched> launched = ShootThree(game, sling());
    ASSERT_EQ(flight::ActiveCount(*game.refs().stonePool), 3);

    sling().Deactivate();
    EXPECT_EQ(flight::ActiveCount(*game.refs().stonePool), 0);
    EXPECT_FALSE(sling().isActive);

    // The next game reuses the first stone; the timer of its earlier flight still ends it.
    sling().Activate();
    game.Seconds(0.5f);
    game.Pull({0.0f, -750.0f}, 0.1f);
    ASSERT_EQ(sling().projectileObject, launched[0].stone);
    GameObject* again = launched[0].stone;
    while (again->activeSelf() && Now() < launched[0].at + 4.0) game.Frames(1);
    EXPECT_NEAR(Now() - launched[0].at, 3.0, 1.5 * GameHarness::kDt);
}

TEST_F(Slingshot, AReleaseAfterTheRoundEndedLaunchesNothing) {
    StartRound(Constants::MODE_ENDLESS);  // one stone: its miss ends the round
    game.Pull({0.0f, 0.0f}, 0.0f);        // a weak drop, into the floor of the miss zone
    ASSERT_EQ(shots.shots.size(), 1u);
    GameObject& pouchObject = sling().gameObject();

    // Hold the pouch, pulled, while the dropped stone is missing.
    engine::InputSystem& input = *game.refs().input;
    const glm::vec2 press = game.PouchOnScreen();
    input.PointerDown(0, press);
    game.Frames(1);
    ASSERT_EQ(input.capturingPointer(&pouchObject), 0) << "the press missed the pouch";
    input.PointerMove(0, press + glm::vec2(0.0f, -300.0f));
    game.Frames(2);
    SoundLog sounds;
    while (events.Count(Constants::EVENT_TARGET_MISSED) == 0 && Now() < 3.0) game.Frames(1);
    ASSERT_EQ(events.Count(Constants::EVENT_TARGET_MISSED), 1);
    ASSERT_FALSE(sling().isActive) << "the round did not end";
    const glm::vec3 held = pouch();

    // Drag steps of the inactive slingshot do not move the pouch; the release launches nothing.
    input.PointerMove(0, press + glm::vec2(200.0f, -600.0f));
    game.Frames(2);
    EXPECT_EQ(pouch(), held);
    input.PointerUp(0, press + glm::vec2(200.0f, -600.0f));
    game.Frames(1);
    EXPECT_EQ(shots.shots.size(), 1u);
    EXPECT_EQ(flight::ActiveCount(*game.refs().stonePool), 0);
    EXPECT_EQ(sounds.Count("StopRubberSound"), 0);
    EXPECT_EQ(sounds.Count("PlayShotSound"), 0);
    EXPECT_TRUE(pouchBody().isKinematic);
    game.Seconds(0.5f);
    EXPECT_EQ(pouch(), held) << "the held pouch went back to rest";

    // A new press while inactive does nothing either.
    sounds.ops.clear();
    const glm::vec2 again = game.PouchOnScreen();
    input.PointerDown(0, again);
    game.Frames(1);
    ASSERT_EQ(input.capturingPointer(&pouchObject), 0);
    input.PointerMove(0, again + glm::vec2(0.0f, -200.0f));
    game.Frames(3);
    input.PointerUp(0, again + glm::vec2(0.0f, -200.0f));
    game.Frames(1);
    EXPECT_TRUE(sounds.ops.empty());
    EXPECT_EQ(pouch(), held);
    EXPECT_EQ(shots.shots.size(), 1u);
}

}  // namespace
