// PENDING (rewards issue): the menu controller's rewards (gift, video, share, invite) and its
// games-service operations (sign-in, score achievements, leaderboards, their screens). The main
// panel's sequences, the start-up, the customize exit and the cloud load already call these where
// they should, and the scene binds GiftButton, VideoButton, ShareButton, InviteButton,
// AchievementsButton and LeaderboardsButton to the last six; only the bodies below are missing.
#include "game/menus/menu_controller.h"

namespace game {

void MenuController::SetGiftReady(bool val) { giftReady = val; }

void MenuController::SetGiftButtonTimeText(int time) { giftTimeSpan = time; }

Sequence MenuController::GiftCountDown(int /*time*/) { co_return; }

void MenuController::ActivateVideoButton(bool /*val*/) {}

void MenuController::GiftButtonClicked() {}

void MenuController::VideoButtonCLicked() {}

void MenuController::ShareButtonClicked() {}

void MenuController::InviteButtonClicked() {}

void MenuController::GPActivate() {}

void MenuController::ScoreAnalyticEvent() {}

void MenuController::HandleScoreAchievement() {}

void MenuController::HandleScorePosting() {}

void MenuController::ShowAchievements() {}

void MenuController::ShowScores() {}

}  // namespace game
