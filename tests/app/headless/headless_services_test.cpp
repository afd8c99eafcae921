// The online services in a headless run: their options, the trace's "service" lines of a run
// without network (the same bytes every time), and a run pointed at a server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/headless.h"
#include "app/service_options.h"
#include "engine/render/screen.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/support/test_platform.h"

namespace app::headless {
namespace {

using nlohmann::json;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<json> ServiceLines(const std::string& trace, const std::string& service) {
    std::vector<json> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line);
        if (j["kind"] == "service" && j["service"] == service) out.push_back(std::move(j));
    }
    return out;
}

OptionsResult Parse(std::vector<std::string> args) {
    args.insert(args.begin(), {"tarvonix", "--headless"});
    return ParseHeadlessOptions(args);
}

TEST(ServiceOptionsTest, AreReadAlongTheHeadlessOnes) {
    const OptionsResult ok = Parse({"--seconds", "1", "--offline", "--cloud-dir", "/sync/tarvonix", "--connectivity-url",
                                    "http://127.0.0.1:8080/check", "--ad-unit", "unit-7", "--video-game-id", "game-9"});
    ASSERT_TRUE(ok.options) << ok.error;
    const ServiceOptions& s = ok.options->services;
    EXPECT_TRUE(s.offline);
    EXPECT_EQ(s.cloudDir, "/sync/tarvonix");
    EXPECT_EQ(s.connectivityUrl, "http://127.0.0.1:8080/check");
    EXPECT_EQ(s.adUnitId, "unit-7");
    EXPECT_EQ(s.videoGameId, "game-9");
    const OptionsResult defaults = Parse({});
    ASSERT_TRUE(defaults.options);
    EXPECT_FALSE(defaults.options->services.offline);
    EXPECT_TRUE(defaults.options->services.cloudDir.empty());
    EXPECT_TRUE(defaults.options->services.connectivityUrl.empty());

    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Bad> bad = {
        {{"--cloud-dir"}, "--cloud-dir needs a value"},
        {{"--cloud-dir", ""}, "--cloud-dir needs a value that is not empty"},
        {{"--connectivity-url", "http://example.com/"},
         "--connectivity-url cannot be http://example.com/: plain http is only for this machine (localhost, "
         "127.x.x.x, [::1]); use https"},
        {{"--connectivity-url", "http://127.0.0.1.example.com/"},
         "--connectivity-url cannot be http://127.0.0.1.example.com/: plain http is only for this machine (localhost, "
         "127.x.x.x, [::1]); use https"},
        {{"--connectivity-url", "ftp://example.com/"},
         "--connectivity-url cannot be ftp://example.com/: it is neither https nor http"},
        {{"--connectivity-url", "example.com"},
         "--connectivity-url cannot be example.com: it is not an address such as https://example.com/"},
        {{"--connectivity-url", "https://me:secret@example.com/"},
         "--connectivity-url cannot be https://me:secret@example.com/: it carries a user name or password"},
        {{"--connectivity-url", "https:///path"}, "--connectivity-url cannot be https:///path: it names no host"},
    };
    for (const Bad& b : bad) {
        const OptionsResult r = Parse(b.args);
        EXPECT_FALSE(r.options) << b.error;
        EXPECT_EQ(r.error, b.error);
    }
}

TEST(ServiceOptionsTest, PlainHttpOnlyToThisMachine) {
    struct Case {
        const char* url;
        bool usable;
    };
    for (const Case& c : std::vector<Case>{{"https://example.com/", true},
                                           {"HTTPS://Example.com:443/x?y", true},
                                           {"http://localhost:9/", true},
                                           {"http://LOCALHOST/", true},
                                           {"http://127.0.0.1/", true},
                                           {"http://127.200.3.4:80", true},
                                           {"http://[::1]:8080/", true},
                                           {"http://128.0.0.1/", false},
                                           {"http://localhost.example.com/", false},
                                           {"http://[::2]/", false},
                                           {"http://10.0.0.1/", false}}) {
        EXPECT_EQ(IsUsableConnectivityUrl(c.url, nullptr), c.usable) << c.url;
    }
}

TEST(ServiceOptionsTest, GamesIdsNameAnAchievementOrLeaderboardAndTheLastOneCounts) {
    const OptionsResult ok = Parse({"--games-id", "achievement_50_points=CgkI-50.pts", "--games-id",
                                    "leaderboard_time_mode_highscores=CgkIlb:time", "--games-id",
                                    "achievement_50_points=CgkI50b"});
    ASSERT_TRUE(ok.options) << ok.error;
    EXPECT_EQ(ok.options->services.gamesIds,
              (std::vector<std::pair<std::string, std::string>>{{"achievement_50_points", "CgkI50b"},
                                                                {"leaderboard_time_mode_highscores", "CgkIlb:time"}}));
    EXPECT_TRUE(Parse({}).options->services.gamesIds.empty());
    struct Bad {
        std::string value;
        std::string why;
    };
    const std::vector<Bad> bad = {
        {"achievement_50_points", "it is not NAME=ID"},
        {"achievement_51_points=x", "the game has no achievement or leaderboard named achievement_51_points"},
        {"=x", "the game has no achievement or leaderboard named "},
        {"achievement_50_points=", "an id is 1 to 128 characters"},
        {"achievement_50_points=" + std::string(129, 'a'), "an id is 1 to 128 characters"},
        {"achievement_50_points=a b", "an id holds only letters, digits, _ - . and :"},
        {"achievement_50_points=a\nb", "an id holds only letters, digits, _ - . and :"},
        {"achievement_50_points=\"x\"", "an id holds only letters, digits, _ - . and :"},
    };
    for (const Bad& b : bad) {
        const OptionsResult r = Parse({"--games-id", b.value});
        EXPECT_FALSE(r.options) << b.value;
        EXPECT_EQ(r.error, "--games-id cannot be " + b.value + ": " + b.why);
    }
    EXPECT_TRUE(Parse({"--games-id", "achievement_50_points=" + std::string(128, 'a')}).options);
}

class HeadlessServices : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
    // `realTime`: frames paced by the wall clock, as in a window, so that a real answer comes
    // within the run's game time.
    std::string Run(const std::string& name, ServiceOptions services, double seconds = 7.0, bool realTime = false) {
        HeadlessOptions o;
        if (realTime) {
            const auto start = std::chrono::steady_clock::now();
            o.afterFrame = [start](std::uint64_t, double gameSeconds) {
                std::this_thread::sleep_until(start + std::chrono::duration<double>(gameSeconds));
            };
        }
        o.dataDir = Path(name);
        o.seed = 4;
        o.autoplay = true;
        o.seconds = seconds;
        o.tracePath = Path(name + ".jsonl");
        o.services = std::move(services);
        const RunResult r = headless::Run(o);
        EXPECT_EQ(r.exitCode, 0) << r.error << r.summary;
        return ReadAll(o.tracePath);
    }

    test_support::TempDir dir;

private:
};

TEST_F(HeadlessServices, WithoutNetworkTheCheckFailsEveryTwoSecondsTheSameWayEachRun) {
    const std::string first = Run("a", {});
    EXPECT_EQ(first, Run("b", {}));
    const std::vector<json> http = ServiceLines(first, "http");
    // Tries at 0, 2, 4 and 6 s: a call and its answer each.
    ASSERT_EQ(http.size(), 8u) << first.substr(0, 2000);
    for (std::size_t i = 0; i < http.size(); i += 2) {
        EXPECT_EQ(http[i]["op"], "Get");
        EXPECT_FALSE(http[i].contains("ok"));
        EXPECT_EQ(http[i]["fields"]["url"], "https://example.com/");
        EXPECT_EQ(http[i]["t"].get<double>(), 2.0 * static_cast<double>(i / 2));
        EXPECT_EQ(http[i + 1]["ok"], false);
        EXPECT_EQ(http[i + 1]["fields"]["error"], "no network in this run");
    }
    EXPECT_NE(first.find("\"text\":\"Internet ERROR!: no network in this run\""), std::string::npos);
    const std::vector<json> ads = ServiceLines(first, "interstitial");
    ASSERT_FALSE(ads.empty());
    EXPECT_EQ(ads[0]["op"], "CreateInterstitial");
    EXPECT_EQ(ads[0]["fields"]["adUnit"], "tarvonix-local-interstitial");
    EXPECT_TRUE(ServiceLines(first, "video").empty()) << "never initialised without a network";
}

TEST_F(HeadlessServices, TheGameSignsInASecondAfterStartUnlessOffline) {
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        const std::string trace = Run(offline ? "off" : "on", {.offline = offline}, 2.0);
        std::vector<std::string> ops;
        const std::vector<json> games = ServiceLines(trace, "games");
        for (const json& line : games) ops.push_back(line["op"].get<std::string>() + (line.contains("ok") ? (line["ok"] ? " ok" : " failed") : ""));
        ASSERT_GE(ops.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 4),
                  (std::vector<std::string>{"Configure", "Activate", "Authenticate",
                                            offline ? "Authenticate failed" : "Authenticate ok"}));
        EXPECT_NEAR(games[2]["t"].get<double>(), 1.0, 1.0 / 60 + 1e-3);  // the trace keeps 4 decimals
        EXPECT_EQ(games[3]["fields"]["user"], offline ? "" : "Player");
        const char* line = offline ? "------------- GP LOGIN FAILURE!" : "+++++++++++++ GP LOGIN SUCCESS!";
        EXPECT_NE(trace.find(std::string("\"text\":\"") + line + "\""), std::string::npos);
    }
}

TEST_F(HeadlessServices, ALoopbackAddressBringsTheVideosUpOnceWithTheConfiguredIds) {
    platform::http_testing::LoopbackServer server({platform::http_testing::Ok("<html>up</html>")});
    const std::string trace =
        Run("c", {.connectivityUrl = server.Url("/up"), .adUnitId = "unit-7", .videoGameId = "game-9"}, 2.0, true);
    const std::vector<json> http = ServiceLines(trace, "http");
    ASSERT_EQ(http.size(), 2u);
    EXPECT_EQ(http[0]["fields"]["url"], server.Url("/up"));
    EXPECT_EQ(http[1]["ok"], true);
    EXPECT_EQ(http[1]["fields"]["bytes"], 15);
    const std::vector<json> video = ServiceLines(trace, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["op"], "Initialize");
    EXPECT_EQ(video[0]["fields"]["gameId"], "game-9");
    EXPECT_EQ(ServiceLines(trace, "interstitial")[0]["fields"]["adUnit"], "unit-7");
    EXPECT_NE(trace.find("\"text\":\"Internet seems to be working!\""), std::string::npos);
    EXPECT_EQ(server.connections(), 1);
}

// Online from the start, the interstitial loads at the first play and its house ad comes up at
// the fifth showing of the main panel: the built-in player closes it and plays on.
TEST_F(HeadlessServices, TheBuiltInPlayerClosesTheHouseAdAndPlaysOn) {
    platform::http_testing::LoopbackServer server({platform::http_testing::Ok("<html>up</html>")});
    HeadlessOptions o;
    // Paced by the wall clock for the first second only, so that the check's real answer has
    // come before the first play.
    const auto start = std::chrono::steady_clock::now();
    o.afterFrame = [start](std::uint64_t, double gameSeconds) {
        if (gameSeconds < 1.0) std::this_thread::sleep_until(start + std::chrono::duration<double>(gameSeconds));
    };
    o.dataDir = Path("ad");
    o.seed = 4;
    o.autoplay = true;
    o.skill = 0.0f;  // short rounds
    o.rounds = 6;
    o.secondsLimit = 600.0;
    o.tracePath = Path("ad.jsonl");
    o.services = {.connectivityUrl = server.Url("/up")};
    const RunResult r = headless::Run(o);
    ASSERT_EQ(r.exitCode, 0) << r.error << r.summary;
    const json summary = json::parse(r.summary);
    // A first launch: the tutorial round, then the first panel; the fifth showing follows the
    // fifth round, and a sixth is played after the ad.
    EXPECT_EQ(summary["rounds"]["endless"], 6) << r.summary;
    EXPECT_EQ(summary["warnings"], 0) << "no tap refused, no time limit: " << r.summary;
    const std::string trace = ReadAll(o.tracePath);
    int shows = 0, closes = 0;
    for (const json& line : ServiceLines(trace, "interstitial"))
        if (line["op"] == "Show" && line["fields"]["loaded"] == true) ++shows;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const json j = json::parse(line);
        if (j["kind"] == "input" && j["op"] == "click" && j["name"] == "AdCloseButton") ++closes;
    }
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_NE(trace.find("INTER Closed"), std::string::npos);
}

}  // namespace
}  // namespace app::headless
