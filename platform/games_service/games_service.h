// The online games service as the game calls it: achievements and leaderboards reported by id,
// with result callbacks delivered on the main loop.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

class GamesService {
public:
    virtual ~GamesService() = default;
    // Progress 100 completes an achievement. `done` gets true on success.
    virtual void ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) = 0;
};

}  // namespace platform
