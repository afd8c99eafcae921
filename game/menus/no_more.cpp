/*
 * Each activation starts a wait that ends by deactivating the object; the clip's length is read
 * only once.
 */
#include "game/menus/no_more.h"

#include "engine/animation/animation_clip.h"

namespace game {

void NoMore::OnEnable() {
    if (!waitTime) waitTime = WaitSeconds{clip ? clip->length : 0.0f};
    StartSequence(Disable());
}

Sequence NoMore::Disable() {
    co_await *waitTime;
    gameObject().SetActive(false);
}

}  // namespace game
