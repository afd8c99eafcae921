/*
 * Turns a press, drag and release of the pouch into a launched stone. The press records the
 * pouch's start position and its offset from the pointer, each drag step moves the pouch by them,
 * and the release measures the pull between the two positions and gives a pooled stone the
 * impulse. Drag and release read what the press stored, so a press must come first.
 */
#include "game/round/projectile.h"

#include <glm/geometric.hpp>

#include "engine/input/input_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/objects_pooler.h"

namespace game {

glm::vec3 PullRule::PressOffset(const Camera& camera, glm::vec3 pouch, float depth, glm::vec2 pointer) {
    // The point is taken half as deep again as the pouch, while DragPosition works at the pouch's
    // own depth. With the pointer unmoved, the first drag step therefore already brings the pouch
    // towards the camera, by half its depth along the pointer's ray.
    return pouch - camera.ScreenToWorldPoint(glm::vec3(pointer, depth * 1.5f));
}

glm::vec3 PullRule::DragPosition(const Camera& camera, float depth, glm::vec3 offset, glm::vec2 pointer) {
    return camera.ScreenToWorldPoint(glm::vec3(pointer, depth)) + offset;
}

PullRule::Release PullRule::ReleaseOf(glm::vec3 pull) const {
    Release r;
    const float length = glm::length(pull);
    r.dragDistance = glm::clamp(length, 0.0f, magnitudeBase);
    // With the default multiplier of 5, a pull under 0.2 counts as none: 0.19 × 5 = 0.95 gives
    // distance 0.
    if (r.dragDistance * magnitudeMultiplier < 1.0f) r.dragDistance = 0.0f;
    // A pull of almost no length has no direction, and dividing by it would give NaN.
    const glm::vec3 direction = length > 0.00001f ? pull / length : glm::vec3(0.0f);
    r.forceVector = direction * (magnitudeMultiplier * r.dragDistance);
    // With the default numbers, a pull of (0, 0, 3) is capped at 2, gives a force of (0, 0, 10)
    // and an impulse of (0, 0.15, 15.375). A zero pull still gets the correction alone, (0, 0.15,
    // 0.375).
    r.impulse = (r.forceVector + forceVectorCorr) * forceVectorMultiplier;
    return r;
}

void Projectile::Awake() {
    rigid = gameObject().GetComponent<Rigidbody>();
    quaternionIdentity = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    waitTime = WaitSeconds{3.0f};
    forceVectorCorr = PullRule{}.forceVectorCorr;
}

void Projectile::Start() { projectilePooler->Init(Tags::Projectile); }

glm::vec2 Projectile::PointerPosition() const {
    const InputSystem* input = InputSystem::Of(scene());
    return input ? input->capturePosition(&gameObject()) : glm::vec2(0.0f);
}

void Projectile::RenderRubber() {
    leftRubber->SetPosition(0, leftRig->position());
    leftRubber->SetPosition(1, leftSide->position());
    rightRubber->SetPosition(0, rightRig->position());
    rightRubber->SetPosition(1, rightSide->position());
}

void Projectile::OnPointerDown() {
    if (!isActive) return;
    // Kinematic while held, so that forces do not fight the drag; the release hands the pouch back
    // to physics.
    rigid->isKinematic = true;
    soundFX->PlayRubberSound();
    const Camera& camera = *Camera::main();
    screenPoint = camera.WorldToScreenPoint(transform().position());
    offset = PullRule::PressOffset(camera, transform().position(), screenPoint.z, PointerPosition());
    initPosition = transform().position();
}

void Projectile::OnPointerDrag() {
    if (!isActive) return;
    const glm::vec2 pointer = PointerPosition();
    cursorPoint = glm::vec3(pointer, screenPoint.z);
    cursorPosition = PullRule::DragPosition(*Camera::main(), screenPoint.z, offset, pointer);
    transform().SetPosition(cursorPosition);
}

void Projectile::OnPointerUp() {
    if (!isActive) return;
    const PullRule rule = pullRule();
    const PullRule::Release release = rule.ReleaseOf(initPosition - transform().position());
    dragDistance = release.dragDistance;
    forceVector = release.forceVector;
    rigid->isKinematic = false;

    projectileObject = projectilePooler->GetPooledObject();
    if (projectileObject) {
        projectileObject->transform().SetPosition(rule.StoneStart(transform().position()));
        projectileObject->transform().SetRotation(quaternionIdentity);
        projectileObject->SetActive(true);
        projectileRigid = projectileObject->GetComponent<Rigidbody>();
        const glm::vec3 impulse = release.impulse;
        if (projectileRigid) {
            // A stone switched off with the whole pool keeps its old velocity; each shot starts at rest.
            projectileRigid->velocity = glm::vec3(0.0f);
            projectileRigid->angularVelocity = glm::vec3(0.0f);
            projectileRigid->AddForce(impulse, ForceMode::Impulse);
        }
        if (GameTrace::sink) GameTrace::sink->Shot(impulse, dragDistance);
        // The stone goes along as an argument because the next shot replaces projectileObject
        // before this wait is over.
        StartSequence(deactivateProjectile(waitTime, projectileObject));
    }
    soundFX->StopRubberSound();
    soundFX->PlayShotSound();
}

void Projectile::Deactivate() {
    projectilePooler->DeactivateAll();
    isActive = false;
}

Sequence Projectile::deactivateProjectile(WaitSeconds wait, GameObject* stone) {
    Rigidbody* body = stone->GetComponent<Rigidbody>();
    co_await wait;
    if (body) {
        body->velocity = glm::vec3(0.0f);
        body->angularVelocity = glm::vec3(0.0f);
    }
    stone->transform().SetRotation(quaternionIdentity);
    stone->SetActive(false);
}

}  // namespace game
