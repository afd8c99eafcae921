// Fits the play field to the screen before the first frame: pulls the camera back until the
// field's markers show, parks the fly-to object in the top-left corner, and measures the
// spawner's bounds with a test target that is then destroyed. When the screen's size changes (a
// resized window) it fits the field again, from the same starting places, so the framing is a
// function of the size alone.
#pragma once

#include <array>
#include <cstdint>

#include "game/foundation/common.h"

namespace engine {
class Camera;
}

namespace game {

class TargetSpawner;

class PositionCamera : public Component {
public:
    GameObject* leftVisiblePoint = nullptr;
    GameObject* rightVisiblePoint = nullptr;
    GameObject* flyToPosition = nullptr;
    ObjectHandle testTarget;
    GameObject* testTargetLeftSide = nullptr;
    GameObject* testTargetRightSide = nullptr;
    GameObject* testTargetUpSide = nullptr;
    TargetSpawner* targetSpawner = nullptr;
    int iterations = 32;
    float baseDistance = 1.0f;
    float distanceMultiplier = 0.75f;
    float stepX = 0.3f;
    float stepY = 0.3f;
    int flyToIterations = 40;
    int targetIterations = 50;

    void Start() override;
    void Update() override;

    void PositionCam();
    void PositionFlyToObject();
    void PositionTestTarget();
    bool IsVisible(glm::vec3 point) const;
    bool AreVisible(const std::array<glm::vec3, 2>& worldPoints) const;
    void MoveBack(float distance);

private:
    // The whole pass, from the places the first one started at.
    void Frame();

    Camera* camera = nullptr;
    std::array<glm::vec3, 2> points{};
    // Taken at the first pass, before anything moved: later passes start from here, and measure
    // with the test target's edges as they sat around it (the target itself is gone by then).
    bool recorded_ = false;
    glm::vec3 cameraStart_{0.0f};
    glm::vec3 flyToStart_{0.0f};
    bool measures_ = false;
    glm::vec3 targetOrigin_{0.0f};
    glm::vec3 leftEdge_{0.0f}, rightEdge_{0.0f}, upEdge_{0.0f};  // from the target's world position
    const Transform* targetParent_ = nullptr;
    std::uint64_t framedSize_ = 0;  // the Screen's version framed for
};

}  // namespace game
