/*
 * Drives the whole game scene from a test, frame by frame, with simulated pointer input and a
 * clock that moves only with the frames. Pull and Click send pointer events to the scene's input
 * system and then run frames so that the game reacts to them. Frames is the one place where time
 * passes, and it also counts the allocations of each tick.
 */
#include "tests/support/game_harness.h"

#include <algorithm>
#include <cmath>

#include "app/headless/aim.h"
#include "bench/alloc_counter.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/screen.h"
#include "engine/ui/widgets.h"
#include "game/round/projectile.h"
#include "game/scene/scene_values.h"

namespace test_support {

int EventRecorder::Count(int id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }

GameHarness::GameHarness(TestPlatform& platform, bool firstStart) : platform_(platform) {
    platform.session.screen().SetResolution(1080, 1920);
    // Stored only when absent, so a value the test set beforehand is kept. The scene is built last
    // and starts with these prefs and this resolution in place.
    if (!firstStart && !platform.prefs.HasKey("first_start")) platform.prefs.SetInt("first_start", 0);
    // Consent answered, so that its window does not cover the main panel; a test of the window
    // stores 0 first.
    if (!platform.prefs.HasKey("consent")) platform.prefs.SetInt("consent", 1);
    game_ = std::make_unique<game::GameScene>(platform.scene(), game::GameSceneOptions{.renderDevice = &device_});
}

GameHarness::~GameHarness() = default;

void GameHarness::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        // The clock counts 1e7 ticks to the second and moves before the tick, so the frame already
        // sees its new time.
        platform_.clock.Set(platform_.clock.NowTicks() + static_cast<std::int64_t>(kDt * 1e7));
        const std::size_t before = AllocationCount();
        platform_.scene().Tick(kDt);
        // Taken before afterFrame runs, so what the callback allocates is not charged to the game.
        const std::size_t made = AllocationCount() - before;
        tickAllocations_ += made;
        if (afterFrame) afterFrame(made);
    }
}

glm::vec2 GameHarness::ScreenOf(glm::vec3 world) const {
    return glm::vec2(refs().camera->WorldToScreenPoint(world));
}

glm::vec2 GameHarness::PouchOnScreen() const { return ScreenOf(refs().projectile->transform().position()); }

void GameHarness::Pull(glm::vec2 delta, float seconds) {
    engine::InputSystem& input = *refs().input;
    // Read once before the press: the pouch may move during the pull, and each later position is
    // measured from this start.
    const glm::vec2 start = PouchOnScreen();
    input.PointerDown(0, start);
    // Press and release fall into the same frame, with no move between them.
    if (seconds <= 0.0f) {
        input.PointerUp(0, start + delta);
        Frames(1);
        return;
    }
    // Rounded to the nearest whole frame, with at least one move. If kDt were 0.02, a pull of 0.1
    // seconds would take 5 moves, plus one frame after the press and one after the release.
    const int steps = std::max(1, static_cast<int>(seconds / kDt + 0.5f));
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
        input.PointerMove(0, start + delta * (static_cast<float>(i) / static_cast<float>(steps)));
        Frames(1);
    }
    input.PointerUp(0, start + delta);
    Frames(1);
}

bool GameHarness::Click(std::string_view name) {
    // The first button of that name that is up, as the headless game picks it.
    engine::Button* button = nullptr;
    for (auto& object : platform_.scene().objects()) {
        if (object->destroyed() || object->name() != name) continue;
        auto* b = object->GetComponent<engine::Button>();
        // The first match stays unless it is inactive and a later one is active, so a hidden
        // button does not shadow a visible one of the same name.
        if (b && (!button || (!button->gameObject().activeInHierarchy() && object->activeInHierarchy()))) button = b;
    }
    if (!button || !button->isActiveAndEnabled() || !button->interactable || !button->rectTransform()) return false;
    const unsigned before = button->clicks();
    const glm::vec2 at = button->rectTransform()->ScreenCenter();
    refs().input->PointerDown(kTapPointer, at);
    refs().input->PointerUp(kTapPointer, at);
    Frames(1);
    // The button's own counter decides: a press that does not reach it gives false.
    return button->clicks() > before;
}

// The result is dropped, so a click that fails is not reported to the test.
void GameHarness::Play() { Click("PlayButton"); }

// Runs no frame itself and uses the pouch's position at the time of the call, so the answer
// belongs to the scene as it stands then.
glm::vec2 GameHarness::AimAt(glm::vec3 world) const {
    // The same solver the autoplay uses: the pouch's launch, then the physics' own steps.
    const game::GameSceneRefs& r = refs();
    const engine::Screen& screen = engine::Screen::Of(scene());
    const app::headless::AimResult aim = app::headless::SolvePull(
        app::headless::ReadLaunchModel(r), *r.camera, r.projectile->transform().position(), PouchOnScreen(), world,
        glm::vec2(0.0f), glm::vec2(static_cast<float>(screen.width()), static_cast<float>(screen.height())), 1e-3f);
    return aim.drag;
}

}  // namespace test_support
