/*
 * Fills a list with inactive clones up front and lends them out by their active state alone.
 * Taking a clone does not mark it, so the caller must activate it before asking again, or the same
 * one is returned.
 */
#include "game/foundation/objects_pooler.h"

namespace game {

void ObjectsPooler::Init(std::string_view tag) {
    pooledObjects.clear();
    // Twice the starting amount leaves room for growth before the list reallocates.
    pooledObjects.reserve(pooledAmount > 0 ? static_cast<std::size_t>(pooledAmount) * 2 : 4);
    for (int i = 0; i < pooledAmount; ++i) {
        GameObject& clone = scene().Instantiate(pooledObject, &transform());
        if (!tag.empty()) clone.SetTag(std::string(tag));
        clone.transform().SetRotation(glm::quat(1, 0, 0, 0));
        clone.SetActive(false);
        pooledObjects.push_back(&clone);
    }
}

GameObject* ObjectsPooler::GetPooledObject() {
    for (GameObject* clone : pooledObjects)
        if (!clone->activeInHierarchy()) return clone;
    // A pool of fixed size answers null when all its clones are active.
    if (!willGrow) return nullptr;
    GameObject& clone = scene().Instantiate(pooledObject, &transform());
    pooledObjects.push_back(&clone);
    return &clone;
}

void ObjectsPooler::DeactivateAll() {
    for (GameObject* clone : pooledObjects)
        if (clone->activeInHierarchy()) clone->SetActive(false);
}

}  // namespace game
