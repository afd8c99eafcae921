/*
 * Drives a target's local position in two stages. StartMoving arms the approach, and Update then
 * moves the target from startPoint to targetPoint until x and y both match. On arrival Update
 * takes the end points of a side, up-down or diagonal swing from the bounds and starts Move, which
 * repeats MoveObject there and back. The caller sets startPoint and targetPoint itself, as
 * StartMoving does not take them.
 */
#include "game/targets/target_animation.h"

#include <cmath>
#include <limits>

#include "engine/core/mathf.h"

namespace game {

namespace {

// Equal as the arrival test means it: no farther apart than the smallest positive float.
bool Same(float a, float b) { return std::fabs(a - b) <= std::numeric_limits<float>::denorm_min(); }

}  // namespace

void TargetAnimation::StartMoving(MoveType type, float MinX, float MaxX, float MinY, float MaxY, float speedVal) {
    minX = MinX;
    maxX = MaxX;
    minY = MinY;
    maxY = MaxY;
    moveType = type;
    speed = speedVal;
    timer = 0.0f;
    startMoving = false;
    sideMove = true;
}

void TargetAnimation::Update() {
    if (sideMove) {
        const float fraction = sideMoveCurve ? sideMoveCurve->Evaluate(timer) : 1.0f;
        transform().localPosition = Lerp(startPoint, targetPoint, fraction);
        const glm::vec3 p = transform().localPosition;
        // The curve has to reach a fraction that lands on the target, or the approach does not
        // end. Without a curve the fraction is 1 from the first update.
        if (Same(p.x, targetPoint.x) && Same(p.y, targetPoint.y)) {
            timer = 0.0f;
            sideMove = false;
            switch (moveType) {
                case MoveType::SIDE:
                    // The swing starts at the bound just reached: arriving at minX -14.02 with
                    // maxX -3.66 gives pos1.x -14.02 and pos2.x -3.66.
                    if (Same(p.x, minX)) {
                        pos1 = {minX, p.y, p.z};
                        pos2 = {maxX, p.y, p.z};
                    } else {
                        pos1 = {maxX, p.y, p.z};
                        pos2 = {minX, p.y, p.z};
                    }
                    break;
                case MoveType::UPDOWN:
                    if (Same(p.y, minY)) {
                        pos1 = {p.x, minY, p.z};
                        pos2 = {p.x, maxY, p.z};
                    } else {
                        pos1 = {p.x, maxY, p.z};
                        pos2 = {p.x, minY, p.z};
                    }
                    break;
                case MoveType::DIAG:
                    pos1 = p;
                    if (Same(p.x, minX) && Same(p.y, maxY))
                        pos2 = {maxX, minY, p.z};
                    else if (Same(p.x, minX) && Same(p.y, minY))
                        pos2 = {maxX, maxY, p.z};
                    else if (Same(p.x, maxX) && Same(p.y, minY))
                        pos2 = {minX, maxY, p.z};
                    else if (Same(p.x, maxX) && Same(p.y, maxY))
                        pos2 = {minX, minY, p.z};
                    break;
                default: break;
            }
            startMoving = true;
        }
        // speed scales the curve's time: at 2, one unit of it passes in half a second.
        timer += time().deltaTime * speed;
    }
    if (startMoving && moveType != MoveType::NONE) {
        StartSequence("Move", Move());
        startMoving = false;
    }
}

void TargetAnimation::OnDisable() {
    // Move has no end of its own; left running, it would write the same position as the next
    // approach.
    StopSequence("Move");
    StopAllSequences();
}

Sequence TargetAnimation::Move() {
    for (;;) {
        co_await MoveObject(&transform(), pos1, pos2, 3.0f);
        co_await MoveObject(&transform(), pos2, pos1, 3.0f);
    }
}

Sequence TargetAnimation::MoveObject(Transform* target, glm::vec3 start, glm::vec3 end, float duration) {
    float i = 0.0f;
    // Turns seconds into a share of the leg: for 3 s, a frame of 0.03 s adds 0.01. duration must
    // be above 0.
    const float rate = 1.0f / duration;
    while (i < 1.0f) {
        i += time().deltaTime * rate;
        target->localPosition = Lerp(start, end, i);
        co_await NextFrame{};
    }
}

}  // namespace game
