// PENDING (rewards issue): SetBonusState and SetRandTime are filled in here.
#include "game/menus/bonus_button.h"

namespace game {

void BonusButton::SetBonusState(bool /*val*/, int /*numStars*/) {}

void BonusButton::SetRandTime() {}

}  // namespace game
