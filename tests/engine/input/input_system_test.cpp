// Pointer presses, drags and releases on colliders through the real scene, physics and camera,
// the UI's first refusal of a press, and the back key.
#include "engine/input/input_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "platform/log/log.h"

namespace engine {
namespace {

// Writes each pointer hook it gets, with the frame and the pointer position it read, to a log
// the test owns.
class PointerRecorder : public Component {
public:
    PointerRecorder(std::vector<std::string>& log, std::string label, int pointerId = 0)
        : log_(log), label_(std::move(label)), pointerId_(pointerId) {}
    void OnPointerDown() override { Note("Down"); }
    void OnPointerDrag() override { Note("Drag"); }
    void OnPointerUp() override { Note("Up"); }
    // Starts at (-1, -1), a position no test feeds, so a hook that never ran cannot be mistaken
    // for one that read a real position.
    glm::vec2 lastPosition{-1.0f};

private:
    // Reads the position during the hook rather than after the Tick, so the tests see what a
    // handler would see. An entry looks like "Target Down @2": label, hook and frame count.
    void Note(const char* hook) {
        lastPosition = InputSystem::Of(scene())->pointerPosition(pointerId_);
        log_.push_back(label_ + " " + hook + " @" + std::to_string(time().frameCount));
    }
    std::vector<std::string>& log_;
    std::string label_;
    int pointerId_;
};

class InputSystemTest : public ::testing::Test {
protected:
    // Portrait screen, camera at the origin looking along +z; a sphere of radius 1 straight ahead
    // at depth 10 covers the screen centre.
    static constexpr glm::vec2 kCentre{540.0f, 960.0f};
    static constexpr glm::vec2 kEmpty{40.0f, 60.0f};

    InputSystemTest() {
        // The resolution must agree with kCentre, which is half of it: 1080 / 2 = 540 and 1920 / 2
        // = 960. The body runs after all members are built, so scene and log can be used here.
        Screen::Of(scene).SetResolution(1080, 1920);
        GameObject& cam = scene.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.AddComponent<Camera>();
        target = &MakeTarget("Target", glm::vec3(0, 0, 10));
    }

    // Every target gets a sphere for the ray to hit and a recorder writing to the shared log, so
    // the order of hooks across several objects can be compared. pointerId only picks whose
    // position the recorder reads; it does not filter presses.
    GameObject& MakeTarget(const char* name, glm::vec3 position, int pointerId = 0) {
        GameObject& o = scene.CreateObject(name);
        o.transform().localPosition = position;
        o.AddComponent<SphereCollider>().radius = 1.0f;
        o.AddComponent<PointerRecorder>(log, name, pointerId);
        return o;
    }

    // Where a world point shows on screen.
    glm::vec2 ScreenOf(glm::vec3 world) const { return glm::vec2(Camera::MainIn(scene)->WorldToScreenPoint(world)); }

    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Tick(1.0f / 60);
    }
    std::string Frame(std::uint64_t offset) const { return std::to_string(scene.time().frameCount + offset); }

    // Declared before physics and input, which are built from it: members are constructed in this
    // order and destroyed in reverse, so the scene is there for both throughout.
    Scene scene;
    PhysicsWorld physics{scene};
    InputSystem input{scene};
    std::vector<std::string> log;
    GameObject* target = nullptr;

private:
};

// The look-up is per scene, and a scene without an input system gives null, so code that may run
// in such a scene has to check the result.
TEST_F(InputSystemTest, FoundFromItsScene) {
    EXPECT_EQ(InputSystem::Of(scene), &input);
    Scene other;
    EXPECT_EQ(InputSystem::Of(other), nullptr);
}

// Input is queued and applied inside the next Tick. The first Tick makes the frame count 1, so the
// press lands in frame 2, the three held frames drag in 3 to 5, and the release in frame 6 brings
// Up without a Drag.
TEST_F(InputSystemTest, PressDragsEveryFrameUntilReleased) {
    Tick();
    input.PointerDown(0, kCentre);
    EXPECT_TRUE(log.empty()) << "events wait for the next frame";
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @2"}));
    Tick(3);  // held still: a drag each frame all the same
    input.PointerUp(0, kCentre);
    Tick();
    // Two further frames after the release must add nothing, which shows that the drags have
    // stopped.
    Tick(2);
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @2", "Target Drag @3", "Target Drag @4", "Target Drag @5",
                                             "Target Up @6"}));
}

// Each hook reads the position current at its own event: the press point for Down, the latest move
// for Drag and the release point for Up, even with no separate move before the release.
TEST_F(InputSystemTest, HandlersReadThePointerPosition) {
    auto* recorder = target->GetComponent<PointerRecorder>();
    const glm::vec2 press = kCentre + glm::vec2(5.0f, -3.0f);
    input.PointerDown(0, press);
    Tick();
    EXPECT_EQ(recorder->lastPosition, press);
    // Two moves in one frame do not make two drags. The position simply ends at the second, and
    // the frame's one Drag reads that.
    input.PointerMove(0, glm::vec2(600, 1000));
    input.PointerMove(0, glm::vec2(610, 1010));
    Tick();
    EXPECT_EQ(recorder->lastPosition, glm::vec2(610, 1010)) << "the drag sees the frame's last move";
    EXPECT_EQ(input.mousePosition(), glm::vec2(610, 1010));
    input.PointerUp(0, glm::vec2(620, 1020));
    Tick();
    EXPECT_EQ(recorder->lastPosition, glm::vec2(620, 1020));
}

// A press captures its object. Later hooks go to that object without looking at what lies under
// the pointer, so Drag and Up arrive even over empty space.
TEST_F(InputSystemTest, ReleaseElsewhereStillGoesToThePressedObject) {
    input.PointerDown(0, kCentre);
    Tick();
    input.PointerMove(0, kEmpty);
    Tick();
    input.PointerUp(0, kEmpty);
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @1", "Target Drag @2", "Target Up @3"}));
}

// The object is chosen at the moment of the press only. A press that starts on nothing captures
// nothing, and moving over a collider later does not change that.
TEST_F(InputSystemTest, DraggingOntoAnObjectDoesNotPressIt) {
    input.PointerDown(0, kEmpty);
    Tick();
    input.PointerMove(0, kCentre);
    Tick(2);
    input.PointerUp(0, kCentre);
    Tick();
    EXPECT_TRUE(log.empty());
}

TEST_F(InputSystemTest, MissGetsNothing) {
    input.PointerDown(0, kEmpty);
    Tick(3);
    input.PointerUp(0, kEmpty);
    Tick();
    EXPECT_TRUE(log.empty());
    // The pointer's position is kept up to date even when a press hits no object.
    EXPECT_EQ(input.mousePosition(), kEmpty);
}

// Both events are applied in order within frame 1, so a quick tap is not lost. By the time drags
// are handed out the pointer is up, hence no Drag.
TEST_F(InputSystemTest, PressAndReleaseInOneFrame) {
    input.PointerDown(0, kCentre);
    input.PointerUp(0, kCentre);
    Tick(3);
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @1", "Target Up @1"}));
}

TEST_F(InputSystemTest, ReleaseAndPressAgainInOneFrame) {
    input.PointerDown(0, kCentre);
    Tick();
    input.PointerUp(0, kCentre);
    input.PointerDown(0, kCentre);
    Tick(2);
    // In frame 2 the queue is worked through in order, Up then Down. The new press gets no Drag in
    // its own frame; its first comes in frame 3.
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @1", "Target Up @2", "Target Down @2", "Target Drag @3"}));
}

// A second press without the release in between: the earlier press is let go first.
TEST_F(InputSystemTest, PressWhileDownReleasesTheEarlierPress) {
    // Far enough to the side not to overlap Target: the centres are √(4 + 9) ≈ 3.6 apart while the
    // two radii add up to 2.
    GameObject& other = MakeTarget("Other", glm::vec3(2, 3, 10));
    (void)other;
    input.PointerDown(0, kCentre);
    Tick();
    input.PointerDown(0, ScreenOf(glm::vec3(2, 3, 10)));
    Tick(2);
    // The missing release is made up by the system: Target gets its Up in the same frame as
    // Other's Down and before it, so a pointer never holds two objects at once.
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @1", "Target Up @2", "Other Down @2", "Other Drag @3"}));
}

TEST_F(InputSystemTest, NearestColliderAlongTheRayIsPressed) {
    // Lies on the same ray as Target but nearer, at depth 5 against 10. Target is created first,
    // so creation order cannot be what decides.
    MakeTarget("Front", glm::vec3(0, 0, 5));
    input.PointerDown(0, kCentre);
    input.PointerUp(0, kCentre);
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"Front Down @1", "Front Up @1"}));
}

// Pressed objects beyond the far plane are out of reach.
TEST_F(InputSystemTest, FarPlaneLimitsTheRay) {
    // The sphere's nearest point is at depth 10 − 1 = 9, beyond a far plane at 8, so a ray that
    // ends there reaches nothing.
    Camera::MainIn(scene)->farClipPlane = 8.0f;
    input.PointerDown(0, kCentre);
    Tick();
    EXPECT_TRUE(log.empty());
}

// A pointer layer that takes presses above y = 900 (a button over the middle of the screen) and
// writes down what reaches it.
class UpperHalfLayer final : public PointerLayer {
public:
    // Returning true claims the press, and the layer then also gets that pointer's moves and
    // release. Returning false passes the press on to the colliders. The call is noted before the
    // decision, so declined presses show in seen too.
    bool PointerDown(int id, glm::vec2 p) override {
        seen.push_back("down " + std::to_string(id) + " " + std::to_string(static_cast<int>(p.y)));
        return p.y > 900.0f;
    }
    void PointerMove(int id, glm::vec2 p) override {
        seen.push_back("move " + std::to_string(id) + " " + std::to_string(static_cast<int>(p.y)));
    }
    void PointerUp(int id, glm::vec2 p) override {
        seen.push_back("up " + std::to_string(id) + " " + std::to_string(static_cast<int>(p.y)));
    }
    std::vector<std::string> seen;
};

// The layer is asked first about each press, and its answer settles who gets the rest of that
// press. Claimed: three entries for the layer and none in log. Declined: one "down" for the layer,
// then Down and Up for the collider.
TEST_F(InputSystemTest, ThePointerLayerTakesThePressesItClaimsWithTheirMovesAndRelease) {
    UpperHalfLayer layer;
    input.pointerLayer = &layer;
    input.PointerDown(0, kCentre);
    Tick(2);
    input.PointerMove(0, kCentre + glm::vec2(0, 40));
    input.PointerUp(0, kCentre + glm::vec2(0, 40));
    Tick();
    EXPECT_TRUE(log.empty()) << "a press the layer takes never reaches the collider, nor its drags";
    EXPECT_EQ(layer.seen, (std::vector<std::string>{"down 0 960", "move 0 1000", "up 0 1000"}));
    // The pointer position is tracked for claimed presses as well, so mousePosition does not
    // depend on who took the press.
    EXPECT_EQ(input.mousePosition(), kCentre + glm::vec2(0, 40));

    // Lower on the sphere the UI declines, and the press reaches the collider; its release is
    // the world's too.
    const glm::vec2 low = ScreenOf(glm::vec3(0, -0.5f, 10));
    // Checks the set-up: at 900 or below the layer declines, so this point has to project lower
    // than that for the second half to test anything.
    ASSERT_LT(low.y, 900.0f);
    input.PointerDown(0, low);
    Tick();
    input.PointerUp(0, low);
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @4", "Target Up @5"}));
    // Three entries from the claimed press plus the declined "down". The release that followed did
    // not reach the layer.
    EXPECT_EQ(layer.seen.size(), 4u);
    EXPECT_EQ(layer.seen.back(), "down 0 " + std::to_string(static_cast<int>(low.y)));
    // The layer is local to this test while input belongs to the fixture and lives longer, so the
    // pointer is cleared before the layer goes away.
    input.pointerLayer = nullptr;
}

TEST_F(InputSystemTest, InactiveObjectGetsNothing) {
    target->SetActive(false);
    input.PointerDown(0, kCentre);
    Tick(2);
    input.PointerUp(0, kCentre);
    Tick();
    EXPECT_TRUE(log.empty());
}

// The enabled state is checked per component, not per object: the muted recorder is skipped while
// its neighbour on the same object still gets Down and Up.
TEST_F(InputSystemTest, DisabledComponentIsPassedOver) {
    std::vector<std::string> quiet;
    auto& muted = target->AddComponent<PointerRecorder>(quiet, "Muted");
    muted.SetEnabled(false);
    input.PointerDown(0, kCentre);
    input.PointerUp(0, kCentre);
    Tick();
    EXPECT_TRUE(quiet.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @1", "Target Up @1"}));
}

// An object switched off while held gets no drags and no release; the capture still ends.
TEST_F(InputSystemTest, ObjectSwitchedOffWhileHeld) {
    // Down comes in frame 1 and Drag in frame 2. Frame 3 runs with the object off and frame 4
    // takes the release. Once the object is back on, frames 5 and 6 stay silent, because the
    // capture ended without an Up.
    input.PointerDown(0, kCentre);
    Tick(2);
    target->SetActive(false);
    Tick();
    input.PointerUp(0, kCentre);
    Tick();
    target->SetActive(true);
    Tick(2);
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @1", "Target Drag @2"}));
    EXPECT_FALSE(input.GetPointer(0));
}

// Captures are kept per pointer id, so releasing pointer 0 leaves Left held by pointer 1. In frame
// 3 Target gets its Up and Left still gets a Drag.
TEST_F(InputSystemTest, EachPointerHasItsOwnPress) {
    MakeTarget("Left", glm::vec3(-2, 0, 10), 1);
    input.PointerDown(0, kCentre);
    Tick();
    input.PointerDown(1, ScreenOf(glm::vec3(-2, 0, 10)));
    Tick();
    input.PointerUp(0, kEmpty);
    Tick();
    input.PointerUp(1, kEmpty);
    Tick();
    // Within a frame the events come first, then the drags of pointers pressed earlier.
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @1", "Left Down @2", "Target Drag @2", "Target Up @3",
                                             "Left Drag @3", "Left Up @4"}));
    EXPECT_EQ(input.pointerPosition(1), kEmpty);
}

// With the mouse elsewhere, a touch-held object follows its own touch, through its release.
TEST_F(InputSystemTest, CapturePositionFollowsThePressingPointer) {
    // Asks for the position by object instead of by pointer id, so a handler need not know which
    // finger pressed it. The capture is still in place during OnPointerUp: the third reading is
    // again pointer 3 at its release point.
    struct Follower : Component {
        std::vector<glm::vec2> seen;
        std::vector<int> ids;
        void Read() {
            const InputSystem* in = InputSystem::Of(scene());
            seen.push_back(in->capturePosition(&gameObject()));
            ids.push_back(in->capturingPointer(&gameObject()));
        }
        void OnPointerDown() override { Read(); }
        void OnPointerDrag() override { Read(); }
        void OnPointerUp() override { Read(); }
    };
    auto& follower = target->AddComponent<Follower>();
    input.PointerMove(0, kEmpty);
    input.PointerDown(3, kCentre);
    Tick();
    input.PointerMove(3, kCentre + glm::vec2(7, 8));
    // The mouse moves in the same frame as the touch, and after it. A handler reading the mouse
    // would get (1, 2) here rather than the touch's offset of (7, 8) from the centre.
    input.PointerMove(0, glm::vec2(1, 2));
    Tick();
    input.PointerUp(3, kCentre + glm::vec2(9, 9));
    Tick();
    EXPECT_EQ(follower.seen, (std::vector<glm::vec2>{kCentre, kCentre + glm::vec2(7, 8), kCentre + glm::vec2(9, 9)}));
    EXPECT_EQ(follower.ids, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(input.capturingPointer(target), -1) << "the capture ends with the release";
    // With no capture the call falls back to pointer 0, so a caller that must know whether the
    // object is held should check capturingPointer for -1.
    EXPECT_EQ(input.capturePosition(target), glm::vec2(1, 2)) << "then it reads the mouse";
}

// GetPointer holds for as long as the pointer is down, while GetPointerDown and GetPointerUp are
// true only in the frame that applied the event. A pointer id never seen reads as up and at (0,
// 0), not as an error.
TEST_F(InputSystemTest, PointerStateByFrame) {
    input.PointerDown(0, kEmpty);
    Tick();
    EXPECT_TRUE(input.GetPointer(0));
    EXPECT_TRUE(input.GetPointerDown(0));
    Tick();
    EXPECT_TRUE(input.GetPointer(0));
    EXPECT_FALSE(input.GetPointerDown(0));
    input.PointerUp(0, kEmpty);
    Tick();
    EXPECT_FALSE(input.GetPointer(0));
    EXPECT_TRUE(input.GetPointerUp(0));
    Tick();
    EXPECT_FALSE(input.GetPointerUp(0));
    EXPECT_FALSE(input.GetPointer(7));
    EXPECT_EQ(input.pointerPosition(7), glm::vec2(0.0f));
}

// Reads the back key in every phase a component has, frame by frame.
class KeyProbe : public Component {
public:
    // One list per phase and one entry per call, so an entry's index in update and late is the
    // frame since Start.
    void FixedUpdate() override { fixed.push_back(Read()); }
    void Update() override { update.push_back(Read()); }
    void LateUpdate() override { late.push_back(Read()); }
    std::vector<int> fixed, update, late;

private:
    int Read() const { return InputSystem::Of(scene())->GetKeyDown(Key::Back) ? 1 : 0; }
};

// The key goes down in the second frame, so Update and LateUpdate read 0, 1, 0, 0. The key is
// still held after that: GetKey stays true until KeyUp, and only the GetKeyDown edge is gone.
TEST_F(InputSystemTest, KeyDownLastsExactlyOneFrame) {
    auto& probe = scene.CreateObject("Probe").AddComponent<KeyProbe>();
    Tick();  // Start
    input.KeyDown(Key::Back);
    Tick(3);
    EXPECT_EQ(probe.update, (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(probe.late, (std::vector<int>{0, 1, 0, 0}));
    // The physics steps run before the frame's input, so they never see it; one at 60 Hz
    // frames of 1/60 s: at most one step per frame, none in some.
    for (int v : probe.fixed) EXPECT_EQ(v, 0);
    EXPECT_TRUE(input.GetKey(Key::Back));
    input.KeyUp(Key::Back);
    Tick();
    EXPECT_FALSE(input.GetKey(Key::Back));
    EXPECT_TRUE(input.GetKeyUp(Key::Back));
}

// A handler may feed events while the queue is being applied. They are kept for the next frame, so
// the release fed during frame 1 arrives as Up in frame 2 and a handler cannot make the current
// frame go on without end.
TEST_F(InputSystemTest, EventsFedByAHandlerWaitForTheNextFrame) {
    struct Releaser : Component {
        void OnPointerDown() override { InputSystem::Of(scene())->PointerUp(0, glm::vec2(1, 1)); }
    };
    target->AddComponent<Releaser>();
    input.PointerDown(0, kCentre);
    Tick(2);
    EXPECT_EQ(log, (std::vector<std::string>{"Target Down @1", "Target Up @2"}));
}

class Recorder : public InputObserver {
public:
    // The target is null for events that concern no object and is written as "-", so each line
    // always has three parts.
    void OnInput(std::string_view op, const InputEvent& event, const GameObject* target) override {
        lines.push_back(std::string(op) + " " + std::to_string(event.pointerId) + " " +
                        (target ? target->name() : std::string("-")));
    }
    std::vector<std::string> lines;
};

// The observer is told when an event is applied, not when it is fed. A claimed press shows as
// "PointerDownUI", a move names no object even while Target is held, and the release names the
// object that was pressed.
TEST_F(InputSystemTest, ObserverSeesEachAppliedEvent) {
    Recorder recorder;
    input.observer = &recorder;
    struct LeftEdge final : PointerLayer {
        // Claims only x below 10: the press at (5, 5) is taken, while kEmpty at x = 40 is declined
        // and goes on to find no collider.
        bool PointerDown(int, glm::vec2 p) override { return p.x < 10.0f; }
        void PointerMove(int, glm::vec2) override {}
        void PointerUp(int, glm::vec2) override {}
    } layer;
    input.pointerLayer = &layer;
    input.PointerDown(0, kCentre);
    input.PointerMove(0, kEmpty);
    input.PointerUp(0, kEmpty);
    input.PointerDown(2, kEmpty);
    input.PointerDown(3, glm::vec2(5, 5));
    input.KeyDown(Key::Back);
    EXPECT_TRUE(recorder.lines.empty());
    Tick();
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"PointerDown 0 Target", "PointerMove 0 -", "PointerUp 0 Target",
                                                        "PointerDown 2 -", "PointerDownUI 3 -", "KeyDown 0 -"}));
}

// Without an active main camera there is no ray to cast. Both presses must then come to nothing
// without a crash, and the message is logged once rather than once per press.
TEST_F(InputSystemTest, NoCameraLogsOnceAndPressesNothing) {
    Camera::MainIn(scene)->gameObject().SetActive(false);
    // Opened before the Ticks because the message is written while the queued presses are applied.
    platform::ScopedLogCapture capture;
    input.PointerDown(0, kCentre);
    input.PointerUp(0, kCentre);
    input.PointerDown(0, kCentre);
    Tick(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(capture.Count("Input: no main camera; presses reach no collider"), 1);
}

// Many short touches with fresh ids, as a phone hands them out, reuse the pointer slots.
TEST_F(InputSystemTest, FreshTouchIdsDoNotPileUp) {
    // Each of the 300 ids takes two frames, one for Down and one for Up, so the last, 399, goes
    // down in frame 2 × 299 + 1 = 599. Each release follows in the very next frame, leaving no
    // room for drags: 600 entries in all.
    for (int id = 100; id < 400; ++id) {
        input.PointerDown(id, kCentre);
        Tick();
        input.PointerUp(id, kCentre);
        Tick();
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "Target Down @599"), 1);
    EXPECT_EQ(log.size(), 600u);
    // The most recent touch can still be asked for its position after its release.
    EXPECT_EQ(input.pointerPosition(399), kCentre);
}

}  // namespace
}  // namespace engine
