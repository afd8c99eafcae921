/*
 * Picks the game id as a view, without copying the string; the application's services must be set
 * up before it is called.
 */
#include "game/services/utilz.h"

#include "engine/core/application.h"
#include "game/foundation/constants.h"
#include "platform/ads/rewarded_video.h"

namespace game {

void Utilz::InitializeVideoAds() {
    auto& services = engine::Application::services();
    if (!services.rewardedVideo) return;
    const std::string_view gameId =
        services.videoAdsGameId.empty() ? Constants::VIDEO_ADS_GAME_ID : std::string_view(services.videoAdsGameId);
    services.rewardedVideo->Initialize(gameId);
}

}  // namespace game
