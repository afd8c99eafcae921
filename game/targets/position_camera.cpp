/*
 * Finds how much of the world fits on screen by moving things in steps and testing points against
 * the screen's edges. Frame runs the whole pass: Start calls it once, and Update repeats it when
 * the screen's version differs from framedSize_. A repeated pass first restores the recorded
 * places, so movements do not add up. The camera is placed before the other two steps, because
 * they judge visibility through it.
 */
#include "game/targets/position_camera.h"

#include <string>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/targets/target_spawner.h"
#include "platform/log/log.h"

namespace game {

void PositionCamera::Start() {
    camera = Camera::main();
    Frame();
}

void PositionCamera::Update() {
    if (!camera || Screen::Of(scene()).version() == framedSize_) return;
    Frame();
    // The round's mid point follows the new bounds.
    if (targetSpawner) targetSpawner->Init();
}

void PositionCamera::Frame() {
    if (!camera) return;
    // Stored with the pass itself, so Update stays idle until the version changes again.
    framedSize_ = Screen::Of(scene()).version();
    if (!recorded_) {
        recorded_ = true;
        cameraStart_ = transform().localPosition;
        if (flyToPosition) flyToStart_ = flyToPosition->transform().localPosition;
        // Only the first pass can measure these, because PositionTestTarget destroys the target at
        // its end. Without a target here, measures_ stays false and the spawner keeps its bounds.
        if (GameObject* target = testTarget.get()) {
            measures_ = true;
            targetOrigin_ = target->transform().position();
            leftEdge_ = testTargetLeftSide->transform().position() - targetOrigin_;
            rightEdge_ = testTargetRightSide->transform().position() - targetOrigin_;
            upEdge_ = testTargetUpSide->transform().position() - targetOrigin_;
            targetParent_ = target->transform().parent();
        }
    }
    transform().localPosition = cameraStart_;
    if (flyToPosition) flyToPosition->transform().localPosition = flyToStart_;
    PositionCam();
    if (flyToPosition) PositionFlyToObject();
    PositionTestTarget();
}

bool PositionCamera::IsVisible(glm::vec3 point) const {
    const glm::vec3 s = camera->WorldToScreenPoint(point);
    const Screen& screen = Screen::Of(scene());
    return s.x >= 0.0f && s.y > 0.0f && s.x < static_cast<float>(screen.width()) &&
           s.y < static_cast<float>(screen.height());
}

// One visible point of the two is enough.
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
    // The steps shrink: with 1 and 0.75 they are 1, 0.75, 0.5625 and so on, so the total stays
    // below 4 units however high iterations is.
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
    // Walks left until the point is out of view, then takes back the one step that went too far.
    // The next loop does the same upwards.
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
    if (!measures_) return;
    // The test target only ever slides, so its edge markers keep their places around it.
    auto local = [&](glm::vec3 world) { return targetParent_ ? targetParent_->InverseTransformPoint(world) : world; };
    // Returns the first target position whose edge is out of view, or the origin if the edge
    // starts there. With a step of 0.3 and 50 iterations it travels 15 units at most.
    auto slide = [&](glm::vec3 edge, glm::vec3 step) {
        glm::vec3 p = targetOrigin_;
        for (int i = 0; i < targetIterations; ++i) {
            if (!IsVisible(p + edge)) break;
            p += step;
        }
        return p;
    };
    targetSpawner->minX = local(slide(leftEdge_, glm::vec3(-stepX, 0.0f, 0.0f))).x;
    targetSpawner->maxX = local(slide(rightEdge_, glm::vec3(stepX, 0.0f, 0.0f))).x;
    const glm::vec3 up = slide(upEdge_, glm::vec3(0.0f, stepY, 0.0f));
    targetSpawner->maxY = local(up).y;

    const float y = leftVisiblePoint->transform().position().y + 1.5f;
    targetSpawner->minY = y;
    if (GameObject* target = testTarget.get()) {
        target->transform().SetPosition(glm::vec3(up.x, y, up.z));
        scene().Destroy(*target);
    }
}

}  // namespace game
