/*
 * Fills the grid of owned skins and refreshes it on opening. PopulateOwnedSkins walks the icon
 * list, where a position is a skin's id, makes a cell for each owned id not yet in skinIds, then
 * rebuilds skinItems, the list that AnimateSkins and Unselect work from. OnEnable and
 * PopulateOwnedSkins both go through Initialize, so either may come first.
 */
#include "game/stars_skins/customize_panel.h"

#include <algorithm>
#include <string>

#include "engine/animation/animation_clip.h"
#include "engine/ui/widgets.h"
#include "game/effects/random_background.h"
#include "game/foundation/game_manager.h"
#include "game/stars_skins/skin_item.h"
#include "platform/log/log.h"

namespace game {

void CustomizePanel::OnEnable() {
    Initialize();
    SetBG();
    StartSequence(AnimateSkins());
}

// Safe to repeat: each member is filled once, and only the scroll to the start happens on every
// call.
void CustomizePanel::Initialize() {
    if (!GM) GM = GameManager::Instance();
    if (!skinIds) skinIds.emplace();
    if (!animateWait) animateWait = WaitSeconds{customizeInClip ? customizeInClip->length : 0.0f};
    if (scroll) scroll->ScrollToStart();
}

void CustomizePanel::SetBG() {
    if (!bg || !randBG) return;
    const int i = randBG->currTextureID;
    if (i >= 0 && static_cast<std::size_t>(i) < backgrounds.size()) bg->sprite = backgrounds[static_cast<std::size_t>(i)];
    bg->color = randBG->currColor;
}

// Waits out the opening clip, or zero seconds without one. skinItems is read after the wait, so
// cells added meanwhile are animated too.
Sequence CustomizePanel::AnimateSkins() {
    co_await *animateWait;
    for (SkinItem* cell : skinItems) cell->Animate();
}

void CustomizePanel::PopulateOwnedSkins(const std::vector<const Sprite*>& allIcons) {
    Initialize();
    if (!items || !skinItem) return;
    for (std::size_t i = 0; i < allIcons.size(); ++i) {
        const auto id = static_cast<std::int32_t>(i);
        if (!GM->HasSkin(id) || std::find(skinIds->begin(), skinIds->end(), id) != skinIds->end()) continue;
        // Recorded before the cell is made, so the cell's place in the grid is size() - 1 and a
        // later call skips this id.
        skinIds->push_back(id);
        skin.emplace(id, allIcons[i]);
        spawnedItem = &scene().Instantiate(skinItem, &items->transform());
        spawnedItem->transform().localScale = itemScale;
        PlaceCell(*spawnedItem, skinIds->size() - 1);
        skinItemScript = spawnedItem->GetComponent<SkinItem>();
        if (!skinItemScript) continue;
        // Has to come before SetSelected, which reaches the game manager through the cell's own
        // GM.
        skinItemScript->Initialize();
        skinItemScript->SetIcon(skin->icon);
        skinItemScript->ID = id;
        spawnedItem->SetName("SkinItem" + std::to_string(id));  // the cell's control name
        skinItemScript->SetSelected(skinItemScript->ID == GM->currSkinID);
    }
    FitItems();
    skinItems.clear();
    for (Transform* child : items->transform().children())
        if (auto* cell = child->gameObject().GetComponent<SkinItem>()) skinItems.push_back(cell);
}

// Removes the cursors found at any depth under the grid, then clears the selected cell. The
// current skin's id is left as it is.
void CustomizePanel::Unselect() {
    if (items) {
        std::vector<GameObject*> cursors;
        auto walk = [&cursors](auto& self, Transform& t) -> void {
            for (Transform* child : t.children()) {
                if (child->gameObject().name() == Tags::Cursor) cursors.push_back(&child->gameObject());
                self(self, *child);
            }
        };
        walk(walk, items->transform());
        for (GameObject* c : cursors) {
            platform::Log::Info("Cursos found!");
            // It goes at the frame's end: untagged now, so a cell selected before then makes
            // a cursor of its own instead of taking this one down with it.
            c->SetTag("");
            c->SetName("");
            c->SetActive(false);
            scene().Destroy(*c);
        }
    }
    for (SkinItem* cell : skinItems) {
        if (cell->selected) {
            cell->SetSelected(false);
            break;
        }
    }
}

// Cells fill row by row, centred on the middle column. With 3 columns, a pitch of 270 by 280 and
// padding 40, index 4 is column 1 of row 1, so it stands at x = 0, y = -40 - 1.5 * 280 = -460.
void CustomizePanel::PlaceCell(GameObject& cell, std::size_t index) {
    auto* rect = cell.GetComponent<RectTransform>();
    if (!rect) return;
    const int columns = std::max(1, gridColumns);
    const auto column = static_cast<float>(static_cast<int>(index) % columns);
    const auto row = static_cast<float>(static_cast<int>(index) / columns);
    // From the top centre of `items`, whose pivot is its top edge.
    rect->anchorMin = rect->anchorMax = glm::vec2(0.5f, 1.0f);
    rect->pivot = glm::vec2(0.5f);
    rect->anchoredPosition = glm::vec2((column - 0.5f * static_cast<float>(columns - 1)) * gridPitch.x,
                                       -gridPadding - (row + 0.5f) * gridPitch.y);
}

void CustomizePanel::FitItems() {
    auto* rect = items->GetComponent<RectTransform>();
    if (!rect || !skinIds) return;
    const int columns = std::max(1, gridColumns);
    // Rounds up, so a part-filled row counts whole: 7 skins in 3 columns give (7 + 2) / 3 = 3
    // rows, and a height of 80 + 840 = 920.
    const auto rows = static_cast<float>((static_cast<int>(skinIds->size()) + columns - 1) / columns);
    rect->sizeDelta.y = 2.0f * gridPadding + rows * gridPitch.y;
}

}  // namespace game
