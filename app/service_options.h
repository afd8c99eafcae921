// The online services' settings on the command line, shared by the window game and the
// headless game: sign-in off, the saved games' cloud folder, the connectivity check's address,
// the ad services' ids and the pages the game opens in the browser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

struct ServiceOptions {
    bool offline = false;         // --offline: sign-in to the games service fails
    std::string cloudDir;         // --cloud-dir: the saved games' folder; empty: <data dir>/cloud
    std::string connectivityUrl;  // --connectivity-url: empty: the game's own (a headless run has no network)
    std::string adUnitId;         // --ad-unit: the interstitial ad unit; empty: the game's own
    std::string videoGameId;      // --video-game-id: the rewarded videos' game id; empty: the game's own
    std::string privacyUrl;       // --privacy-url: the privacy policy's page; empty: the game's own
    std::string storeUrl;         // --store-url: the game's store page; empty: the game's own
    // --games-id NAME=ID, repeatable: the games service's id for one achievement or leaderboard
    // (NAME as the game calls it); the last one given for a name counts.
    std::vector<std::pair<std::string, std::string>> gamesIds;
};

// When args[i] is one of these options, reads it and its value into `options`, leaves i on its
// last word and returns true; `error` is then set when the value is not usable. Returns false
// for any other word.
bool ParseServiceOption(const std::vector<std::string>& args, std::size_t& i, ServiceOptions& options,
                        std::string& error);

// Whether the connectivity check may use this address: https anywhere, or plain http to this
// machine only (a test's server); `why` says why not.
bool IsUsableConnectivityUrl(std::string_view url, std::string* why);

// Whether a page the player's browser is given may be this address: https only.
bool IsUsablePageUrl(std::string_view url, std::string* why);

// The longest id --games-id takes.
inline constexpr std::size_t kMaxGamesIdLength = 128;

// Reads one --games-id value, NAME=ID, into `ids` (replacing an earlier id for NAME); `why` says
// why it is not usable.
bool ParseGamesId(std::string_view value, std::vector<std::pair<std::string, std::string>>& ids, std::string* why);

// The options' lines of a --help text.
extern const char* const kServiceOptionsHelp;

}  // namespace app
