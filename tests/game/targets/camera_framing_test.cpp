// Camera framing: PositionCamera on a small scene of its own (camera, field markers, fly-to
// object, test target), then on the real game scene on several phone screens.
#include "game/targets/position_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/scene/game_scene.h"
#include "game/scene/scene_values.h"
#include "game/targets/target_spawner.h"
#include "platform/log/log.h"
#include "tests/support/test_platform.h"

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Screen;
using game::PositionCamera;
using game::TargetSpawner;
using test_support::TestPlatform;
namespace sv = game::scene_values;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kStep = 0.3f;  // stepX and stepY
constexpr float kHalf = 0.8f;  // the test target's edge markers
constexpr const char* kVisibleLine = "POINTS ARE VISIBLE on interation: ";

// The screen test as a player sees it: inside the screen, the left edge in, the bottom edge out.
bool OnScreen(const Camera& camera, glm::vec3 world) {
    const glm::vec3 s = camera.WorldToScreenPoint(world);
    const Screen& screen = Screen::Of(camera.scene());
    return s.x >= 0.0f && s.y > 0.0f && s.x < static_cast<float>(screen.width()) &&
           s.y < static_cast<float>(screen.height());
}

// The camera moved back by k steps of first, 0.75 × first, 0.5625 × first, ...
float Retreat(int steps, float first = 1.0f) {
    float d = first, sum = 0.0f;
    for (int i = 0; i < steps; ++i, d *= 0.75f) sum += d;
    return sum;
}

int LoggedIteration(const platform::ScopedLogCapture& log) {
    int found = -1;
    for (const auto& line : log.lines) {
        if (line.text.rfind(kVisibleLine, 0) != 0) continue;
        EXPECT_EQ(line.level, platform::LogLevel::Info);
        EXPECT_EQ(found, -1) << "logged twice";
        found = std::stoi(line.text.substr(std::string(kVisibleLine).size()));
    }
    return found;
}

// A camera at the origin, a field shifted off the origin (so local and world values differ),
// and the objects the framing pass moves. Built by the test, started by the first frame.
class FramingScene : public ::testing::Test {
protected:
    static constexpr glm::vec3 kFieldOffset{0.5f, -0.25f, 0.0f};

    FramingScene() {
        engine::Scene& scene = platform.scene();
        GameObject& cameraObject = scene.CreateObject("MainCamera");
        cameraObject.SetTag("MainCamera");
        camera = &cameraObject.AddComponent<Camera>();
        camera->fieldOfView = 60.0f;
        framing = &cameraObject.AddComponent<PositionCamera>();

        GameObject& field = scene.CreateObject("PlayField");
        field.transform().localPosition = kFieldOffset;
        left = &scene.CreateObject("LeftVisiblePoint", &field.transform());
        right = &scene.CreateObject("RightVisiblePoint", &field.transform());
        flyTo = &scene.CreateObject("FlyToPosition", &field.transform());
        testTarget = &scene.CreateObject("TestTarget", &field.transform());
        auto marker = [&](const char* name, glm::vec3 local) {
            GameObject& m = scene.CreateObject(name, &testTarget->transform());
            m.transform().localPosition = local;
            return &m;
        };
        framing->testTargetLeftSide = marker("LeftSide", {-kHalf, 0.0f, 0.0f});
        framing->testTargetRightSide = marker("RightSide", {kHalf, 0.0f, 0.0f});
        framing->testTargetUpSide = marker("UpSide", {0.0f, kHalf, 0.0f});
        // The spawner only receives the bounds here; its object stays off so it does not run.
        GameObject& spawnerObject = scene.CreateObject("TargetSpawner");
        spawnerObject.SetActive(false);
        spawner = &spawnerObject.AddComponent<TargetSpawner>();

        framing->leftVisiblePoint = left;
        framing->rightVisiblePoint = right;
        framing->flyToPosition = flyTo;
        framing->testTarget = engine::ObjectHandle(testTarget);
        framing->targetSpawner = spawner;

        // Defaults that stay out of the way of the case at hand: markers already in view, the
        // fly-to object and the test target in the middle at depth 6.
        PlaceWorld(left, {-1.0f, 0.0f, 4.0f});
        PlaceWorld(right, {1.0f, 0.0f, 4.0f});
        PlaceWorld(flyTo, {0.0f, 0.0f, 6.0f});
        PlaceWorld(testTarget, {0.0f, 0.0f, 6.0f});
    }

    static void PlaceWorld(GameObject* object, glm::vec3 world) { object->transform().SetPosition(world); }
    void Frame() { platform.scene().Tick(kDt); }

    TestPlatform platform;
    Camera* camera = nullptr;
    PositionCamera* framing = nullptr;
    GameObject* left = nullptr;
    GameObject* right = nullptr;
    GameObject* flyTo = nullptr;
    GameObject* testTarget = nullptr;
    TargetSpawner* spawner = nullptr;
};

struct PullBackCase {
    const char* name;
    float yawDegrees;     // the camera's turn about the vertical
    glm::vec3 leftLocal;  // markers in the camera's own frame at the start
    glm::vec3 rightLocal;
    float retreat;        // how far the camera must end up moved back
    int logged;           // the iteration in the log line, -1 for none
};

class CameraPullBack : public FramingScene, public ::testing::WithParamInterface<PullBackCase> {};

TEST_P(CameraPullBack, MovesBackAlongItsViewUntilAMarkerShows) {
    const PullBackCase& c = GetParam();
    engine::Transform& cam = camera->transform();
    cam.localPosition = {2.0f, 1.0f, -3.0f};
    cam.localRotation = glm::angleAxis(glm::radians(c.yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 start = cam.position();
    const glm::vec3 forward = cam.forward();
    PlaceWorld(left, cam.TransformPoint(c.leftLocal));
    PlaceWorld(right, cam.TransformPoint(c.rightLocal));

    platform::ScopedLogCapture log;
    Frame();
    const glm::vec3 moved = cam.position() - start;
    EXPECT_NEAR(glm::length(moved - forward * -c.retreat), 0.0f, 1e-4f)
        << "moved by (" << moved.x << ", " << moved.y << ", " << moved.z << ")";
    EXPECT_EQ(LoggedIteration(log), c.logged);
    if (c.logged > 0) {
        EXPECT_TRUE(OnScreen(*camera, left->transform().position()) || OnScreen(*camera, right->transform().position()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraPullBack,
    ::testing::Values(
        // One marker in view, the other far off: nothing moves, nothing is logged.
        PullBackCase{"OneMarkerAlreadyVisible", 0.0f, {-1.0f, 0.0f, 4.0f}, {30.0f, 0.0f, 4.0f}, 0.0f, -1},
        // 1.75 units out at depth 4: off at depth 5 (one step), on at 5.75 (two steps).
        PullBackCase{"VisibleAfterTwoSteps", 0.0f, {-1.75f, 0.0f, 4.0f}, {1.75f, 0.0f, 4.0f}, 1.75f, 3},
        PullBackCase{"VisibleAfterTwoStepsTurned", 90.0f, {-1.75f, 0.0f, 4.0f}, {1.75f, 0.0f, 4.0f}, 1.75f, 3},
        // Never in view: all 32 steps are made, nothing is logged.
        PullBackCase{"NeverVisible", 0.0f, {-80.0f, 0.0f, 4.0f}, {80.0f, 0.0f, 4.0f}, Retreat(32), -1}),
    [](const ::testing::TestParamInfo<PullBackCase>& p) { return std::string(p.param.name); });

TEST_F(FramingScene, FlyToObjectOffScreenMovesOneStepRightThenOneStepDown) {
    PlaceWorld(flyTo, {-20.0f, 20.0f, 6.0f});  // above and left of the view
    const glm::vec3 startLocal = flyTo->transform().localPosition;
    Frame();
    const glm::vec3 end = flyTo->transform().localPosition;
    EXPECT_NEAR(end.x, startLocal.x + kStep, 1e-5f);
    EXPECT_NEAR(end.y, startLocal.y - kStep, 1e-5f);
    EXPECT_EQ(end.z, startLocal.z);
    // One pass only: later frames leave it there.
    Frame();
    Frame();
    EXPECT_EQ(flyTo->transform().localPosition, end);
}

TEST_F(FramingScene, FlyToObjectEndsAtTheLastVisibleStepLeftAndUp) {
    PlaceWorld(flyTo, {0.3f, 0.2f, 6.0f});
    Frame();
    const glm::vec3 end = flyTo->transform().position();
    EXPECT_TRUE(OnScreen(*camera, end));
    EXPECT_FALSE(OnScreen(*camera, end - glm::vec3(kStep, 0.0f, 0.0f)));
    EXPECT_FALSE(OnScreen(*camera, end + glm::vec3(0.0f, kStep, 0.0f)));
    // Near the top-left corner of the view at its depth.
    const glm::vec3 s = camera->WorldToScreenPoint(end);
    EXPECT_LT(s.x, 0.1f * static_cast<float>(platform.session.screen().width()));
    EXPECT_GT(s.y, 0.9f * static_cast<float>(platform.session.screen().height()));
}

TEST_F(FramingScene, BoundsAreTheFirstStepsWhereTheEdgeMarkersLeaveTheScreen) {
    PlaceWorld(testTarget, {0.2f, 1.0f, 6.0f});
    const float startY = testTarget->transform().position().y;
    Frame();
    const glm::vec3 off = kFieldOffset;  // bounds are local to the field
    const glm::vec3 atMinX(spawner->minX + off.x, startY, 6.0f);
    const glm::vec3 atMaxX(spawner->maxX + off.x, startY, 6.0f);
    const glm::vec3 atMaxY(0.2f, spawner->maxY + off.y, 6.0f);

    EXPECT_FALSE(OnScreen(*camera, atMinX - glm::vec3(kHalf, 0.0f, 0.0f)));
    EXPECT_TRUE(OnScreen(*camera, atMinX + glm::vec3(kStep - kHalf, 0.0f, 0.0f)));
    EXPECT_FALSE(OnScreen(*camera, atMaxX + glm::vec3(kHalf, 0.0f, 0.0f)));
    EXPECT_TRUE(OnScreen(*camera, atMaxX + glm::vec3(kHalf - kStep, 0.0f, 0.0f)));
    EXPECT_FALSE(OnScreen(*camera, atMaxY + glm::vec3(0.0f, kHalf, 0.0f)));
    EXPECT_TRUE(OnScreen(*camera, atMaxY + glm::vec3(0.0f, kHalf - kStep, 0.0f)));
    // Whole steps from where the test target started.
    const float stepsLeft = (0.2f - off.x - spawner->minX) / kStep;
    EXPECT_NEAR(stepsLeft, std::round(stepsLeft), 1e-3f);

    // The test target has done its work and is gone after the frame.
    EXPECT_EQ(framing->testTarget.get(), nullptr);
    EXPECT_EQ(platform.scene().FindByName("TestTarget"), nullptr);
}

TEST_F(FramingScene, LeftMarkerOffScreenFromTheStartGivesTheStartingX) {
    PlaceWorld(testTarget, {-20.0f, 0.0f, 6.0f});  // its left marker is already out
    const float startLocalX = testTarget->transform().localPosition.x;
    Frame();
    EXPECT_EQ(spawner->minX, startLocalX);
}

class FramingLowestHeight : public FramingScene, public ::testing::WithParamInterface<glm::ivec2> {};

TEST_P(FramingLowestHeight, IsTheLeftMarkersWorldHeightPlusOneAndAHalf) {
    platform.session.screen().SetResolution(GetParam().x, GetParam().y);
    PlaceWorld(left, {-1.0f, -0.7f, 4.0f});
    PlaceWorld(right, {1.0f, 0.4f, 4.0f});
    Frame();
    EXPECT_FLOAT_EQ(spawner->minY, left->transform().position().y + 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Screens, FramingLowestHeight,
                         ::testing::Values(glm::ivec2(1080, 1920), glm::ivec2(1080, 2340), glm::ivec2(1536, 2048),
                                           glm::ivec2(720, 1280), glm::ivec2(1920, 1080)),
                         [](const ::testing::TestParamInfo<glm::ivec2>& p) {
                             return std::to_string(p.param.x) + "x" + std::to_string(p.param.y);
                         });

// The real game scene, built on a screen of the given size and run for its first frame.
class RealSceneFraming : public ::testing::TestWithParam<glm::ivec2> {
protected:
    RealSceneFraming() {
        platform.session.screen().SetResolution(GetParam().x, GetParam().y);
        platform.prefs.SetInt("first_start", 0);
        built = std::make_unique<game::GameScene>(platform.scene());
        platform.scene().Tick(kDt);
    }
    const Camera& camera() const { return *built->refs().camera; }
    bool MarkerInView() const {
        return OnScreen(camera(), sv::LEFT_VISIBLE_POINT) || OnScreen(camera(), sv::RIGHT_VISIBLE_POINT);
    }

    platform::ScopedLogCapture log;
    TestPlatform platform;
    std::unique_ptr<game::GameScene> built;
};

TEST_P(RealSceneFraming, FitsTheBoundsInsideTheScreenEdges) {
    const TargetSpawner& s = *built->refs().spawner;

    // Pulled back as far as the log says; without a line, not at all or all 32 steps.
    const int k = LoggedIteration(log);
    const float back = camera().transform().localPosition.z - sv::CAMERA_START.z;
    if (k > 0) {
        EXPECT_NEAR(back, -Retreat(k - 1, sv::CAMERA_BACK_STEP), 1e-4f);
    } else if (back != 0.0f) {
        EXPECT_NEAR(back, -Retreat(32, sv::CAMERA_BACK_STEP), 1e-4f);
    }

    // A target at a bound has its edge just over the screen's edge; its centre stays in view.
    const float y0 = sv::TEST_TARGET_START.y;
    const float z = sv::TEST_TARGET_START.z;
    const float h = sv::TEST_TARGET_HALF;
    EXPECT_FALSE(OnScreen(camera(), {s.minX - h, y0, z}));
    EXPECT_TRUE(OnScreen(camera(), {s.minX + kStep - h, y0, z}));
    EXPECT_FALSE(OnScreen(camera(), {s.maxX + h, y0, z}));
    EXPECT_TRUE(OnScreen(camera(), {s.maxX - kStep + h, y0, z}));
    EXPECT_FALSE(OnScreen(camera(), {sv::TEST_TARGET_START.x, s.maxY + h, z}));
    EXPECT_TRUE(OnScreen(camera(), {sv::TEST_TARGET_START.x, s.maxY - kStep + h, z}));
    EXPECT_FLOAT_EQ(s.minY, sv::LEFT_VISIBLE_POINT.y + 1.5f);
    for (glm::vec3 corner : {glm::vec3(s.minX, s.minY, z), glm::vec3(s.maxX, s.minY, z), glm::vec3(s.minX, s.maxY, z),
                             glm::vec3(s.maxX, s.maxY, z)})
        EXPECT_TRUE(OnScreen(camera(), corner)) << "corner (" << corner.x << ", " << corner.y << ")";
    EXPECT_LT(s.minY, s.maxY);

    // The round's mid point is taken from the fitted bounds.
    EXPECT_FLOAT_EQ(s.midX, s.minX + (s.maxX - s.minX) * 0.5f);
    EXPECT_FLOAT_EQ(s.midY, s.minY + (s.maxY - s.minY) * 0.5f);
    EXPECT_EQ(platform.scene().FindByName("TestTarget"), nullptr);

    // The fly-to object sits at the last visible step towards the top-left corner.
    const glm::vec3 flyTo = platform.scene().FindByName("FlyToPosition")->transform().position();
    EXPECT_TRUE(OnScreen(camera(), flyTo));
    EXPECT_FALSE(OnScreen(camera(), flyTo - glm::vec3(kStep, 0.0f, 0.0f)));
    EXPECT_FALSE(OnScreen(camera(), flyTo + glm::vec3(0.0f, kStep, 0.0f)));
}

TEST_P(RealSceneFraming, BringsTheFieldMarkersIntoView) {
    EXPECT_TRUE(MarkerInView()) << "the field is wider than this screen shows; the camera moved back by "
                                << sv::CAMERA_START.z - camera().transform().localPosition.z;
    const int k = LoggedIteration(log);
    if (k > 1) {
        // One step less and neither marker would show: the camera went no farther than needed.
        engine::Transform& t = built->refs().camera->transform();
        const glm::vec3 fitted = t.localPosition;
        t.localPosition.z += Retreat(k - 1, sv::CAMERA_BACK_STEP) - Retreat(k - 2, sv::CAMERA_BACK_STEP);
        EXPECT_FALSE(MarkerInView());
        t.localPosition = fitted;
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, RealSceneFraming,
                         ::testing::Values(glm::ivec2(1080, 1920), glm::ivec2(1080, 2340), glm::ivec2(1080, 2400),
                                           glm::ivec2(1536, 2048)),
                         [](const ::testing::TestParamInfo<glm::ivec2>& p) {
                             return std::to_string(p.param.x) + "x" + std::to_string(p.param.y);
                         });

// A window resized during play: the framing is done again from the scene's starting places, so
// it is a function of the size alone, whatever sizes came before.
struct Framed {
    glm::vec3 camera{0.0f};
    glm::vec3 flyTo{0.0f};
    float minX = 0, maxX = 0, minY = 0, maxY = 0, midX = 0, midY = 0;
    bool operator==(const Framed&) const = default;
};

Framed FrameTheGame(std::initializer_list<glm::ivec2> sizes) {
    TestPlatform platform;
    platform.prefs.SetInt("first_start", 0);
    platform.session.screen().SetResolution(sizes.begin()->x, sizes.begin()->y);
    game::GameScene built(platform.scene());
    platform.scene().Tick(kDt);
    for (auto it = sizes.begin() + 1; it != sizes.end(); ++it) {
        platform.session.screen().SetResolution(it->x, it->y);
        platform.scene().Tick(kDt);
    }
    const TargetSpawner& s = *built.refs().spawner;
    return {built.refs().camera->transform().position(),
            platform.scene().FindByName("FlyToPosition")->transform().position(),
            s.minX, s.maxX, s.minY, s.maxY, s.midX, s.midY};
}

TEST(CameraFramingOnResize, IsAFunctionOfTheScreenSizeAlone) {
    const Framed tall = FrameTheGame({{1080, 2400}});
    const Framed phone = FrameTheGame({{1080, 1920}});
    ASSERT_NE(tall.camera, phone.camera) << "a taller screen pulls the camera farther back";
    ASSERT_NE(tall.maxY, phone.maxY);
    EXPECT_EQ(FrameTheGame({{1080, 1920}, {1080, 2400}}), tall);
    EXPECT_EQ(FrameTheGame({{1080, 2400}, {1536, 2048}, {1080, 2400}}), tall);
    EXPECT_EQ(FrameTheGame({{1080, 2400}, {1080, 1920}}), phone);
}

}  // namespace
