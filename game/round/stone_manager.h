// The stones left in the endless mode, shown as up to three icons that vanish with an animation.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class AnimationClip;
}

namespace game {

class HashIDs;

class StoneManager : public Component {
public:
    GameObject* stone1 = nullptr;
    GameObject* stone2 = nullptr;
    GameObject* stone3 = nullptr;
    HashIDs* hash = nullptr;
    const AnimationClip* stoneClip = nullptr;
    glm::vec3 oneVector{1.0f, 1.0f, 1.0f};
    int stonesCount = 0;

    void Awake() override;

    void Restart();
    void FullStones();
    void EmptyStones();
    void RemoveStone();
    bool HasStones() const { return stonesCount > 0; }
    bool HasBonusStones() const { return stonesCount > 1; }
    void AddStone();

private:
    void SetCount(int count);
    Sequence DeactivateStone(GameObject* stone);
    WaitSeconds stoneWait;
};

}  // namespace game
