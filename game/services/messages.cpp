/*
 * Holds the table that pairs text ids with the names of their constants, and answers lookups by
 * scanning it.
 */
#include "game/services/messages.h"

#include <array>

namespace game {

namespace {

// Id 26 has no entry, so a position can't be worked out from an id: 25 sits at index 24, but 27 at
// index 25. The array size must grow with the list, or an added entry does not compile.
constexpr std::array<Messages::Entry, 37> kEntries{{
    {1, "SETTINGS"},        {2, "BEST_SCORE"},  {3, "LAST_SCORE"},      {4, "GAME_MODES"},     {5, "ENDLESS"},
    {6, "TIME"},            {7, "HIGH"},        {8, "GET_NEW"},         {9, "NEW"},            {10, "CUSTOM"},
    {11, "RATE"},           {12, "NEW_REC"},    {13, "CREDS"},          {14, "PROGR_DESC"},    {15, "GRAPH_DESC"},
    {16, "SFX"},            {17, "SOUND_DESC"}, {18, "QUIT"},           {19, "MY_NEW_REC"},    {20, "CAN_YOU_BEAT"},
    {21, "NEW_ITEM_SUBJ"},  {22, "NEW_ITEM_BODY"}, {23, "NO_INTERNET"}, {24, "NO_NEW"},        {25, "BUNNY"},
    {27, "INVITE_TITLE"},   {28, "INVITE_TEXT"}, {29, "INVITE_BUTTON"}, {30, "CONSENT_CAPTION"}, {31, "CONSENT_1"},
    {32, "CONSENT_2"},      {33, "CONSENT_3"},  {34, "PRIVACY"},        {35, "AGREE"},         {36, "DISAGREE"},
    {37, "CONSENT"},        {38, "PRIVACY_B"},
}};

}  // namespace

std::span<const Messages::Entry> Messages::All() { return kEntries; }

std::string_view Messages::Name(int id) {
    for (const Entry& e : kEntries)
        if (e.id == id) return e.name;
    return {};
}

}  // namespace game
