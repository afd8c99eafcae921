// The numbers, ids and names the whole game shares: events, modes, gameplay values, colours,
// analytics names, language codes and the configuration issued by the online services.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

namespace game {

// An aggregate of four 8-bit channels, 0 to 255 each, so a brace list fills them in the order r,
// g, b, a. Reordering the members would change the meaning of every such list.
struct Color32 {
    unsigned char r, g, b, a;
    // Compares member by member, so two colours that differ only in alpha are not equal.
    bool operator==(const Color32&) const = default;
    // The channels become floats before the division, so nothing is lost to integer arithmetic:
    // {0, 223, 255, 255} gives about (0, 0.875, 1, 1).
    glm::vec4 ToFloat() const { return glm::vec4(r, g, b, a) / 255.0f; }
};

// Only static constexpr members, so values are read as Constants::NAME without an object and are
// ready before any dynamic initialisation. Such members are implicitly inline, which lets many
// source files include this header without duplicate definitions.
struct Constants {
    // Event ids published on the bus.
    static constexpr int EVENT_TARGET_HIT = 1;
    // These ids are the keys under which EventManager files its listeners, so each event needs its
    // own number: with two events on one number, publishing either would call the listeners of
    // both.
    static constexpr int EVENT_TARGET_MISSED = 2;
    static constexpr int EVENT_TARGET_BONUS = 3;
    static constexpr int EVENT_TARGET_HIT_CENTER = 4;
    static constexpr int EVENT_BUNNY_HIT = 5;
    static constexpr int EVENT_BONUS_STONE_HIT = 6;
    static constexpr int EVENT_BONUS_TIME_HIT = 7;

    // Modes count from 1, so a zero matches none of them. They are plain ints like the event ids,
    // and the compiler cannot tell the two apart: MODE_BUNNY and EVENT_TARGET_BONUS are both 3.
    static constexpr int MODE_ENDLESS = 1;
    static constexpr int MODE_TIME = 2;
    static constexpr int MODE_BUNNY = 3;

    // Gameplay numbers.
    static constexpr int FIRST_HITS_COUNT = 2;
    static constexpr int MAX_TARGET_SCORE = 10;
    static constexpr int STONES_MAX = 3;
    static constexpr int TIME_CHALLENGE_SECONDS = 60;
    // MIN and MAX form a pair, 15 and 25 here; moving one past the other would leave no valid
    // range. The same holds for HITS_BETWEEN_BONUS_MIN and HITS_BETWEEN_BONUS_MAX, 2 and 8.
    static constexpr int TIME_BONUS_MIN = 15;
    static constexpr int TIME_BONUS_MAX = 25;
    static constexpr int HITS_BETWEEN_BONUS_MIN = 2;
    static constexpr int HITS_BETWEEN_BONUS_MAX = 8;
    static constexpr int BONUS_STONE_CHANCE = 75;
    static constexpr int BONUS_TIME_CHANCE = 60;
    static constexpr int BONUS_ITERATIONS = 5;
    static constexpr int STAR_CHANCE = 80;
    static constexpr int MAX_TARGET_ANIMATIONS = 16;
    static constexpr int SCORE_CENTER_TARGET = 15;
    // The four moving-target scores rise in steps of 30, from 60 to 150.
    static constexpr int SCORE_MOVING_SIDE_TARGET = 60;
    static constexpr int SCORE_MOVING_UP_DOWN_TARGET = 90;
    static constexpr int SCORE_MOVING_DIAG_TARGET = 120;
    static constexpr int SCORE_MOVING_RAND_TARGET = 150;
    static constexpr float TARGET_MOVE_SPEED = 2.5f;
    static constexpr float TARGET_MOVE_SPEED_BUNNY = 0.06f;
    static constexpr float CONSTANT_Z = 5.0f;
    static constexpr int STAR_PRICE_SLINGHOT = 100;
    // Five bonuses of 20, or two of 50, add up to the 100 of STAR_PRICE_SLINGHOT, so changing
    // either side shifts that balance.
    static constexpr int STARS_COUNT_SHARE_BONUS = 20;
    static constexpr int STARS_COUNT_GIFT_BONUS = 20;
    static constexpr int STARS_COUNT_VIDEO_BONUS = 20;
    static constexpr int STARS_COUNT_INVITE_BONUS = 50;
    static constexpr int MAX_SECONDS_TO_GIFT = 600;
    static constexpr int GIFT_SHOW_COUNT = 2;
    static constexpr int GAMES_BETWEEN_INTER_ADS = 5;
    // Zero means no answer yet, distinct from both answers. Compare with the names: a plain truth
    // test would count CONSENT_DISAGREE, which is 2, as a yes.
    static constexpr int CONSENT_NOT_SET = 0;
    static constexpr int CONSENT_AGREE = 1;
    static constexpr int CONSENT_DISAGREE = 2;
    // Each name carries its own value, so a new number calls for a new name. After 15 the values
    // go from 50 to 300 in steps of 50.
    static constexpr int SCORE_15 = 15;
    static constexpr int SCORE_50 = 50;
    static constexpr int SCORE_100 = 100;
    static constexpr int SCORE_150 = 150;
    static constexpr int SCORE_200 = 200;
    static constexpr int SCORE_250 = 250;
    static constexpr int SCORE_300 = 300;

    // Score pop-up colours.
    static constexpr Color32 COLOR_ADDSCORE{255, 248, 0, 255};
    static constexpr Color32 COLOR_CENTERSCORE{0, 223, 255, 255};

    // Analytics event and parameter names.
    static constexpr std::string_view ANALYTIC_EVENT_SCORE_0 = "score_0";
    static constexpr std::string_view ANALYTIC_EVENT_SCORE_10 = "score_10";
    static constexpr std::string_view ANALYTIC_EVENT_SCORE_20 = "score_20";
    static constexpr std::string_view ANALYTIC_EVENT_SCORE_50 = "score_50";
    static constexpr std::string_view ANALYTIC_EVENT_SCORE_100 = "score_100";
    static constexpr std::string_view ANALYTIC_EVENT_SCORE_150 = "score_150";
    static constexpr std::string_view ANALYTIC_EVENT_SCORE_200 = "score_200";
    static constexpr std::string_view ANALYTIC_EVENT_SCORE_SUPER = "score_super";
    static constexpr std::string_view ANALYTIC_EVENT_MODE_TIME = "mode_time";
    static constexpr std::string_view ANALYTIC_EVENT_MODE_BUNNY = "mode_bunny";
    // The text is not always the constant's name in lower case: this one drops the "ad", and
    // ANALYTIC_EVENT_SHARED_SKIN is "skin_shared". Search for both forms when tracing an event.
    static constexpr std::string_view ANALYTIC_EVENT_NO_INTER_AD = "no_inter";
    static constexpr std::string_view ANALYTIC_EVENT_NO_VIDEO = "no_video";
    static constexpr std::string_view ANALYTIC_EVENT_VIDEO_FAILED = "video_failed";
    static constexpr std::string_view ANALYTIC_EVENT_VIDEO_SKIPPED = "video_skipped";
    static constexpr std::string_view ANALYTIC_EVENT_NEW_SKIN = "new_skin";
    static constexpr std::string_view ANALYTIC_EVENT_1_SKINS = "1_skins";
    static constexpr std::string_view ANALYTIC_EVENT_5_SKINS = "5_skins";
    static constexpr std::string_view ANALYTIC_EVENT_10_SKINS = "10_skins";
    static constexpr std::string_view ANALYTIC_EVENT_NO_SKINS = "no_skins";
    static constexpr std::string_view ANALYTIC_EVENT_SHARED_SKIN = "skin_shared";
    static constexpr std::string_view ANALYTIC_EVENT_SHARED_SCORE = "score_shared";
    static constexpr std::string_view ANALYTIC_EVENT_STONE_BONUS = "stone_bonus";
    static constexpr std::string_view ANALYTIC_EVENT_TIME_BONUS = "time_bonus";
    static constexpr std::string_view ANALYTIC_EVENT_INVITE_SENT = "invite_sent";
    static constexpr std::string_view ANALYTIC_EVENT_GP_LOGIN_FAILURE = "gp_login_fail";
    static constexpr std::string_view ANALYTIC_EVENT_GP_ACHIEVE_FAILURE = "gp_achieve_fail";
    static constexpr std::string_view ANALYTIC_EVENT_GP_SCORE_FAILURE = "gp_score_failure";
    static constexpr std::string_view ANALYTIC_DATA_SKINS_COUNT = "skins_count";
    // Upper case, unlike the other analytics names; string comparison is case-sensitive, so
    // "score" would be a different key.
    static constexpr std::string_view ANALYTIC_DATA_SCORE = "SCORE";

    // Language codes.
    static constexpr std::string_view LANG_EN = "en";
    // Lower-case ISO 639-1 language codes, not country codes: Czech is "cs" rather than "cz",
    // Danish "da" rather than "dk", Swedish "sv" rather than "se".
    static constexpr std::string_view LANG_DE = "de";
    static constexpr std::string_view LANG_RU = "ru";
    static constexpr std::string_view LANG_CS = "cs";
    static constexpr std::string_view LANG_DA = "da";
    static constexpr std::string_view LANG_NL = "nl";
    static constexpr std::string_view LANG_ES = "es";
    static constexpr std::string_view LANG_FR = "fr";
    static constexpr std::string_view LANG_IT = "it";
    static constexpr std::string_view LANG_PL = "pl";
    static constexpr std::string_view LANG_PT = "pt";
    static constexpr std::string_view LANG_SV = "sv";
    static constexpr std::string_view LANG_TR = "tr";

    // Configuration the services and the store issue to the game. On this desktop build the
    // services are local stand-ins, so these only name things; none is a secret.
    static constexpr std::string_view ADMOB_INTERSTITIAL_ID = "tarvonix-local-interstitial";
    static constexpr std::string_view VIDEO_ADS_GAME_ID = "tarvonix-local-video";
    // A public site that always answers with a page: any body means the network is there.
    static constexpr std::string_view CONNECTIVITY_CHECK_URL = "https://example.com/";
    // APP_STORE_PAGE_PREFIX ends in "id=", so this is appended directly, with no separator.
    static constexpr std::string_view APP_GOOGLE_PLAY_ID = "com.tarvonix.slingshot";
    // The game's store page is this followed by its package id.
    static constexpr std::string_view APP_STORE_PAGE_PREFIX = "https://play.google.com/store/apps/details?id=";
    // A complete address of its own, not built from the prefix and package id, so a change to
    // APP_GOOGLE_PLAY_ID does not reach it.
    static constexpr std::string_view APP_GOOGLE_PLAY_URL = "https://tarvonix.example/play";
    static constexpr std::string_view APP_PRIVACY_URL = "https://tarvonix.example/privacy";
    // The leading number sign is part of the value.
    static constexpr std::string_view APP_HASHTAG = "#tarvonix";
};

}  // namespace game
