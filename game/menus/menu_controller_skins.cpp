// The menu controller's calls into the lottery (Customize: Init, Unselect, HasAvailableSkins) and
// the skin applier (Skinner: SetSkin), at the start-up, on the customize screen's entry and exit
// and after a cloud load. The scene sets `customize` and `skinner` (game/scene/skin_screens.cpp).
#include "game/menus/menu_controller.h"
#include "game/stars_skins/customize.h"
#include "game/stars_skins/skinner.h"

namespace game {

void MenuController::CustomizeInit() {
    if (customize) customize->Init();
}

void MenuController::CustomizeUnselect() {
    if (customize) customize->Unselect();
}

// Without the lottery no draw is possible: the customize screen opens on the collection.
bool MenuController::CustomizeHasAvailableSkins() const { return customize && customize->HasAvailableSkins(); }

void MenuController::SkinnerSetSkin() {
    if (skinner) skinner->SetSkin();
}

}  // namespace game
