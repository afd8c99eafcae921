// The main camera's mapping between world space and screen pixels, its rays and matrices, and
// how Camera::main() is chosen.
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "engine/render/screen.h"
#include "platform/log/log.h"

namespace engine {
namespace {

// Half the visible height at depth d is d * kTan30, so at depth 10 the view reaches 5.77 units
// above and below the axis. The expected positions below are built from this constant, not from
// the camera's own figures, so they check it independently.
constexpr float kTan30 = 0.57735026918962576f;  // tan of half the default 60° field of view

// The screen is the session's: each test has its own.
class CameraTest : public ::testing::Test {
protected:
    // The pixel values in the tests, such as the centre at (540, 960), hold only for this size.
    // The active scene has to be set as well, since Camera::main() starts its search from it and
    // gives null without one.
    void SetUp() override {
        screen().SetResolution(1080, 1920);
        Application::SetActiveScene(&scene);
    }
    // The active scene outlives the fixture as a global setting, so it is cleared here, before the
    // scene member is destroyed, and no later test starts with a pointer to a dead scene.
    void TearDown() override { Application::SetActiveScene(nullptr); }

    Screen& screen() { return session.screen(); }

    // Each call adds one more camera to the same scene and leaves the earlier ones in place, so
    // the order of calls decides which tagged camera comes first. glm::quat takes w first, which
    // makes the default rotation the identity.
    Camera& MakeCamera(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0), const char* tag = "MainCamera") {
        GameObject& o = scene.CreateObject("Camera");
        o.SetTag(tag);
        o.transform().localPosition = position;
        o.transform().localRotation = rotation;
        return o.AddComponent<Camera>();
    }

    // Declared before the scene, which is built on it: members are destroyed in reverse order, so
    // the scene goes first and its session is still there when it does.
    Session session;
    Scene scene{session};
};

// Compares each component by itself and does not stop at a failure, so one run shows every wrong
// axis. The label tells which row or pose of a loop failed.
void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Camera at the origin looking along +z on the 1080 × 1920 portrait screen: the screen's edges
// at depth d are at x = ±d·tan30·aspect and y = ±d·tan30.
TEST_F(CameraTest, WorldToScreenPointTable) {
    Camera& camera = MakeCamera(glm::vec3(0.0f));
    // The aspect is 0.5625 here, so the half width at depth 10 is 5.77 * 0.5625 = 3.25 units.
    const float aspect = 1080.0f / 1920.0f;
    struct Case {
        const char* what;
        glm::vec3 world;
        glm::vec3 screen;
    };
    // For the quarter row, the half height at depth 5 is 5 * tan30, so an offset of 2.5 * tan30 is
    // half of it: y = 960 + 480 = 1440, and likewise x = 540 + 270 = 810. For the row behind the
    // camera, the division by a depth of -5 flips the sign, so a point above the axis lands on the
    // bottom edge, y = 0.
    const std::vector<Case> cases = {
        {"centre", {0, 0, 10}, {540, 960, 10}},
        {"centre far away", {0, 0, 500}, {540, 960, 500}},
        {"top edge", {0, 10 * kTan30, 10}, {540, 1920, 10}},
        {"bottom edge", {0, -10 * kTan30, 10}, {540, 0, 10}},
        {"right edge", {10 * kTan30 * aspect, 0, 10}, {1080, 960, 10}},
        {"left edge", {-10 * kTan30 * aspect, 0, 10}, {0, 960, 10}},
        {"quarter up and right", {2.5f * kTan30 * aspect, 2.5f * kTan30, 5}, {810, 1440, 5}},
        {"behind, mirrored", {0, 5 * kTan30, -5}, {540, 0, -5}},
    };
    for (const Case& c : cases) ExpectNear(camera.WorldToScreenPoint(c.world), c.screen, 1e-2f, c.what);
}

TEST_F(CameraTest, DirectionsOnScreen) {
    Camera& camera = MakeCamera(glm::vec3(3, -2, 1));
    // The eye is at z = 1, so this point is straight ahead at depth 10 and serves as the reference
    // for the comparisons below.
    const glm::vec3 centre = camera.WorldToScreenPoint(glm::vec3(3, -2, 11));
    EXPECT_GT(camera.WorldToScreenPoint(glm::vec3(4, -2, 11)).x, centre.x) << "right has larger x";
    EXPECT_GT(camera.WorldToScreenPoint(glm::vec3(3, -1, 11)).y, centre.y) << "up has larger y";
    EXPECT_LT(camera.WorldToScreenPoint(glm::vec3(3, -2, -4)).z, 0.0f) << "behind has negative depth";
    // Farther away, the same offset shrinks towards the centre.
    EXPECT_LT(camera.WorldToScreenPoint(glm::vec3(4, -2, 31)).x, camera.WorldToScreenPoint(glm::vec3(4, -2, 11)).x);
}

// The camera's scale never changes what it sees.
TEST_F(CameraTest, IgnoresScaleOfItsObject) {
    Camera& camera = MakeCamera(glm::vec3(0.0f));
    const glm::vec3 before = camera.WorldToScreenPoint(glm::vec3(1, 2, 10));
    // The factors are unequal and one is negative, so a view that took the scale in would show it
    // clearly: dividing by -2 would turn the depth of 10 into -5.
    camera.transform().localScale = glm::vec3(3.0f, 0.5f, -2.0f);
    ExpectNear(camera.WorldToScreenPoint(glm::vec3(1, 2, 10)), before, 1e-3f, "scaled camera");
}

TEST_F(CameraTest, DepthIsDistanceAlongForwardOfATurnedCamera) {
    // A skew axis mixes all three coordinates, so a swapped axis or a wrong sign cannot cancel
    // out. It is normalised because glm::angleAxis expects a unit axis.
    const glm::quat turn = glm::angleAxis(glm::radians(35.0f), glm::normalize(glm::vec3(0.3f, 1.0f, -0.2f)));
    const glm::vec3 eye(1.0f, 2.0f, 3.0f);
    Camera& camera = MakeCamera(eye, turn);
    const glm::vec3 forward = camera.transform().forward();
    const glm::vec3 up = camera.transform().up();
    const glm::vec3 right = camera.transform().right();
    // Straight ahead: screen centre at the distance.
    ExpectNear(camera.WorldToScreenPoint(eye + 7.0f * forward), glm::vec3(540, 960, 7), 1e-2f, "ahead");
    // Sideways offsets leave the depth alone.
    for (const glm::vec3 p : {eye + 4.0f * forward + 1.5f * up, eye + 4.0f * forward - 2.0f * right,
                              eye - 3.0f * forward + 0.5f * right + 0.5f * up}) {
        // Right and up are perpendicular to forward, so the dot product keeps only the forward
        // part: 4 for the first two points and -3 for the one behind the eye.
        EXPECT_NEAR(camera.WorldToScreenPoint(p).z, glm::dot(p - eye, forward), 1e-4f);
    }
    EXPECT_GT(camera.WorldToScreenPoint(eye + 4.0f * forward + up).y, 960.0f);
    EXPECT_GT(camera.WorldToScreenPoint(eye + 4.0f * forward + right).x, 540.0f);
}

// A camera on a turned parent looks where its world rotation says.
TEST_F(CameraTest, FollowsItsParent) {
    GameObject& rig = scene.CreateObject("Rig");
    rig.transform().localPosition = glm::vec3(0, 0, 5);
    rig.transform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));  // forward = +x
    // The camera keeps an identity local pose, so its place and direction come from the rig alone.
    // The point (6, 0, 5) is then six units along +x from the eye, which gives the screen centre
    // at depth 6.
    GameObject& o = scene.CreateObject("Camera", &rig.transform());
    o.SetTag("MainCamera");
    Camera& camera = o.AddComponent<Camera>();
    ExpectNear(camera.WorldToScreenPoint(glm::vec3(6, 0, 5)), glm::vec3(540, 960, 6), 1e-2f, "parent forward");
}

TEST_F(CameraTest, RoundTripsBothWays) {
    const std::vector<std::pair<glm::vec3, glm::quat>> poses = {
        {glm::vec3(0.0f), glm::quat(1, 0, 0, 0)},
        {glm::vec3(2, 7, -15), glm::angleAxis(glm::radians(-20.0f), glm::vec3(1, 0, 0))},
        {glm::vec3(-4, 1, 3), glm::angleAxis(glm::radians(130.0f), glm::normalize(glm::vec3(1, 2, 3)))},
    };
    // Points in front of and behind the eye are both covered. None may lie at depth zero, because
    // every pixel at that depth maps back to the eye and the sideways offset is lost.
    const std::vector<glm::vec3> points = {{0, 0, 10}, {3, -2, 8}, {-5, 4, 30}, {1, 1, -6}, {12, -9, 2}, {0.1f, 0.2f, 0.9f}};
    for (const auto& [position, rotation] : poses) {
        Camera& camera = MakeCamera(position, rotation);
        for (const glm::vec3& p : points) {
            const glm::vec3 s = camera.WorldToScreenPoint(p);
            ExpectNear(camera.ScreenToWorldPoint(s), p, 1e-4f, "world -> screen -> world");
        }
        // Pixels outside the screen and a negative depth belong to the set on purpose: the mapping
        // must neither clamp to the screen's edges nor reject what is behind the camera.
        for (const glm::vec3 s : {glm::vec3(540, 960, 10), glm::vec3(0, 0, 3), glm::vec3(1080, 1920, 50),
                                  glm::vec3(-200, 2500, 7), glm::vec3(100, 300, -4)}) {
            // The tolerance is wider than in the other direction because these are pixels: near
            // 2500 neighbouring floats are already about 0.00024 apart.
            ExpectNear(camera.WorldToScreenPoint(camera.ScreenToWorldPoint(s)), s, 2e-3f, "screen -> world -> screen");
        }
        // The sideways offset grows in proportion to the depth, so at depth 0 it vanishes for any
        // pixel and only the eye's position remains.
        ExpectNear(camera.ScreenToWorldPoint(glm::vec3(123, 456, 0)), position, 1e-5f, "depth 0 is the eye");
    }
}

// The field of view is vertical: the top edge stays put while the width follows the aspect.
TEST_F(CameraTest, AspectRatios) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1080, 1920}, Case{1920, 1080}, Case{1000, 1000}, Case{720, 1600}}) {
        screen().SetResolution(c.width, c.height);
        Camera& camera = MakeCamera(glm::vec3(0.0f));
        // At depth 10 the half height is 5.77 for all four sizes, while the half width follows the
        // aspect: 10.26 at 1920 x 1080 but 2.60 at 720 x 1600.
        const float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        ExpectNear(camera.WorldToScreenPoint(glm::vec3(0, 0, 10)), glm::vec3(w / 2, h / 2, 10), 1e-2f, what);
        ExpectNear(camera.WorldToScreenPoint(glm::vec3(0, 10 * kTan30, 10)), glm::vec3(w / 2, h, 10), 1e-2f, what);
        ExpectNear(camera.WorldToScreenPoint(glm::vec3(10 * kTan30 * aspect, 0, 10)), glm::vec3(w, h / 2, 10), 1e-2f,
                   what);
        // The same rule checked backwards and on both axes at once: at depth 2 the top right
        // corner is 2 * 0.577 = 1.155 up, and that times the aspect to the right.
        const glm::vec3 corner = camera.ScreenToWorldPoint(glm::vec3(w, h, 2));
        ExpectNear(corner, glm::vec3(2 * kTan30 * aspect, 2 * kTan30, 2), 1e-4f, what + " corner");
    }
}

TEST_F(CameraTest, FieldOfViewWidensTheView) {
    Camera& camera = MakeCamera(glm::vec3(0.0f));
    camera.fieldOfView = 90.0f;  // tan 45° = 1: the top edge at depth d is at y = d
    // At the default 60° this point would be far above the screen, at y = 960 + 960 / 0.577 =
    // 2623, so the result shows that the new angle is in use.
    ExpectNear(camera.WorldToScreenPoint(glm::vec3(0, 4, 4)), glm::vec3(540, 1920, 4), 1e-2f, "fov 90");
}

TEST_F(CameraTest, ScreenPointToRay) {
    const glm::quat turn = glm::angleAxis(glm::radians(-30.0f), glm::vec3(0, 1, 0));
    Camera& camera = MakeCamera(glm::vec3(1, 2, 3), turn);
    camera.nearClipPlane = 0.5f;
    const Ray centre = camera.ScreenPointToRay(glm::vec2(540, 960));
    ExpectNear(centre.direction, camera.transform().forward(), 1e-5f, "centre ray looks forward");
    // The ray starts on the near plane and not at the eye, here half a unit ahead of it.
    ExpectNear(centre.origin, glm::vec3(1, 2, 3) + 0.5f * camera.transform().forward(), 1e-5f, "on the near plane");
    for (const glm::vec2 px : {glm::vec2(0, 0), glm::vec2(1080, 1920), glm::vec2(200, 1500)}) {
        const Ray ray = camera.ScreenPointToRay(px);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        // It is the depth that equals the near distance, not the length from the eye. For the
        // corner pixel (0, 0) the origin is 0.5 * sqrt(1 + 0.333 + 0.105) = 0.60 from the eye, yet
        // its depth is 0.5.
        EXPECT_NEAR(camera.WorldToScreenPoint(ray.origin).z, 0.5f, 1e-4f) << "origin on the near plane";
        // The ray goes through the point seen at that pixel at any depth.
        const glm::vec3 far = camera.ScreenToWorldPoint(glm::vec3(px, 40.0f));
        // The eye, the ray's origin and the far point lie on one line, so measuring from the
        // origin gives the same direction as measuring from the eye.
        const glm::vec3 toFar = far - ray.origin;
        ExpectNear(glm::normalize(toFar), ray.direction, 1e-4f, "through the pixel");
        const glm::vec3 s = camera.WorldToScreenPoint(ray.origin + 9.0f * ray.direction);
        EXPECT_NEAR(s.x, px.x, 1e-2f);
        EXPECT_NEAR(s.y, px.y, 1e-2f);
    }
}

// The renderer's matrices put points on the same pixels, near plane at depth -1, far at +1.
TEST_F(CameraTest, MatricesAgreeWithWorldToScreenPoint) {
    screen().SetResolution(1920, 1080);
    const glm::quat turn = glm::angleAxis(glm::radians(50.0f), glm::normalize(glm::vec3(-1, 3, 0.5f)));
    Camera& camera = MakeCamera(glm::vec3(-2, 5, 1), turn);
    camera.nearClipPlane = 0.5f;
    camera.farClipPlane = 200.0f;
    // Read from right to left: the view matrix takes world space to camera space first, then the
    // projection takes that to clip space.
    const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
    for (const glm::vec3 s : {glm::vec3(960, 540, 10), glm::vec3(100, 900, 3), glm::vec3(1800, 50, 150)}) {
        const glm::vec3 world = camera.ScreenToWorldPoint(s);
        const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        // Undoes the -1 to 1 range: pixel 960 of 1920 comes from 0, and pixel 100 from about
        // -0.896. The y axis needs no flip, since both systems grow upwards.
        EXPECT_NEAR((ndc.x + 1) * 0.5f * 1920, s.x, 1e-1f);
        EXPECT_NEAR((ndc.y + 1) * 0.5f * 1080, s.y, 1e-1f);
        EXPECT_GT(ndc.z, -1.0f);
        EXPECT_LT(ndc.z, 1.0f);
        EXPECT_NEAR(clip.w, s.z, 1e-3f) << "clip w is the depth";
    }
    // Depth after the division by w, for a point at distance d seen at one fixed pixel. The pixel
    // is off centre, so the check is not limited to the camera's axis.
    const auto depthOf = [&](float d) {
        const glm::vec4 clip = viewProjection * glm::vec4(camera.ScreenToWorldPoint(glm::vec3(300, 700, d)), 1.0f);
        return clip.z / clip.w;
    };
    EXPECT_NEAR(depthOf(0.5f), -1.0f, 1e-4f);
    EXPECT_NEAR(depthOf(200.0f), 1.0f, 1e-3f);
    // The scale between the planes is far from even: with near 0.5 and far 200, distance 5 already
    // gives about 0.80 and distance 50 about 0.98. Only the order is checked.
    EXPECT_LT(depthOf(5.0f), depthOf(50.0f)) << "nearer is smaller depth";
}

TEST_F(CameraTest, AZeroSizedScreenIsRefusedAndGivesNoNaN) {
    Camera& camera = MakeCamera(glm::vec3(0.0f));
    // The capture has to exist before the refused call, or the message would not be counted.
    platform::ScopedLogCapture log;
    screen().SetResolution(0, 0);
    EXPECT_EQ(log.Count("Screen: ignored a resolution of 0 x 0; keeping 1080 x 1920"), 1);
    const glm::vec3 s = camera.WorldToScreenPoint(glm::vec3(1, 1, 5));
    // This point is in the camera's own plane, at depth 0, where a plain division by depth would
    // give an infinite pixel position.
    const glm::vec3 inPlane = camera.WorldToScreenPoint(glm::vec3(1, 1, 0));
    for (float v : {s.x, s.y, s.z, inPlane.x, inPlane.y})
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(CameraTest, SetResolutionKeepsAPositiveSizeAndCountsChanges) {
    // SetUp has already set a size, so the starting count is read here and only the difference
    // from it is checked.
    const std::uint64_t version = screen().version();
    screen().SetResolution(800, 600);
    EXPECT_EQ(screen().width(), 800);
    EXPECT_EQ(screen().height(), 600);
    EXPECT_EQ(screen().version(), version + 1);
    // Three calls that must leave size and count alone: the size already in force, a zero width
    // and a negative height.
    screen().SetResolution(800, 600);
    screen().SetResolution(0, 600);
    screen().SetResolution(800, -1);
    EXPECT_EQ(screen().width(), 800);
    EXPECT_EQ(screen().height(), 600);
    EXPECT_EQ(screen().version(), version + 1) << "neither the same size nor a refused one is a change";
}

// Each session has its screen: two runs side by side do not see each other's size.
TEST_F(CameraTest, EachSessionHasItsOwnScreen) {
    Camera& camera = MakeCamera(glm::vec3(0.0f));
    Scene lone;  // a session of its own
    GameObject& o = lone.CreateObject("Camera");
    Camera& other = o.AddComponent<Camera>();
    // Reaches the screen through the scene's session. Its centre becomes (100, 50), while the
    // fixture's camera must still see (540, 960).
    Screen::Of(lone).SetResolution(200, 100);
    ExpectNear(camera.WorldToScreenPoint(glm::vec3(0, 0, 10)), glm::vec3(540, 960, 10), 1e-3f, "this session");
    ExpectNear(other.WorldToScreenPoint(glm::vec3(0, 0, 10)), glm::vec3(100, 50, 10), 1e-3f, "the other");
}

// Camera::main(): the first enabled camera on an active object tagged MainCamera.
TEST_F(CameraTest, MainIsTheFirstEligibleTaggedCamera) {
    // Made before the tagged ones, so it would win on order alone. The session lists it like any
    // other camera, but without the tag it cannot be main.
    Camera& untagged = MakeCamera(glm::vec3(0.0f), glm::quat(1, 0, 0, 0), "Untagged");
    EXPECT_EQ(session.cameras().size(), 1u);
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& first = MakeCamera(glm::vec3(1.0f));
    Camera& second = MakeCamera(glm::vec3(2.0f));
    EXPECT_EQ(Camera::main(), &first);
    EXPECT_EQ(Camera::MainIn(scene), &first);

    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &second) << "a disabled camera is passed over";
    first.SetEnabled(true);
    EXPECT_EQ(Camera::main(), &first) << "the cache is refreshed when an earlier one comes back";

    first.gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), &second) << "an inactive object is passed over";
    first.gameObject().SetActive(true);
    EXPECT_EQ(Camera::main(), &first);

    first.gameObject().SetTag("Untagged");
    EXPECT_EQ(Camera::main(), &second) << "a re-tagged cached camera is given up";

    untagged.gameObject().SetTag("MainCamera");
    // By now the first camera has lost its tag and the second is switched off, so the newly tagged
    // one is the only candidate left, and the cached second has to be given up.
    second.gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), &untagged);
}

TEST_F(CameraTest, MainIsRefreshedWhenItsObjectIsDestroyed) {
    Camera& first = MakeCamera(glm::vec3(1.0f));
    Camera& second = MakeCamera(glm::vec3(2.0f));
    // Besides checking the start, this call makes the first camera the cached answer, so the
    // destruction below hits the very camera that main() remembers.
    ASSERT_EQ(Camera::main(), &first);
    scene.Destroy(first.gameObject());
    // The result is checked only after a full tick, so the test promises nothing about main()
    // between Destroy and the end of that frame.
    scene.Tick(1.0f / 60);
    EXPECT_EQ(Camera::main(), &second);
}

TEST_F(CameraTest, MainPrefersTheActiveSceneAmongTheSessionsScenes) {
    Scene other(session);
    GameObject& o = other.CreateObject("Camera");
    o.SetTag("MainCamera");
    Camera& there = o.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &there) << "the active scene has none: another scene of the session";
    Camera& here = MakeCamera(glm::vec3(0.0f));
    EXPECT_EQ(Camera::main(), &here);
    // MainIn goes by the scene it is given, so it finds this camera although another scene is
    // active and has a main camera of its own.
    EXPECT_EQ(Camera::MainIn(other), &there);
    Application::SetActiveScene(&other);
    EXPECT_EQ(Camera::main(), &there);
    // Also needed for clean-up: the other scene is a local and ends with this test, before
    // TearDown runs, so it must not stay active.
    Application::SetActiveScene(nullptr);
    EXPECT_EQ(Camera::main(), nullptr) << "no active scene, no session to look in";
}

TEST_F(CameraTest, ACameraOfAnotherSessionIsNeverMain) {
    // The camera here is tagged and enabled, and only its session differs, so that alone must keep
    // it from being main and out of the fixture's list.
    Scene lone;
    GameObject& o = lone.CreateObject("Camera");
    o.SetTag("MainCamera");
    o.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(session.cameras().size(), 0u);
}

TEST_F(CameraTest, MainIsNullOnceTheSceneIsGone) {
    {
        // The inner scene ends with this block while the fixture's scene stays active, so main()
        // still has a session to search afterwards and must find it empty.
        Scene other(session);
        GameObject& o = other.CreateObject("Camera");
        o.SetTag("MainCamera");
        Camera& camera = o.AddComponent<Camera>();
        // Fills the cache with a camera that is about to die; the null check after the block then
        // shows that the old pointer is not handed out again.
        ASSERT_EQ(Camera::main(), &camera);
    }
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(session.cameras().size(), 0u);
}

}  // namespace
}  // namespace engine
