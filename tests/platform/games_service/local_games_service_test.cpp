// The local games service: sign-in, achievements and scores kept across restarts, answers on
// the main loop only, the screens' descriptions.
#include "platform/games_service/local_games_service.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/games_service/saved_games.h"
#include "platform/log/log.h"
#include "tests/platform/service_testing.h"

namespace platform {
namespace {

using service_testing::ReportLines;
using service_testing::TempDir;

// Tests LocalGamesService through a hand-drained queue and a manual clock, so both the moment of
// an answer and the time stamped on a record are under the test's control. Settings gives the
// common achievements and leaderboards, and Service bundles the service with its queue and clock
// and turns each asynchronous call into a plain bool by draining at once. Restarts are played by
// building a second service on the same directory. Reports succeed only after a sign-in, which
// itself needs Configure first.
LocalGamesServiceSettings Settings(const std::string& dataDir) {
    LocalGamesServiceSettings s;
    s.dataDir = dataDir;
    s.userName = "ana";
    // Order matters: the screens list rows in this order and the tests index them by position, so
    // rows[1] is "ach_50" here and "lb_time" below.
    s.achievements = {{"ach_15", "15 points"}, {"ach_50", "50 points"}, {"ach_bull", ""}};
    s.leaderboards = {{"lb_endless", "Endless"}, {"lb_time", "Time"}};
    return s;
}

// The service is handed the queue and the clock, so both members must stay declared above it:
// members are built in declaration order and destroyed in reverse, which keeps the two alive for
// as long as the service.
struct Service {
    explicit Service(LocalGamesServiceSettings settings) : service(std::move(settings), queue, clock) {}
    // Runs the full start-up order and drains once for the answer. An answer that never came reads
    // as false here, so callers that need a session assert on the result.
    bool SignIn() {
        service.Configure({.enableSavedGames = true, .debugLog = true});
        service.Activate();
        std::optional<bool> result;
        service.Authenticate([&](bool ok) { result = ok; });
        queue.Drain();
        return result.value_or(false);
    }
    // Unlike SignIn, value() throws when the drain brought no answer, so a lost callback fails the
    // test and cannot pass for a refusal.
    bool Report(std::string_view id, double progress = 100.0) {
        std::optional<bool> result;
        service.ReportProgress(id, progress, [&](bool ok) { result = ok; });
        queue.Drain();
        return result.value();
    }
    bool Score(std::int64_t score, std::string_view id) {
        std::optional<bool> result;
        service.ReportScore(score, id, [&](bool ok) { result = ok; });
        queue.Drain();
        return result.value();
    }
    MainLoopQueue queue;
    ManualClock clock{TicksFromCivil(2026, 12, 24, 10, 0, 0)};
    LocalGamesService service;
};

// Keeps the last description of each kind of screen. Both kinds share one close callback, so
// showing a second screen replaces the first one's; close a screen before showing the next. The
// saved-games screen is ignored and its callback is never called.
class RecordingScreens final : public GamesServiceScreens {
public:
    void ShowAchievements(const AchievementsScreen& screen, std::function<void()> closed) override {
        achievements = screen;
        close = std::move(closed);
    }
    void ShowLeaderboards(const LeaderboardsScreen& screen, std::function<void()> closed) override {
        leaderboards = screen;
        close = std::move(closed);
    }
    void ShowSavedGames(const SavedGamesScreen&, std::function<void(SavedGamesChoice)>) override {}
    AchievementsScreen achievements;
    LeaderboardsScreen leaderboards;
    std::function<void()> close;
};

TEST(LocalGamesService, UnlocksAndScoresSurviveARestart) {
    TempDir dir;
    const std::int64_t unlockedAt = TicksFromCivil(2026, 12, 24, 10, 0, 0);
    std::string installId;
    {
        Service s(Settings(dir.path()));
        ASSERT_TRUE(s.SignIn());
        EXPECT_TRUE(s.Report("ach_50"));
        // The clock moves on a minute before the repeat, so an overwritten unlock time would
        // differ from unlockedAt in the check after the restart.
        s.clock.Set(unlockedAt + 60 * kTicksPerSecond);
        EXPECT_TRUE(s.Report("ach_50"));  // again: the first unlock's time stays
        EXPECT_TRUE(s.Report("ach_15", 40.0));  // progress, not unlocked
        // The better score is posted first, at +60 s, and the lower one at +120 s. The best must
        // stay 57 with its own time, while the count of posted scores still reaches 2.
        EXPECT_TRUE(s.Score(57, "lb_time"));
        s.clock.Set(unlockedAt + 120 * kTicksPerSecond);
        EXPECT_TRUE(s.Score(12, "lb_time"));
        installId = s.service.installId();
    }
    // No sign-in follows: the records are loaded on construction and can be read while signed out.
    Service again(Settings(dir.path()));
    EXPECT_EQ(again.service.installId(), installId);
    const AchievementsScreen a = again.service.Achievements();
    ASSERT_EQ(a.rows.size(), 3u);
    EXPECT_EQ(a.rows[0].id, "ach_15");
    EXPECT_FALSE(a.rows[0].unlocked);
    EXPECT_EQ(a.rows[1].title, "50 points");
    EXPECT_TRUE(a.rows[1].unlocked);
    EXPECT_EQ(a.rows[1].unlockedTicks, unlockedAt);
    EXPECT_EQ(a.rows[2].title, "ach_bull");  // no title: the id
    EXPECT_FALSE(a.rows[2].unlocked);

    const LeaderboardsScreen l = again.service.Leaderboards();
    ASSERT_EQ(l.rows.size(), 2u);
    // A leaderboard without scores has no best at all, which keeps it apart from a best of 0.
    EXPECT_FALSE(l.rows[0].bestScore.has_value());
    EXPECT_EQ(l.rows[1].bestScore, 57);
    EXPECT_EQ(l.rows[1].bestScoreTicks, unlockedAt + 60 * kTicksPerSecond);
    EXPECT_EQ(l.rows[1].scoresPosted, 2);
    // The history keeps every post in order, including the 12 that did not beat the best.
    ASSERT_EQ(again.service.scores().size(), 2u);
    EXPECT_EQ(again.service.scores()[1].score, 12);
    EXPECT_EQ(again.service.scores()[1].ticks, unlockedAt + 120 * kTicksPerSecond);
}

TEST(LocalGamesService, SignInFailsOfflineOrUnconfiguredAndSignedOutReportsFail) {
    struct Case {
        const char* name;
        bool offline;
        bool configure;
    };
    for (const Case& c : {Case{"offline", true, true}, Case{"not configured", false, false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LocalGamesServiceSettings settings = Settings(dir.path());
        settings.offline = c.offline;
        Service s(settings);
        if (c.configure) s.service.Configure({.enableSavedGames = true});
        // The optional separates a refusal from silence: it equals false only if the callback ran
        // with false.
        std::optional<bool> signedIn;
        s.service.Authenticate([&](bool ok) { signedIn = ok; });
        s.queue.Drain();
        EXPECT_EQ(signedIn, false);
        EXPECT_FALSE(s.service.IsAuthenticated());
        EXPECT_EQ(s.service.LocalUserName(), "");
        // A signed-out report must still be answered, since the helper throws if nothing arrives.
        EXPECT_FALSE(s.Report("ach_50"));
        EXPECT_FALSE(s.Score(57, "lb_time"));
        EXPECT_FALSE(s.service.Achievements().rows[1].unlocked);
        EXPECT_TRUE(s.service.scores().empty());
    }
}

TEST(LocalGamesService, UnknownIdsFail) {
    TempDir dir;
    Service s(Settings(dir.path()));
    ASSERT_TRUE(s.SignIn());
    EXPECT_EQ(s.service.LocalUserName(), "ana");
    // Both ids exist, but each belongs to the other kind: a leaderboard is no achievement and an
    // achievement is no leaderboard.
    EXPECT_FALSE(s.Report("lb_time"));
    EXPECT_FALSE(s.Score(3, "ach_50"));
    EXPECT_TRUE(s.service.scores().empty());
}

TEST(LocalGamesService, AnswersComeOnlyAtTheNextDrain) {
    TempDir dir;
    std::vector<std::string> answered;
    // Builds a callback that appends its operation's name, whatever the outcome. The name is
    // captured by value because the callback runs after note has returned.
    auto note = [&](const char* op) { return [&answered, op](bool) { answered.push_back(op); }; };
    {
        Service s(Settings(dir.path()));
        s.service.Configure({.enableSavedGames = true});
        s.service.Authenticate(note("Authenticate"));
        EXPECT_TRUE(answered.empty());
        EXPECT_FALSE(s.service.IsAuthenticated());  // signed in from the answer on
        s.queue.Drain();
        EXPECT_EQ(answered, std::vector<std::string>{"Authenticate"});

        s.service.ReportProgress("ach_50", 100.0, note("ReportProgress"));
        s.service.ReportScore(57, "lb_time", note("ReportScore"));
        // Saved games answer through the same queue, so the deletion's answer falls in line behind
        // the two reports. Its status is ignored; only the timing counts here.
        s.service.SavedGame()->Delete(SavedGameMetadata{.filename = "slot"},
                                      [&](SavedGameRequestStatus) { answered.push_back("Delete"); });
        EXPECT_EQ(answered.size(), 1u);
        s.queue.Drain();
        EXPECT_EQ(answered, (std::vector<std::string>{"Authenticate", "ReportProgress", "ReportScore", "Delete"}));
    }
}

TEST(LocalGamesService, AnAnswerQueuedWhenTheServiceGoesIsDropped) {
    TempDir dir;
    MainLoopQueue queue;
    ManualClock clock(TicksFromCivil(2026, 12, 24, 10, 0, 0));
    bool called = false;
    {
        LocalGamesService service(Settings(dir.path()), queue, clock);
        service.Configure({});
        service.Authenticate([&](bool) { called = true; });
        // Shows that an answer really was waiting when the service went. Without this, the test
        // would also pass if Authenticate had queued nothing.
        EXPECT_FALSE(queue.Empty());
    }
    queue.Drain();
    EXPECT_FALSE(called);
}

TEST(LocalGamesService, ADamagedRecordIsKeptAsideAndTheServiceStartsEmpty) {
    TempDir dir;
    // Three depths of damage: text that is not JSON, JSON whose achievements are an object and
    // whose scores are absent, and a sound outer shape holding an achievement entry with a numeric
    // id and nothing else.
    for (const std::string& content : {std::string("{not json"), std::string(R"({"install":"x","achievements":{}})"),
                                       std::string(R"({"install":"0123456789abcdef","achievements":[{"id":1}],"scores":[]})")}) {
        SCOPED_TRACE(content);
        // The rounds share one directory, so it is emptied first; a file kept aside by the
        // previous round would upset the count of two below.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        std::ofstream(dir.File("games_service.json")) << content;
        // The capture has to exist before the service, because the warning is logged while the
        // service is being constructed.
        ScopedLogCapture log;
        Service s(Settings(dir.path()));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
        EXPECT_TRUE(log.lines[0].text.starts_with("The games service's records were unreadable and were kept aside as "
                                                  "games_service.json.damaged-"));
        EXPECT_TRUE(s.service.scores().empty());
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
        // Nothing has been reported yet, so the fresh record was written during construction and
        // not by a later save.
        EXPECT_EQ(names.size(), 2u);  // the damaged file kept aside, and a fresh record
        ASSERT_TRUE(s.SignIn());
        EXPECT_TRUE(s.Report("ach_50"));
    }
}

TEST(LocalGamesService, ASymlinkedRecordIsNotFollowed) {
    TempDir dir;
    TempDir outside;
    std::ofstream(outside.File("other.json")) << R"({"install":"0123456789abcdef","achievements":[],"scores":[]})";
    std::filesystem::create_symlink(outside.File("other.json"), dir.File("games_service.json"));
    ScopedLogCapture log;
    Service s(Settings(dir.path()));
    // The linked file holds a well-formed record, so following the link would have adopted this
    // very id.
    EXPECT_NE(s.service.installId(), "0123456789abcdef");
    ASSERT_TRUE(s.SignIn());
    // Saving must work as well, and without writing through the link: the target's bytes are
    // compared below.
    EXPECT_TRUE(s.Score(5, "lb_endless"));
    std::ifstream other(outside.File("other.json"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}),
              R"({"install":"0123456789abcdef","achievements":[],"scores":[]})");
}

TEST(LocalGamesService, ScreensDescribeEveryEntryAndReportTheirClose) {
    TempDir dir;
    Service s(Settings(dir.path()));
    ReportLines reports;
    s.service.SetObserver(&reports);
    s.service.ShowAchievementsUI();  // no screens installed
    RecordingScreens screens;
    s.service.SetScreens(&screens);
    s.service.ShowLeaderboardUI();  // signed out
    ASSERT_TRUE(s.SignIn());
    s.clock.Set(TicksFromCivil(2026, 12, 24, 11, 0, 0));
    ASSERT_TRUE(s.Report("ach_bull"));
    ASSERT_TRUE(s.Score(7, "lb_endless"));
    ASSERT_TRUE(s.Score(9, "lb_endless"));
    // Drops the lines of the two refused calls, the sign-in and the reports, leaving just the two
    // screens to compare.
    reports.lines.clear();

    s.service.ShowAchievementsUI();
    ASSERT_EQ(screens.achievements.rows.size(), 3u);
    EXPECT_TRUE(screens.achievements.rows[2].unlocked);
    EXPECT_EQ(screens.achievements.rows[2].unlockedTicks, TicksFromCivil(2026, 12, 24, 11, 0, 0));
    screens.close();
    screens.close();  // a second close counts for nothing

    s.service.ShowLeaderboardUI();
    ASSERT_EQ(screens.leaderboards.rows.size(), 2u);
    EXPECT_EQ(screens.leaderboards.rows[0].bestScore, 9);
    EXPECT_EQ(screens.leaderboards.rows[0].title, "Endless");
    screens.close();
    // One ok line for each screen, although the first was closed twice. No drain runs after the
    // clear, so these lines do not depend on the queue.
    EXPECT_EQ(reports.lines, (std::vector<std::string>{
                                 "games ShowAchievementsUI",
                                 "games ShowAchievementsUI ok",
                                 "games ShowLeaderboardUI",
                                 "games ShowLeaderboardUI ok",
                             }));
}

TEST(LocalGamesService, TheObserverHearsEachCallAndEachAnswer) {
    TempDir dir;
    LocalGamesServiceSettings settings = Settings(dir.path());
    Service s(settings);
    ReportLines reports;
    s.service.SetObserver(&reports);
    ASSERT_TRUE(s.SignIn());
    // The answer carries only false; the reason, an unknown leaderboard, reaches the observer's
    // line.
    EXPECT_FALSE(s.Score(57, "lb_nope"));
    EXPECT_EQ(reports.lines, (std::vector<std::string>{
                                 "games Configure savedGames=true debugLog=true",
                                 "games Activate",
                                 "games Authenticate",
                                 "games Authenticate ok user=ana",
                                 "games ReportScore leaderboard=lb_nope score=57",
                                 "games ReportScore failed leaderboard=lb_nope error=unknown leaderboard",
                             }));
}

TEST(LocalGamesService, TheDesktopUserIsTheLocalUser) {
    TempDir dir;
    LocalGamesServiceSettings settings = Settings(dir.path());
    // With no name configured, the service falls back to the login name of the user running the
    // process.
    settings.userName.clear();
    Service s(settings);
    ASSERT_TRUE(s.SignIn());
    const passwd* pw = ::getpwuid(::getuid());
    // getpwuid returns null for a user id without a passwd entry, as can happen in a container, so
    // the test stops before reading pw_name.
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(s.service.LocalUserName(), pw->pw_name);
}

TEST(LocalGamesService, AnUnusableDataDirectoryFailsReportsButSignInWorks) {
    TempDir dir;
    std::ofstream(dir.File("file")) << "x";
    Service s(Settings(dir.File("file")));  // a file where the folder should be
    // The constructor does not throw over the bad directory; the problem is kept in storageError,
    // and signing in needs no storage.
    EXPECT_FALSE(s.service.storageError().empty());
    ASSERT_TRUE(s.SignIn());
    EXPECT_FALSE(s.Report("ach_50"));
    // A report that could not be stored must not show as unlocked in memory either, or the unlock
    // would vanish at the next start.
    EXPECT_FALSE(s.service.Achievements().rows[1].unlocked);
}

}  // namespace
}  // namespace platform
