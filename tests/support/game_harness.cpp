#include "tests/support/game_harness.h"

#include <algorithm>
#include <cmath>

#include "app/headless/aim.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/screen.h"
#include "engine/ui/widgets.h"
#include "game/round/projectile.h"
#include "game/scene/scene_values.h"

namespace test_support {

int EventRecorder::Count(int id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }

GameHarness::GameHarness(TestPlatform& platform, bool firstStart) : platform_(platform) {
    engine::Screen::SetResolution(1080, 1920);
    if (!firstStart && !platform.prefs.HasKey("first_start")) platform.prefs.SetInt("first_start", 0);
    game_ = std::make_unique<game::GameScene>(platform.scene());
}

GameHarness::~GameHarness() = default;

void GameHarness::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        platform_.clock.Set(platform_.clock.NowTicks() + static_cast<std::int64_t>(kDt * 1e7));
        platform_.scene().Tick(kDt);
    }
}

glm::vec2 GameHarness::ScreenOf(glm::vec3 world) const {
    return glm::vec2(refs().camera->WorldToScreenPoint(world));
}

glm::vec2 GameHarness::PouchOnScreen() const { return ScreenOf(refs().projectile->transform().position()); }

void GameHarness::Pull(glm::vec2 delta, float seconds) {
    engine::InputSystem& input = *refs().input;
    const glm::vec2 start = PouchOnScreen();
    input.PointerDown(0, start);
    if (seconds <= 0.0f) {
        input.PointerUp(0, start + delta);
        Frames(1);
        return;
    }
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
    for (auto& object : platform_.scene().objects()) {
        if (object->name() != name) continue;
        if (auto* button = object->GetComponent<engine::Button>()) return button->Click();
    }
    return false;
}

void GameHarness::Play() {
    Click("PlayButton");
    Frames(1);
}

glm::vec2 GameHarness::AimAt(glm::vec3 world) const {
    // The same solver the autoplay uses: the pouch's launch, then the physics' own steps.
    const game::GameSceneRefs& r = refs();
    const app::headless::AimResult aim = app::headless::SolvePull(
        app::headless::ReadLaunchModel(r), *r.camera, r.projectile->transform().position(), PouchOnScreen(), world,
        glm::vec2(0.0f), glm::vec2(static_cast<float>(engine::Screen::width), static_cast<float>(engine::Screen::height)),
        1e-3f);
    return aim.drag;
}

}  // namespace test_support
