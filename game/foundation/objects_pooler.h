// A pool of ready-made clones of one template object, so nothing is created during play.
// A clone is free while it is not active in the hierarchy.
#pragma once

#include <string_view>
#include <vector>

#include "game/foundation/common.h"

namespace game {

class ObjectsPooler : public Component {
public:
    Prefab pooledObject;
    int pooledAmount = 0;
    bool willGrow = true;
    std::vector<GameObject*> pooledObjects;

    // Makes pooledAmount inactive clones under this object; a non-empty tag is given to each.
    void Init(std::string_view tag);
    // The first free clone in creation order; a new one when none is free and willGrow.
    GameObject* GetPooledObject();
    void DeactivateAll();
};

}  // namespace game
