// Signing in to the games service, and what a new record reports: the score's analytics band,
// one score achievement, the post to the mode's leaderboard; signed out, and a second sign-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/foundation/gps_ids.h"
#include "game/round/timer.h"
#include "platform/games_service/local_games_service.h"
#include "platform/log/log.h"
#include "tests/game/menus/rewards_support.h"

namespace {

using platform::ScriptedOp;
using rewards::Launches;
using test_support::GameHarness;

// Keeps the calls in the order they were made and keeps repeats, so a caller can read front() as
// the first request and back() as the latest, and comparing the whole vector also proves that
// nothing extra was sent.
std::vector<std::string> Ids(const platform::ScriptedGamesService& s, ScriptedOp op) {
    std::vector<std::string> out;
    for (const platform::ScriptedCall& c : s.calls)
        if (c.op == op) out.push_back(c.id);
    return out;
}

// Matches whole lines only, at Info level. "GP LOGIN SUCCESS!" therefore does not count the line
// that carries plus signs in front of it, which lets the tests tell the two sign-in answers apart.
int Lines(const platform::ScopedLogCapture& log, std::string_view line) {
    const auto lines = test_support::LinesAt(log, platform::LogLevel::Info);
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(GamesSignIn, SignsInOneSecondAfterStartAndOnlyOnce) {
    Launches l;
    // Scripted before Launch so that the start-up sign-in already meets it. A held answer waits
    // for ReleaseHeld(), which opens a gap between request and answer where the state can be
    // checked.
    l.games.script(ScriptedOp::Authenticate).delivery = platform::Delivery::Held;
    platform::ScopedLogCapture log;
    GameHarness& game = l.Launch();
    EXPECT_TRUE(l.games.configured);
    EXPECT_TRUE(l.games.config.enableSavedGames);
    EXPECT_TRUE(l.games.config.debugLog);
    EXPECT_TRUE(l.games.activated);
    EXPECT_EQ(l.games.Count(ScriptedOp::Authenticate), 0) << "not before a second of game time";
    // The two waits straddle the delay: at 0.9 s nothing has been asked, and at 1.1 s in all the
    // single request is out.
    game.Seconds(0.9f);
    EXPECT_EQ(l.games.Count(ScriptedOp::Authenticate), 0);
    game.Seconds(0.2f);
    ASSERT_EQ(l.games.Count(ScriptedOp::Authenticate), 1);
    EXPECT_FALSE(l.gm().GPActivated) << "the answer has not come";

    // A second activation while the answer is on its way starts nothing.
    l.menu().GPActivate();
    // Longer than the one-second delay, so a second sign-in scheduled by the call above would have
    // shown up by now.
    game.Seconds(1.5f);
    EXPECT_EQ(l.games.Count(ScriptedOp::Authenticate), 1);

    // The return value is the number of answers let go; 1 confirms that a single request was
    // pending.
    EXPECT_EQ(l.games.ReleaseHeld(), 1);
    game.Frames(1);
    EXPECT_TRUE(l.gm().GPActivated);
    EXPECT_NE(l.gm().gpgSaveSystem, nullptr) << "the cloud save comes with the sign-in";
    EXPECT_EQ(Lines(log, "+++++++++++++ GP LOGIN SUCCESS!"), 1);

    // And after it, neither.
    const std::size_t lines = l.serviceLines.lines.size();
    l.menu().GPActivate();
    // The wait again outlasts the start delay, so a late request would be caught as well as an
    // immediate one.
    game.Seconds(1.5f);
    EXPECT_EQ(l.games.Count(ScriptedOp::Authenticate), 1);
    EXPECT_EQ(l.serviceLines.lines.size(), lines) << "no Configure, no Activate";
    // Every call and answer reached the service's observer.
    const std::vector<std::string> expected = {"games Configure savedGames=true debugLog=true", "games Activate",
                                               "games Authenticate", "games Authenticate ok"};
    // The observer's log is narrowed to lines that begin with "games ", then compared whole and in
    // order. Both extra GPActivate() calls lie before this point, so a repeated Configure,
    // Activate or Authenticate would lengthen the list.
    std::vector<std::string> games;
    for (const std::string& line : l.serviceLines.lines)
        if (line.rfind("games ", 0) == 0) games.push_back(line);
    EXPECT_EQ(games, expected);
}

TEST(GamesSignIn, AFailedSignInIsCountedLoggedAndNotRetried) {
    Launches l;
    l.games.script(ScriptedOp::Authenticate).succeed = false;
    platform::ScopedLogCapture log;
    GameHarness& game = l.Launch();
    // Past the one-second delay, so the request has gone out and its refusal has been handled.
    game.Seconds(1.5f);
    EXPECT_FALSE(l.gm().GPActivated);
    EXPECT_EQ(l.analytics.Count("gp_login_fail"), 1);
    EXPECT_EQ(Lines(log, "------------- GP LOGIN FAILURE!"), 1);
    // Five more seconds leave room for several one-second delays; a retry on that delay would
    // raise the count above 1.
    game.Seconds(5.0f);
    EXPECT_EQ(l.games.Count(ScriptedOp::Authenticate), 1);
}

TEST(GamesSignIn, TheOtherSignInAnswerLogsItsOwnLines) {
    Launches l;
    // The start-up request can get no answer, so the lines and events counted below come from the
    // direct GPAuthCallback calls alone.
    l.games.script(ScriptedOp::Authenticate).delivery = platform::Delivery::Never;
    l.Launch();
    platform::ScopedLogCapture log;
    l.menu().GPAuthCallback(false);
    EXPECT_EQ(Lines(log, "GP LOGIN FAILURE!"), 1);
    EXPECT_EQ(l.analytics.Count("gp_login_fail"), 1);
    EXPECT_FALSE(l.gm().GPActivated);
    // A success after a failure is still accepted: the flag goes from false to true.
    l.menu().GPAuthCallback(true);
    EXPECT_EQ(Lines(log, "GP LOGIN SUCCESS!"), 1);
    EXPECT_TRUE(l.gm().GPActivated);
}

// A round in the time challenge up to `points`, then the clock's end and a miss that ends it.
void TimeRound(Launches& l, int points) {
    // The assertions in this helper return from the helper only, not from the test that called it,
    // so a caller has to check for a fatal failure before it relies on the round.
    l.ChooseMode("ModeTimeButton");
    ASSERT_EQ(l.gm().mode, game::Constants::MODE_TIME);
    l.game->Play();
    l.ScoreTo(points, true);
    game::Timer& timer = *l.game->refs().timer;
    // The cap of 12,000 frames turns a clock that never runs out into a failed assertion on the
    // next line instead of an endless loop.
    for (int i = 0; i < 200 * 60 && !timer.timeRunOut; ++i) l.game->Frames(1);
    ASSERT_TRUE(timer.timeRunOut);
    ASSERT_EQ(l.player->Miss(), rounds::Outcome::Miss);
    // The main panel does not come up at the instant of the miss, so time is run before it is
    // looked for.
    l.game->Seconds(1.2f);
    ASSERT_TRUE(l.Shown("MainPanel"));
}

TEST(GamesRecord, ARecordOf57InTheTimeChallenge) {
    Launches l;
    GameHarness& game = l.Launch();
    // Gets past the start-up delay so that the record is made while signed in; a signed-out record
    // takes another path and asks for no achievement.
    game.Seconds(1.5f);
    ASSERT_TRUE(l.gm().GPActivated);
    // Events before this index belong to the launch and the sign-in and are left out of the band
    // count.
    const std::size_t mark = l.analytics.events.size();
    TimeRound(l, 57);
    // Stops here if an assertion inside TimeRound failed, since the checks below would then judge
    // an unfinished round.
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_EQ(l.gm().GetBestScoreTime(), 57);
    game.Frames(2);  // the answers arrive on the main loop

    int banded = 0;
    // Events are picked by the "score_" prefix, not by the expected name, so a second band sent
    // for the same record would be counted and fail the test.
    for (std::size_t i = mark; i < l.analytics.events.size(); ++i) {
        const rewards::Event& e = l.analytics.events[i];
        if (e.name.rfind("score_", 0) != 0) continue;
        ++banded;
        EXPECT_EQ(e.name, "score_50");
        EXPECT_EQ(e.params, (std::vector<std::pair<std::string, int>>{{"SCORE", 57}}));
    }
    EXPECT_EQ(banded, 1);
    // The bull's-eyes of the round asked for theirs as they came; the record for one band only.
    const std::vector<std::string> asked = Ids(l.games, ScriptedOp::ReportProgress);
    // front() and back() on an empty vector are undefined, so this has to stop the test.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), game::GPSids::achievement_bulls_eye);
    EXPECT_EQ(asked.back(), game::GPSids::achievement_50_points);
    // A score of 57 has passed both 15 and 50, yet only the highest band reached is asked for: one
    // id ends in "_points", and achievement_15_points is not sent along with it.
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](const std::string& id) { return id.ends_with("_points"); }), 1);
    // Also guarantees that the search below finds a call, so post can be dereferenced.
    ASSERT_EQ(l.games.Count(ScriptedOp::ReportScore), 1);
    const auto post = std::find_if(l.games.calls.begin(), l.games.calls.end(),
                                   [](const platform::ScriptedCall& c) { return c.op == ScriptedOp::ReportScore; });
    EXPECT_EQ(post->id, game::GPSids::leaderboard_time_mode_highscores);
    EXPECT_EQ(post->number, 57);
    EXPECT_EQ(l.analytics.Count("gp_score_failure"), 0);
    EXPECT_EQ(l.analytics.Count("gp_achieve_fail"), 0);
}

TEST(GamesRecord, ARecordOf250InProtectTheBunny) {
    Launches l;
    GameHarness& game = l.Launch();
    game.Seconds(1.5f);
    ASSERT_TRUE(l.gm().GPActivated);
    l.ChooseMode("ModeBunnyButton");
    game.Play();
    l.ScoreTo(250, true, false);
    // Looks for any failure, not just a fatal one, so an expectation missed on the way to 250 ends
    // the test too.
    ASSERT_FALSE(testing::Test::HasFailure());
    // The player stops: the next target reaches the bunny.
    for (int i = 0; i < 60 * 60 && !l.Shown("MainPanel"); ++i) game.Frames(1);
    // The loop above also ends when its 3,600 frames are used up, so the panel has to be checked
    // again.
    ASSERT_TRUE(l.Shown("MainPanel"));
    game.Frames(2);
    EXPECT_EQ(l.gm().GetBestScoreBunny(), 250);
    // The two tables split differently: 250 still lies in the analytics band that starts at 200,
    // while the achievement has moved on to the one for 250.
    EXPECT_EQ(l.analytics.Count("score_200"), 1);
    const std::vector<std::string> asked = Ids(l.games, ScriptedOp::ReportProgress);
    std::vector<std::string> points;
    // Drops requests that are not for points, such as the bull's-eye, and leaves only what the
    // record itself asked for.
    std::copy_if(asked.begin(), asked.end(), std::back_inserter(points),
                 [](const std::string& id) { return id.ends_with("_points"); });
    EXPECT_EQ(points, std::vector<std::string>{std::string(game::GPSids::achievement_250_points)});
    EXPECT_EQ(Ids(l.games, ScriptedOp::ReportScore),
              std::vector<std::string>{std::string(game::GPSids::leaderboard_protect_the_bunny_mode_highscores)});
}

TEST(GamesRecord, ARecordOf7SendsTheSuperBandAndNoAchievement) {
    Launches l;
    GameHarness& game = l.Launch();
    game.Seconds(1.5f);
    ASSERT_TRUE(l.gm().GPActivated);
    game.Play();
    // The hits are made one at a time instead of through ScoreTo, because this round must ask for
    // no achievement at all, the bull's-eye included.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(l.player->ShootStanding(0.6f), rounds::Outcome::Hit);
    l.MissToPanel();
    game.Frames(2);
    EXPECT_EQ(l.analytics.Count("score_super"), 1);
    EXPECT_TRUE(Ids(l.games, ScriptedOp::ReportProgress).empty());
    // The leaderboard post has no lower limit like that of the achievements: a record of 7 is
    // still sent.
    EXPECT_EQ(Ids(l.games, ScriptedOp::ReportScore),
              std::vector<std::string>{std::string(game::GPSids::leaderboard_endless_mode_highscores)});
}

// Signed out for real: the local service, offline, as `--offline` sets it.
TEST(GamesRecord, SignedOutARecordSkipsTheAchievementAndItsPostFails) {
    Launches l;
    test_support::TempDir dir;
    // Declared after l, so it is destroyed before l. The game must therefore be gone, and the
    // service pointer moved elsewhere, before the test ends.
    platform::LocalGamesService local(
        {.dataDir = dir.path(),
         .offline = true,
         .userName = "Player",
         .achievements = {{std::string(game::GPSids::achievement_15_points), "15 points"}},
         .leaderboards = {{std::string(game::GPSids::leaderboard_endless_mode_highscores), "Endless"}}},
        l.platform.mainLoop, l.platform.clock);
    // Sends this service's calls and answers to the same list the scripted service writes to,
    // which is where the failure text is read below.
    local.SetObserver(&l.serviceLines);
    // Swapped in before Launch so that the start-up sign-in already goes to the offline service.
    l.platform.services.gamesService = &local;
    platform::ScopedLogCapture log;
    GameHarness& game = l.Launch();
    game.Seconds(1.5f);
    EXPECT_FALSE(l.gm().GPActivated);
    EXPECT_EQ(Lines(log, "------------- GP LOGIN FAILURE!"), 1);
    game.Play();
    l.ScoreTo(16);
    l.MissToPanel();
    game.Frames(2);
    // The analytics band does not depend on the sign-in: 16 falls in the band from 10 to 19 and is
    // sent all the same.
    EXPECT_EQ(l.analytics.Count("score_10"), 1);
    EXPECT_EQ(l.analytics.Count("gp_score_failure"), 1);
    std::vector<std::string> games;
    for (const std::string& line : l.serviceLines.lines)
        if (line.rfind("games Report", 0) == 0) games.push_back(line);
    // A score of 16 would earn the achievement for 15 points when signed in. The list holds
    // nothing but the post and its failure, so the achievement was held back before it reached the
    // service, while the post was tried and refused.
    EXPECT_EQ(games, (std::vector<std::string>{"games ReportScore leaderboard=leaderboard_endless_mode_highscores score=16",
                                               "games ReportScore failed leaderboard=leaderboard_endless_mode_highscores error=signed out"}));
    EXPECT_TRUE(local.scores().empty());
    // Order matters: the game goes while the service it uses still exists, and only then is the
    // pointer turned back to the scripted one, which lives as long as l.
    l.game.reset();
    l.platform.services.gamesService = &l.games;
}

// The local service keeps what a signed-in record reports, across its own restart.
TEST(GamesRecord, TheLocalServiceKeepsTheRecordsUnlockAndPost) {
    Launches l;
    test_support::TempDir dir;
    // Both service instances take these same settings; the shared dataDir is what carries the
    // records from the first to the second.
    const platform::LocalGamesServiceSettings settings{
        .dataDir = dir.path(),
        .userName = "Player",
        .achievements = {{std::string(game::GPSids::achievement_bulls_eye), "Bull's-eye"},
                         {std::string(game::GPSids::achievement_15_points), "15 points"}},
        .leaderboards = {{std::string(game::GPSids::leaderboard_endless_mode_highscores), "Endless"}}};
    {
        // Lives only in this inner block, so it is destroyed before the second instance is built
        // and the two never have the directory open together.
        platform::LocalGamesService local(settings, l.platform.mainLoop, l.platform.clock);
        l.platform.services.gamesService = &local;
        GameHarness& game = l.Launch();
        game.Seconds(1.5f);
        ASSERT_TRUE(l.gm().GPActivated);
        game.Play();
        l.ScoreTo(18);
        l.MissToPanel();
        game.Frames(2);
        // The helpers are released before the game, and the game before the service. The pointer
        // is put back before the block ends, so it is not left aimed at a destroyed object.
        l.player.reset();
        l.events.reset();
        l.game.reset();
        l.platform.Relaunch();
        l.platform.services.gamesService = &l.games;
    }
    // No game is launched on this instance and nothing is reported to it, so what it shows can
    // only have been read back from the data directory.
    platform::LocalGamesService again(settings, l.platform.mainLoop, l.platform.clock);
    const platform::AchievementsScreen a = again.Achievements();
    // The rows follow the order of the settings: row 0 is the bull's-eye and row 1 the 15 points,
    // which 18 has reached. The size is asserted first because both rows are indexed.
    ASSERT_EQ(a.rows.size(), 2u);
    EXPECT_TRUE(a.rows[0].unlocked) << "the round's first bull's-eye";
    EXPECT_TRUE(a.rows[1].unlocked);
    ASSERT_EQ(again.scores().size(), 1u);
    EXPECT_EQ(again.scores()[0].score, 18);
    EXPECT_EQ(again.Leaderboards().rows[0].bestScore, 18);
}

// The bands by the best score, at each edge.
TEST(GamesRecord, EachBestScoreFallsInOneBandOfEachTable) {
    // One row per best score, with the analytics event and the achievement it must give. Most
    // scores come in pairs around an edge: 14 gives no achievement and 15 gives the first, while
    // both stay in score_10.
    struct Case {
        int best;
        const char* event;
        const char* achievement;  // "" for none
    };
    // The tables do not move in step. From 249 to 250 only the achievement changes, and from 299
    // to 300 both do, with the event returning to score_super, the same name used below 10.
    const Case cases[] = {
        {1, "score_super", ""},           {9, "score_super", ""},
        {10, "score_10", ""},             {14, "score_10", ""},
        {15, "score_10", "achievement_15_points"},   {19, "score_10", "achievement_15_points"},
        {20, "score_20", "achievement_15_points"},   {49, "score_20", "achievement_15_points"},
        {50, "score_50", "achievement_50_points"},   {99, "score_50", "achievement_50_points"},
        {100, "score_100", "achievement_100_points"}, {120, "score_100", "achievement_100_points"},
        {150, "score_150", "achievement_150_points"}, {199, "score_150", "achievement_150_points"},
        {200, "score_200", "achievement_200_points"}, {249, "score_200", "achievement_200_points"},
        {250, "score_200", "achievement_250_points"}, {299, "score_200", "achievement_250_points"},
        {300, "score_super", "achievement_300_points"}, {5000, "score_super", "achievement_300_points"},
    };
    Launches l;
    GameHarness& game = l.Launch();
    // HandleScoreAchievement needs the sign-in; without it the achievement column could not be
    // tested.
    game.Seconds(1.5f);
    ASSERT_TRUE(l.gm().GPActivated);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.best);
        // Requests are cleared for each case so that asked holds this case's alone. The analytics
        // list keeps growing instead and is read from mark.
        l.games.calls.clear();
        const std::size_t mark = l.analytics.events.size();
        // The best score is set directly and the two handlers are called by hand, so no round is
        // played and nothing but the band choice is under test.
        l.gm().bestScoreEndless = c.best;
        l.menu().ScoreAnalyticEvent();
        l.menu().HandleScoreAchievement();
        // Exactly one event per score; asserted because the next lines index the list at mark.
        ASSERT_EQ(l.analytics.events.size(), mark + 1);
        EXPECT_EQ(l.analytics.events[mark].name, c.event);
        EXPECT_EQ(l.analytics.events[mark].params, (std::vector<std::pair<std::string, int>>{{"SCORE", c.best}}));
        const std::vector<std::string> asked = Ids(l.games, ScriptedOp::ReportProgress);
        // The whole list is compared, so a high score may not ask for the lower achievements too:
        // 5000 asks for the one at 300 and no other.
        if (*c.achievement) EXPECT_EQ(asked, std::vector<std::string>{c.achievement});
        else EXPECT_TRUE(asked.empty());
    }
}

TEST(GamesScreens, TheButtonsOpenTheServicesScreens) {
    Launches l;
    GameHarness& game = l.Launch();
    // Tapped straight after the launch, with no wait for the sign-in.
    ASSERT_TRUE(game.Click("AchievementsButton"));
    EXPECT_EQ(l.games.achievementsScreens, 1);
    // Checked between the two taps, so a button wired to both screens would be noticed.
    EXPECT_EQ(l.games.leaderboardScreens, 0);
    ASSERT_TRUE(game.Click("LeaderboardsButton"));
    EXPECT_EQ(l.games.leaderboardScreens, 1);
}

}  // namespace

namespace {

// The settings' ids go to the service in place of the build's.
TEST(GamesSettings, ConfiguredIdsAreTheOnesReported) {
    Launches l;
    // Keyed by the constant's name, and set before Launch so that the game starts with it. The
    // bull's-eye is left out on purpose to show the fallback.
    l.platform.services.gamesServiceIds = {{"achievement_15_points", "CgkIp15"},
                                           {"leaderboard_endless_mode_highscores", "CgkIlbEndless"}};
    GameHarness& game = l.Launch();
    game.Seconds(1.5f);
    ASSERT_TRUE(l.gm().GPActivated);
    game.Play();
    l.ScoreTo(16);
    l.MissToPanel();
    const std::vector<std::string> asked = Ids(l.games, ScriptedOp::ReportProgress);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "achievement_bulls_eye") << "not configured: the build's";
    // A score of 16 reaches the 15-point achievement, whose configured id is sent in place of its
    // name.
    EXPECT_EQ(asked.back(), "CgkIp15");
    EXPECT_EQ(Ids(l.games, ScriptedOp::ReportScore), std::vector<std::string>{"CgkIlbEndless"});
    l.platform.services.gamesServiceIds.clear();
}

// Starting j after i compares each pair once. Distinct defaults matter because Id() is given only
// the default value: two constants sharing one could not be told apart, and an id configured for
// one would serve both.
TEST(GamesSettings, EveryConstantHasItsOwnNameAndDefault) {
    const auto& all = game::GPSids::all;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(game::GPSids::IsName(all[i].name));
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_NE(all[i].name, all[j].name);
            EXPECT_NE(all[i].id, all[j].id) << "Id() tells the constants apart by their defaults";
        }
    }
    // With no id configured for it, the lookup hands back the constant's own default.
    EXPECT_EQ(game::GPSids::Id(game::GPSids::achievement_300_points), game::GPSids::achievement_300_points);
}

}  // namespace
