#include "game/targets/position_camera.h"

#include <string>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/targets/target_spawner.h"
#include "platform/log/log.h"

namespace game {

void PositionCamera::Start() {
    camera = Camera::main();
    PositionCam();
    PositionFlyToObject();
    PositionTestTarget();
}

bool PositionCamera::IsVisible(glm::vec3 point) const {
    const glm::vec3 s = camera->WorldToScreenPoint(point);
    return s.x >= 0.0f && s.y > 0.0f && s.x < static_cast<float>(Screen::width) &&
           s.y < static_cast<float>(Screen::height);
}

bool PositionCamera::AreVisible(const std::array<glm::vec3, 2>& worldPoints) const {
    for (const glm::vec3& p : worldPoints)
        if (IsVisible(p)) return true;
    return false;
}

void PositionCamera::MoveBack(float distance) { transform().TranslateSelf(glm::vec3(0.0f, 0.0f, -distance)); }

void PositionCamera::PositionCam() {
    points = {leftVisiblePoint->transform().position(), rightVisiblePoint->transform().position()};
    if (AreVisible(points) || iterations < 1) return;
    float d = baseDistance;
    for (int k = 1;; ++k) {
        if (AreVisible(points)) {
            platform::Log::Info("POINTS ARE VISIBLE on interation: " + std::to_string(k));
            return;
        }
        MoveBack(d);
        d *= distanceMultiplier;
        if (k >= iterations) return;
    }
}

void PositionCamera::PositionFlyToObject() {
    if (flyToIterations < 1) return;
    Transform& t = flyToPosition->transform();
    for (int i = 0; i < flyToIterations; ++i) {
        if (IsVisible(t.position())) {
            t.localPosition.x -= stepX;
        } else {
            t.localPosition.x += stepX;
            break;
        }
    }
    for (int i = 0; i < flyToIterations; ++i) {
        if (IsVisible(t.position())) {
            t.localPosition.y += stepY;
        } else {
            t.localPosition.y -= stepY;
            break;
        }
    }
}

void PositionCamera::PositionTestTarget() {
    GameObject* target = testTarget.get();
    if (!target) return;
    Transform& t = target->transform();
    const glm::vec3 origin = t.position();

    auto slide = [&](GameObject* marker, glm::vec3 step) {
        glm::vec3 p = origin;
        for (int i = 0; i < targetIterations; ++i) {
            if (!IsVisible(marker->transform().position())) break;
            p += step;
            const glm::vec3 current = t.position();
            t.SetPosition(step.x != 0.0f ? glm::vec3(p.x, current.y, current.z) : glm::vec3(current.x, p.y, current.z));
        }
    };

    slide(testTargetLeftSide, glm::vec3(-stepX, 0.0f, 0.0f));
    targetSpawner->minX = t.localPosition.x;
    t.SetPosition(origin);
    slide(testTargetRightSide, glm::vec3(stepX, 0.0f, 0.0f));
    targetSpawner->maxX = t.localPosition.x;
    t.SetPosition(origin);
    slide(testTargetUpSide, glm::vec3(0.0f, stepY, 0.0f));
    targetSpawner->maxY = t.localPosition.y;

    const float y = leftVisiblePoint->transform().position().y + 1.5f;
    const glm::vec3 current = t.position();
    t.SetPosition(glm::vec3(current.x, y, current.z));
    targetSpawner->minY = y;
    scene().Destroy(*target);
}

}  // namespace game
