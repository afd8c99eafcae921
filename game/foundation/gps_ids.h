// The ids the games service issued for this game's achievements and leaderboards: the build's
// defaults below, each of which the settings may replace (`--games-id NAME=ID`). The game names
// an entry by its default and asks Id() for the one to report.
#pragma once

#include <array>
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

    struct Entry {
        std::string_view name;  // the constant's name, as the settings name it
        std::string_view id;    // the build's default
    };
    // Every constant, in declaration order.
    static constexpr std::array<Entry, 16> all = {{
        {"achievement_bulls_eye", achievement_bulls_eye},
        {"achievement_100_points", achievement_100_points},
        {"achievement_250_points", achievement_250_points},
        {"leaderboard_protect_the_bunny_mode_highscores", leaderboard_protect_the_bunny_mode_highscores},
        {"achievement_200_points", achievement_200_points},
        {"achievement_3_bulls_eyes_in_a_row", achievement_3_bulls_eyes_in_a_row},
        {"achievement_10_bulls_eyes_in_a_row", achievement_10_bulls_eyes_in_a_row},
        {"achievement_5_bulls_eyes_in_a_row", achievement_5_bulls_eyes_in_a_row},
        {"achievement_15_points", achievement_15_points},
        {"leaderboard_time_mode_highscores", leaderboard_time_mode_highscores},
        {"achievement_2_bulls_eyes_in_a_row", achievement_2_bulls_eyes_in_a_row},
        {"achievement_50_points", achievement_50_points},
        {"achievement_15_bulls_eyes_in_a_row", achievement_15_bulls_eyes_in_a_row},
        {"achievement_150_points", achievement_150_points},
        {"achievement_300_points", achievement_300_points},
        {"leaderboard_endless_mode_highscores", leaderboard_endless_mode_highscores},
    }};

    // Whether `name` is one of the constants' names.
    static constexpr bool IsName(std::string_view name) {
        for (const Entry& e : all)
            if (e.name == name) return true;
        return false;
    }
    // The id to report for the constant whose default is `defaultId`: the settings' id for its
    // name if they give one, else the default itself.
    static std::string_view Id(std::string_view defaultId);
};

}  // namespace game
