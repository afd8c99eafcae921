#include "tests/support/game_harness.h"

#include <algorithm>
#include <cmath>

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
    // The launch of a pull, as the pouch computes it, then the flight with the world's
    // integrator; Newton steps on the pull until the stone passes through the point.
    const engine::Camera& cam = *refs().camera;
    const glm::vec3 pouch = refs().projectile->transform().position();
    const glm::vec3 g = refs().physics->gravity;
    auto land = [&](glm::vec2 d) -> glm::vec2 {
        const glm::vec3 sp = cam.WorldToScreenPoint(pouch);
        const glm::vec3 offset = pouch - cam.ScreenToWorldPoint(glm::vec3(sp.x, sp.y, sp.z * 1.5f));
        const glm::vec3 held = cam.ScreenToWorldPoint(glm::vec3(sp.x + d.x, sp.y + d.y, sp.z)) + offset;
        const glm::vec3 pull = pouch - held;
        float drag = std::clamp(glm::length(pull), 0.0f, 2.0f);
        if (drag * 5.0f < 1.0f) drag = 0.0f;
        const glm::vec3 corr(0.0f, 0.1f, 0.25f);
        const glm::vec3 force = glm::length(pull) > 1e-5f ? glm::normalize(pull) * 5.0f * drag : glm::vec3(0.0f);
        glm::vec3 v = (force + corr) * 1.5f / game::scene_values::STONE_MASS;
        glm::vec3 p = held + corr;
        for (int i = 0; i < 300 && p.z < world.z; ++i) {
            v += g * 0.02f;
            const glm::vec3 next = p + v * 0.02f;
            if (next.z >= world.z) {
                const float a = (world.z - p.z) / (next.z - p.z);
                return glm::vec2(p + (next - p) * a);
            }
            p = next;
        }
        return glm::vec2(p);
    };
    glm::vec2 d(0.0f, -300.0f);
    for (int it = 0; it < 30; ++it) {
        const glm::vec2 hit = land(d);
        const glm::vec2 err = glm::vec2(world) - hit;
        if (glm::length(err) < 1e-4f) break;
        const glm::vec2 hx = land(d + glm::vec2(1, 0)) - hit;
        const glm::vec2 hy = land(d + glm::vec2(0, 1)) - hit;
        const float det = hx.x * hy.y - hy.x * hx.y;
        if (std::fabs(det) < 1e-12f) break;
        d += glm::vec2((hy.y * err.x - hy.x * err.y) / det, (-hx.y * err.x + hx.x * err.y) / det);
    }
    return d;
}

}  // namespace test_support
