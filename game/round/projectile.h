// The slingshot's pouch: press, pull and let go to launch a stone from the pool with an impulse
// against the pull, up to a cap; redraws the rubber bands every frame; each stone is reset and
// switched off 3 s after its launch. `isActive` gates all input.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class Camera;
class LineRenderer;
class Rigidbody;
}  // namespace engine

namespace game {

class ObjectsPooler;
class SoundFX;

// How the pouch turns a finger's press, drag and release into a stone's launch: the slingshot's
// numbers and its steps. The pouch runs these very steps; whatever must foresee a shot (the
// autoplay's aim) runs them on a copy of its numbers.
struct PullRule {
    float magnitudeBase = 2.0f;
    float magnitudeMultiplier = 5.0f;
    float forceVectorMultiplier = 1.5f;
    glm::vec3 forceVectorCorr{0.0f, 0.1f, 0.25f};

    struct Release {
        float dragDistance = 0.0f;     // the pull's length after the cap and the dead zone
        glm::vec3 forceVector{0.0f};   // before the correction
        glm::vec3 impulse{0.0f};       // what the stone is given
    };

    // The press keeps the pouch's offset from the pointer's world point at 1.5 × the pouch's depth.
    static glm::vec3 PressOffset(const Camera& camera, glm::vec3 pouch, float depth, glm::vec2 pointer);
    // Each drag step puts the pouch at the pointer's world point at its depth, plus that offset.
    static glm::vec3 DragPosition(const Camera& camera, float depth, glm::vec3 offset, glm::vec2 pointer);
    // Letting go with this pull (the pouch's position at the press minus its position now).
    Release ReleaseOf(glm::vec3 pull) const;
    // Where the stone starts, from the pouch's position at the release.
    glm::vec3 StoneStart(glm::vec3 pouch) const { return pouch + forceVectorCorr; }
};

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
    float magnitudeBase = PullRule{}.magnitudeBase;
    float magnitudeMultiplier = PullRule{}.magnitudeMultiplier;
    float forceVectorMultiplier = PullRule{}.forceVectorMultiplier;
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
    // The rule with this slingshot's numbers.
    PullRule pullRule() const { return {magnitudeBase, magnitudeMultiplier, forceVectorMultiplier, forceVectorCorr}; }

private:
    glm::vec2 PointerPosition() const;
    Sequence deactivateProjectile(WaitSeconds wait, GameObject* stone);
    WaitSeconds waitTime{3.0f};
};

}  // namespace game
