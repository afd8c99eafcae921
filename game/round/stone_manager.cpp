/*
 * Keeps the count of stones and its three icons in step: the count changes at once, while a used
 * stone's icon stays until its animation has played.
 */
#include "game/round/stone_manager.h"

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/hash_ids.h"

namespace game {

void StoneManager::Awake() { stoneWait = WaitSeconds{stoneClip ? stoneClip->length : 0.0f}; }

void StoneManager::SetCount(int count) {
    stonesCount = count;
    if (GameTrace::sink) GameTrace::sink->Stones(count);
}

void StoneManager::Restart() {
    SetCount(1);
    stone1->SetActive(true);
    stone2->SetActive(false);
    stone3->SetActive(false);
}

void StoneManager::FullStones() {
    for (GameObject* s : {stone1, stone2, stone3})
        if (!s->activeSelf()) s->SetActive(true);
    SetCount(Constants::STONES_MAX);
}

void StoneManager::EmptyStones() {
    SetCount(0);
    stone1->SetActive(false);
    stone2->SetActive(false);
    stone3->SetActive(false);
}

void StoneManager::RemoveStone() {
    // Chosen by the count before it drops: with 3 stones, stone3 goes and 2 remain.
    GameObject* icon = stonesCount == 2 ? stone2 : stonesCount == 3 ? stone3 : stone1;
    StartSequence(DeactivateStone(icon));
    SetCount(stonesCount - 1);
}

void StoneManager::AddStone() {
    // Refills from empty only; with a stone left the call changes nothing.
    if (stonesCount != 0) return;
    stone1->SetActive(true);
    SetCount(1);
}

Sequence StoneManager::DeactivateStone(GameObject* stone) {
    if (auto* anim = stone->GetComponent<Animator>()) anim->SetTrigger(hash->stoneDisappearTrigger);
    co_await stoneWait;
    // Full scale is put back before hiding, so the icon has its normal size when it is next shown.
    stone->transform().localScale = oneVector;
    stone->SetActive(false);
}

}  // namespace game
