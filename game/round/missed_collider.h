// The miss zone behind the field: a stone that reaches it without striking anything is a miss,
// marked where it entered, and counted once for its launch.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class AnimationClip;
}

namespace game {

class ObjectsPooler;

class MissedCollider : public Component {
public:
    ObjectsPooler* missesPooler = nullptr;
    const AnimationClip* missClip = nullptr;
    GameObject* miss = nullptr;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Sequence DestroyMiss(GameObject* marker);
    WaitSeconds missDelay;
};

}  // namespace game
