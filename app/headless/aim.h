// The autoplay's aiming: how a pull on the pouch becomes a stone's launch (as the slingshot
// computes it) and its flight (as the physics integrates it), and the pull that sends a stone
// through a chosen point.
#pragma once

#include <glm/glm.hpp>

#include "game/round/projectile.h"

namespace engine {
class Camera;
}
namespace game {
struct GameSceneRefs;
}

namespace app::headless {

// The numbers of the slingshot and the stone, read from the scene; the steps are the
// slingshot's and the physics world's own.
struct LaunchModel {
    game::PullRule slingshot;
    float stoneMass = 1.0f;
    float stoneDrag = 0.0f;
    bool stoneUsesGravity = true;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    float fixedDeltaTime = 0.02f;
};

// The model of the scene's slingshot, stone and physics.
LaunchModel ReadLaunchModel(const game::GameSceneRefs& refs);

struct Launch {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
};

// A press at `press` (the pouch's screen point) and a drag to press + drag, both in screen
// pixels, with the pouch at `pouch` when pressed: where the stone starts and how fast.
Launch LaunchFromPull(const LaunchModel& model, const engine::Camera& camera, glm::vec3 pouch, glm::vec2 press,
                      glm::vec2 drag);

struct Crossing {
    bool reached = false;  // false: the stone stopped going forward before the plane
    glm::vec3 point{0.0f};
    float seconds = 0.0f;  // flight time to the plane
};

// Flies the stone in physics steps until it crosses the plane of world z = planeZ.
Crossing FlyToPlane(const LaunchModel& model, const Launch& launch, float planeZ, float maxSeconds = 6.0f);

struct AimResult {
    bool ok = false;       // a pull was found that passes within `tolerance` of the point
    glm::vec2 drag{0.0f};  // the best pull found, in pixels
    float miss = 0.0f;     // how far from the point that pull's stone passes, world units
    float seconds = 0.0f;  // its flight time to the point's plane
};

// The pull whose stone passes through `aim` when it reaches aim's z, keeping the end of the
// drag inside the screen rectangle [screenMin, screenMax]; the quickest flight when there are two.
AimResult SolvePull(const LaunchModel& model, const engine::Camera& camera, glm::vec3 pouch, glm::vec2 press,
                    glm::vec3 aim, glm::vec2 screenMin, glm::vec2 screenMax, float tolerance = 0.01f);

}  // namespace app::headless
