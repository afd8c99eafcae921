// The slingshot's pouch: press, pull and let go to launch a stone from the pool with an impulse
// against the pull, up to a cap; redraws the rubber bands every frame; each stone is reset and
// switched off 3 s after its launch. `isActive` gates all input.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class LineRenderer;
class Rigidbody;
}  // namespace engine

namespace game {

class ObjectsPooler;
class SoundFX;

class Projectile : public Component {
public:
    LineRenderer* leftRubber = nullptr;
    LineRenderer* rightRubber = nullptr;
    Transform* leftRig = nullptr;
    Transform* leftSide = nullptr;
    Transform* rightRig = nullptr;
    Transform* rightSide = nullptr;
    ObjectsPooler* projectilePooler = nullptr;
    SoundFX* soundFX = nullptr;
    float magnitudeBase = 2.0f;
    float magnitudeMultiplier = 5.0f;
    float forceVectorMultiplier = 1.5f;
    Rigidbody* rigid = nullptr;
    float dragDistance = 0.0f;
    glm::vec3 screenPoint{0.0f};
    glm::vec3 offset{0.0f};
    glm::vec3 cursorPoint{0.0f};
    glm::vec3 cursorPosition{0.0f};
    glm::vec3 initPosition{0.0f};
    glm::vec3 forceVector{0.0f};
    glm::vec3 forceVectorCorr{0.0f};
    glm::quat quaternionIdentity{1.0f, 0.0f, 0.0f, 0.0f};
    bool isActive = true;
    GameObject* projectileObject = nullptr;
    Rigidbody* projectileRigid = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override { RenderRubber(); }
    void OnPointerDown() override;
    void OnPointerDrag() override;
    void OnPointerUp() override;

    void Activate() { isActive = true; }
    void Deactivate();
    void RenderRubber();

private:
    glm::vec2 PointerPosition() const;
    Sequence deactivateProjectile(WaitSeconds wait, GameObject* stone);
    WaitSeconds waitTime{3.0f};
};

}  // namespace game
