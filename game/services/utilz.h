// Small helpers of the services: the rewarded-video service's start-up.
#pragma once

namespace game {

struct Utilz {
    // Initialises the rewarded-video service with the game id (the app's setting, else the
    // game's own); nothing happens without a video service.
    static void InitializeVideoAds();
};

}  // namespace game
