// PENDING (skins issue): the menu controller's calls into the lottery (Customize: Init, Unselect,
// HasAvailableSkins) and the skin applier (Skinner: SetSkin). The controller calls these four at
// the start-up, on the customize screen's entry and exit and after a cloud load; once the lottery
// and the skinner exist, the scene sets `customize` and `skinner` and these forward to them.
#include "game/menus/menu_controller.h"

namespace game {

void MenuController::CustomizeInit() {}

void MenuController::CustomizeUnselect() {}

// No draw is possible until the lottery exists: the customize screen opens on the collection.
bool MenuController::CustomizeHasAvailableSkins() const { return false; }

void MenuController::SkinnerSetSkin() {}

}  // namespace game
