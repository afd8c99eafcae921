/*
 * Turns command-line words into a ServiceOptions, refusing values the services could not use. A
 * caller walks its argument list and offers each position to ParseServiceOption, which stores
 * simple values itself and passes addresses and NAME=ID pairs to the checkers below. A checker
 * returns false and puts half a sentence in `why`; the parser completes it with the option and the
 * value. A refused value leaves the options as they were, because each check runs before anything
 * is stored.
 */
#include "app/service_options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "game/foundation/gps_ids.h"
#include "platform/os/url_opener.h"

namespace app {

// A const pointer at namespace scope would be private to this file; the extern declaration in the
// header is what lets other files link to it.
const char* const kServiceOptionsHelp =
    "  --offline         sign-in to the games service fails (no achievements, no cloud save)\n"
    "  --cloud-dir DIR   the saved games' folder (default DATA_DIR/cloud); a folder a sync\n"
    "                    tool shares lets another install load this one's progress\n"
    "  --connectivity-url URL\n"
    "                    the address the start-up connectivity check reads: https, or http to\n"
    "                    this machine (default https://example.com/; a headless run has no\n"
    "                    network unless this is given)\n"
    "  --ad-unit ID      the interstitial ad unit (default the game's own)\n"
    "  --video-game-id ID\n"
    "                    the rewarded videos' game id (default the game's own)\n"
    "  --privacy-url URL the privacy policy's page (https; default the game's own)\n"
    "  --store-url URL   the game's page in the app store, opened by the rate question (https;\n"
    "                    default the game's own)\n"
    "  --games-id NAME=ID\n"
    "                    the games service's id for one achievement or leaderboard, NAME as\n"
    "                    the game calls it (achievement_50_points, leaderboard_time_mode_highscores,\n"
    "                    ...); repeat for more (default the game's own)\n";

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool IsLoopback(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    in_addr v4{};
    return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

}  // namespace

// Cuts the address down step by step: scheme, then authority, then host. `why` may be null, and is
// written only on refusal.
bool IsUsableConnectivityUrl(std::string_view url, std::string* why) {
    auto fail = [&](std::string message) {
        if (why) *why = std::move(message);
        return false;
    };
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return fail("it is not an address such as https://example.com/");
    const std::string scheme = Lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 3);
    // The authority ends at the first of these marks; with none of them find_first_of gives npos
    // and substr keeps the whole rest.
    const std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        return fail("it carries a user name or password");
    std::string_view host = authority;
    // An IPv6 address has colons of its own, so its end is found by the bracket and not by the
    // last colon: [::1]:8080 becomes [::1].
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return fail("its host is not closed by ]");
        host = host.substr(0, close + 1);
    } else if (const std::size_t port = host.rfind(':'); port != std::string_view::npos) {
        host = host.substr(0, port);
    }
    if (host.empty()) return fail("it names no host");
    if (scheme == "https") return true;
    if (scheme != "http") return fail("it is neither https nor http");
    // Plain http only where nothing crosses a network: a server the tests run on this machine.
    if (IsLoopback(Lower(host))) return true;
    return fail("plain http is only for this machine (localhost, 127.x.x.x, [::1]); use https");
}

// Stricter than the connectivity check: plain http is refused even for this machine.
bool IsUsablePageUrl(std::string_view url, std::string* why) {
    auto fail = [&](std::string message) {
        if (why) *why = std::move(message);
        return false;
    };
    if (!platform::IsWebPageUrl(url)) return fail("it is not a web address such as https://example.com/page");
    if (Lower(url.substr(0, 8)) != "https://") return fail("a page for the player's browser must be https");
    // The prefix just matched proves there are at least 8 characters, so this substr cannot throw.
    std::string_view host = url.substr(8);
    host = host.substr(0, host.find_first_of("/?#"));
    if (host.find('@') != std::string_view::npos) return fail("it carries a user name or password");
    return true;
}

// Splits at the first =, so a second one falls into the id and is refused there by the character
// check. `ids` is touched only after the name and the id have both passed.
bool ParseGamesId(std::string_view value, std::vector<std::pair<std::string, std::string>>& ids, std::string* why) {
    auto fail = [&](std::string message) {
        if (why) *why = std::move(message);
        return false;
    };
    const std::size_t eq = value.find('=');
    if (eq == std::string_view::npos) return fail("it is not NAME=ID");
    const std::string_view name = value.substr(0, eq);
    const std::string_view id = value.substr(eq + 1);
    if (!game::GPSids::IsName(name)) return fail("the game has no achievement or leaderboard named " + std::string(name));
    // The message has the value of kMaxGamesIdLength written out, so the two change together.
    if (id.empty() || id.size() > kMaxGamesIdLength) return fail("an id is 1 to 128 characters");
    // Ids are the service's tokens: letters, digits and a few marks, nothing a log or trace would mangle.
    if (!std::all_of(id.begin(), id.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
        }))
        return fail("an id holds only letters, digits, _ - . and :");
    // Replacing in place keeps one entry for each name, and the last id given wins.
    for (auto& [known, old] : ids) {
        if (known == name) {
            old = std::string(id);
            return true;
        }
    }
    ids.emplace_back(std::string(name), std::string(id));
    return true;
}

// The result tells whether the word was one of these options, not whether its value was good: a
// bad value also returns true, with `error` set. `error` is not cleared on success, so the caller
// passes it in empty and looks at it after each true.
bool ParseServiceOption(const std::vector<std::string>& args, std::size_t& i, ServiceOptions& options,
                        std::string& error) {
    const std::string& arg = args[i];
    if (arg == "--offline") {
        options.offline = true;
        return true;
    }
    const bool known = arg == "--cloud-dir" || arg == "--connectivity-url" || arg == "--ad-unit" ||
                       arg == "--video-game-id" || arg == "--privacy-url" || arg == "--store-url" ||
                       arg == "--games-id";
    if (!known) return false;
    // With no word left, i stays on the option itself, which is then the last word.
    if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return true;
    }
    // Leaves i on the value, so the caller's own increment passes it: for --cloud-dir saves
    // --offline, i goes from 0 to 1 here and the next call reads word 2.
    const std::string& value = args[++i];
    if (value.empty()) {
        error = arg + " needs a value that is not empty";
        return true;
    }
    if (arg == "--cloud-dir") {
        options.cloudDir = value;
    } else if (arg == "--connectivity-url") {
        std::string why;
        if (!IsUsableConnectivityUrl(value, &why)) {
            error = "--connectivity-url cannot be " + value + ": " + why;
            return true;
        }
        options.connectivityUrl = value;
    } else if (arg == "--privacy-url" || arg == "--store-url") {
        std::string why;
        if (!IsUsablePageUrl(value, &why)) {
            error = arg + " cannot be " + value + ": " + why;
            return true;
        }
        (arg == "--privacy-url" ? options.privacyUrl : options.storeUrl) = value;
    } else if (arg == "--games-id") {
        std::string why;
        if (!ParseGamesId(value, options.gamesIds, &why)) {
            error = "--games-id cannot be " + value + ": " + why;
            return true;
        }
    } else if (arg == "--ad-unit") {
        options.adUnitId = value;
    } else {
        // Only --video-game-id is left by now. A new option added to `known` without a branch of
        // its own would end up here and overwrite this id.
        options.videoGameId = value;
    }
    return true;
}

}  // namespace app
