// Moves a target: the approach along an easing curve to its target point, then, for swinging
// targets, back and forth between two end points, 3 s per leg, for as long as it is active.
#pragma once

#include <cstdint>

#include "engine/animation/animation_curve.h"
#include "game/foundation/common.h"

namespace game {

class TargetAnimation : public Component {
public:
    enum class MoveType : std::int32_t { NONE = 0, SIDE = 1, UPDOWN = 2, DIAG = 3, RAND = 4, TO_CENTER = 5 };

    const AnimationCurve* sideMoveCurve = nullptr;
    glm::vec3 startPoint{0.0f};
    glm::vec3 targetPoint{0.0f};
    float speed = 2.0f;
    MoveType moveType = MoveType::NONE;
    float timer = 0.0f;
    bool startMoving = false;
    bool sideMove = false;
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    glm::vec3 pos1{0.0f};
    glm::vec3 pos2{0.0f};

    void StartMoving(MoveType type, float MinX, float MaxX, float MinY, float MaxY, float speedVal);
    void Update() override;
    void OnDisable() override;

    Sequence Move();
    Sequence MoveObject(Transform* target, glm::vec3 start, glm::vec3 end, float duration);
};

}  // namespace game
