// Fits the play field to the screen once, before the first frame: pulls the camera back until
// the field's markers show, parks the fly-to object in the top-left corner, and measures the
// spawner's bounds with a test target that is then destroyed.
#pragma once

#include <array>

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

    void PositionCam();
    void PositionFlyToObject();
    void PositionTestTarget();
    bool IsVisible(glm::vec3 point) const;
    bool AreVisible(const std::array<glm::vec3, 2>& worldPoints) const;
    void MoveBack(float distance);

private:
    Camera* camera = nullptr;
    std::array<glm::vec3, 2> points{};
};

}  // namespace game
