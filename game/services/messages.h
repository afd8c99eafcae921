// The ids of the localized texts.
#pragma once

#include <span>
#include <string_view>

namespace game {

// Gives the localized texts fixed numbers and offers the same pairs as data. The constants and the
// table in messages.cpp are kept in step by hand: a constant without an entry there compiles, but
// Name returns empty for it and All leaves it out.
struct Messages {
    static constexpr int SETTINGS = 1;
    static constexpr int BEST_SCORE = 2;
    static constexpr int LAST_SCORE = 3;
    static constexpr int GAME_MODES = 4;
    static constexpr int ENDLESS = 5;
    static constexpr int TIME = 6;
    static constexpr int HIGH = 7;
    static constexpr int GET_NEW = 8;
    static constexpr int NEW = 9;
    static constexpr int CUSTOM = 10;
    static constexpr int RATE = 11;
    static constexpr int NEW_REC = 12;
    static constexpr int CREDS = 13;
    static constexpr int PROGR_DESC = 14;
    static constexpr int GRAPH_DESC = 15;
    static constexpr int SFX = 16;
    static constexpr int SOUND_DESC = 17;
    static constexpr int QUIT = 18;
    static constexpr int MY_NEW_REC = 19;
    static constexpr int CAN_YOU_BEAT = 20;
    static constexpr int NEW_ITEM_SUBJ = 21;
    static constexpr int NEW_ITEM_BODY = 22;
    static constexpr int NO_INTERNET = 23;
    static constexpr int NO_NEW = 24;
    static constexpr int BUNNY = 25;
    // The numbering jumps from 25 to 27, so a loop over the ids should go through All rather than
    // count upwards.
    static constexpr int INVITE_TITLE = 27;
    static constexpr int INVITE_TEXT = 28;
    static constexpr int INVITE_BUTTON = 29;
    static constexpr int CONSENT_CAPTION = 30;
    static constexpr int CONSENT_1 = 31;
    static constexpr int CONSENT_2 = 32;
    static constexpr int CONSENT_3 = 33;
    static constexpr int PRIVACY = 34;
    static constexpr int AGREE = 35;
    static constexpr int DISAGREE = 36;
    static constexpr int CONSENT = 37;
    static constexpr int PRIVACY_B = 38;

    // The name views a string literal, so a copied entry stays valid for the whole run.
    struct Entry {
        int id;
        std::string_view name;
    };
    // Views the static table without copying it, in ascending order of id.
    static std::span<const Entry> All();
    // The constant's name ("SETTINGS"), or empty for an unknown id.
    static std::string_view Name(int id);
};

}  // namespace game
