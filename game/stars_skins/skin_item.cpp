#include "game/stars_skins/skin_item.h"

#include "engine/animation/animator.h"
#include "engine/ui/widgets.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/hash_ids.h"

namespace game {

namespace {

// The one cursor, shown or not: the collection's cells are made while their panel is hidden.
GameObject* FindCursor(const Scene& scene) {
    for (const auto& o : scene.objects())
        if (!o->destroyed() && o->CompareTag(Tags::Cursor)) return o.get();
    return nullptr;
}

}  // namespace

void SkinItem::Initialize() {
    if (!GM) GM = GameManager::Instance();
    if (!anim) anim = gameObject().GetComponentInChildren<Animator>(true);
    if (!hash)
        if (GameObject* lc = scene().FindWithTag(Tags::LevelController)) hash = lc->GetComponent<HashIDs>();
    if (!soundFX)
        if (GameObject* s = scene().FindWithTag(Tags::SoundFX)) soundFX = s->GetComponent<SoundFX>();
}

void SkinItem::SetIcon(const Sprite* sprite) {
    if (icon) icon->sprite = sprite;
}

GameObject& SkinItem::MakeCursor() {
    // Made on the cell: an object made at the root would be drawn wherever it is moved to.
    GameObject& c = scene().CreateObject(std::string(Tags::Cursor), &transform());
    c.SetTag(std::string(Tags::Cursor));
    // Not quite empty: the player sees which cell is chosen by the ring round it.
    auto& rect = c.AddComponent<RectTransform>();
    rect.anchorMin = glm::vec2(0.0f);
    rect.anchorMax = glm::vec2(1.0f);
    rect.sizeDelta = glm::vec2(2.0f * cursorOutset);
    if (cursorSprite) c.AddComponent<Image>().sprite = cursorSprite;
    return c;
}

void SkinItem::SetSelected(bool value) {
    if (!value) {
        if (frame) frame->sprite = unselectedFrame;
        if (checkMark) checkMark->SetActive(false);
        selected = false;
        return;
    }
    if (frame) frame->sprite = selectedFrame;
    GameObject* found = FindCursor(scene());
    cursor = ObjectHandle(found ? found : &MakeCursor());
    // Over the cell's own look: the cell's last child draws last.
    cursor->transform().SetParent(&transform());
    GM->SetCurrSkin(ID);
    Animate();
    if (checkMark) checkMark->SetActive(true);
    selected = true;
}

void SkinItem::Animate() {
    if (anim && hash) anim->SetTrigger(hash->skinItemTrigger);
}

void SkinItem::OnClick() {
    if (selected) return;
    if (GameObject* c = FindCursor(scene()))
        if (Transform* parent = c->transform().parent())
            if (auto* previous = parent->gameObject().GetComponent<SkinItem>()) previous->SetSelected(false);
    if (soundFX) soundFX->PlaySelectSound();
    SetSelected(true);
}

}  // namespace game
