// The ids the games service issued for this game's achievements and leaderboards. The local
// service (platform/games_service) knows them by these values; a build for another service
// changes them here.
#pragma once

#include <string_view>

namespace game {

struct GPSids {
    static constexpr std::string_view achievement_bulls_eye = "achievement_bulls_eye";
    static constexpr std::string_view achievement_100_points = "achievement_100_points";
    static constexpr std::string_view achievement_250_points = "achievement_250_points";
    static constexpr std::string_view leaderboard_protect_the_bunny_mode_highscores =
        "leaderboard_protect_the_bunny_mode_highscores";
    static constexpr std::string_view achievement_200_points = "achievement_200_points";
    static constexpr std::string_view achievement_3_bulls_eyes_in_a_row = "achievement_3_bulls_eyes_in_a_row";
    static constexpr std::string_view achievement_10_bulls_eyes_in_a_row = "achievement_10_bulls_eyes_in_a_row";
    static constexpr std::string_view achievement_5_bulls_eyes_in_a_row = "achievement_5_bulls_eyes_in_a_row";
    static constexpr std::string_view achievement_15_points = "achievement_15_points";
    static constexpr std::string_view leaderboard_time_mode_highscores = "leaderboard_time_mode_highscores";
    static constexpr std::string_view achievement_2_bulls_eyes_in_a_row = "achievement_2_bulls_eyes_in_a_row";
    static constexpr std::string_view achievement_50_points = "achievement_50_points";
    static constexpr std::string_view achievement_15_bulls_eyes_in_a_row = "achievement_15_bulls_eyes_in_a_row";
    static constexpr std::string_view achievement_150_points = "achievement_150_points";
    static constexpr std::string_view achievement_300_points = "achievement_300_points";
    static constexpr std::string_view leaderboard_endless_mode_highscores = "leaderboard_endless_mode_highscores";
};

}  // namespace game
