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

void Projectile::Awake() {
    rigid = gameObject().GetComponent<Rigidbody>();
    quaternionIdentity = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    waitTime = WaitSeconds{3.0f};
    forceVectorCorr = glm::vec3(0.0f, 0.1f, 0.25f);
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
    rigid->isKinematic = true;
    soundFX->PlayRubberSound();
    Camera* camera = Camera::main();
    screenPoint = camera->WorldToScreenPoint(transform().position());
    const glm::vec2 pointer = PointerPosition();
    offset = transform().position() - camera->ScreenToWorldPoint(glm::vec3(pointer, screenPoint.z * 1.5f));
    initPosition = transform().position();
}

void Projectile::OnPointerDrag() {
    if (!isActive) return;
    const glm::vec2 pointer = PointerPosition();
    cursorPoint = glm::vec3(pointer, screenPoint.z);
    cursorPosition = Camera::main()->ScreenToWorldPoint(cursorPoint) + offset;
    transform().SetPosition(cursorPosition);
}

void Projectile::OnPointerUp() {
    if (!isActive) return;
    const glm::vec3 pull = initPosition - transform().position();
    dragDistance = glm::clamp(glm::length(pull), 0.0f, magnitudeBase);
    if (dragDistance * magnitudeMultiplier < 1.0f) dragDistance = 0.0f;
    const float length = glm::length(pull);
    const glm::vec3 direction = length > 0.00001f ? pull / length : glm::vec3(0.0f);
    forceVector = direction * (magnitudeMultiplier * dragDistance);
    rigid->isKinematic = false;

    projectileObject = projectilePooler->GetPooledObject();
    if (projectileObject) {
        projectileObject->transform().SetPosition(transform().position() + forceVectorCorr);
        projectileObject->transform().SetRotation(quaternionIdentity);
        projectileObject->SetActive(true);
        projectileRigid = projectileObject->GetComponent<Rigidbody>();
        const glm::vec3 impulse = (forceVector + forceVectorCorr) * forceVectorMultiplier;
        if (projectileRigid) {
            // A stone switched off with the whole pool keeps its old velocity; each shot starts at rest.
            projectileRigid->velocity = glm::vec3(0.0f);
            projectileRigid->angularVelocity = glm::vec3(0.0f);
            projectileRigid->AddForce(impulse, ForceMode::Impulse);
        }
        if (GameTrace::sink) GameTrace::sink->Shot(impulse, dragDistance);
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
