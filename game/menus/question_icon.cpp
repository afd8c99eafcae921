/*
 * Matches the icon to the menu's window state on enabling and every frame after: RATE takes
 * rateSprite, other states quitSprite.
 */
#include "game/menus/question_icon.h"

#include "engine/ui/widgets.h"
#include "game/menus/menu_controller.h"

namespace game {

void QuestionIcon::Refresh() {
    if (!icon || !menu) return;
    const Sprite* want = menu->windowState == MenuController::WindowState::RATE ? rateSprite : quitSprite;
    if (want && icon->sprite != want) icon->sprite = want;
}

}  // namespace game
