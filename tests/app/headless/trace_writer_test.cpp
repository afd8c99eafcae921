// The trace's exact bytes for each kind of line, as docs/trace.md shows them, and the counts the
// summary takes from the same observations.
#include "app/headless/trace_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/headless/run_observer.h"
#include "game/foundation/constants.h"

namespace app::headless {
namespace {

// Calls a RunObserver directly and compares each JSON line its TraceWriter emits byte for byte,
// then checks the RunStats kept by observers that have no writer. In the fixture a report goes
// from observer to writer to a callback that stores the line in `lines`, and Only() takes it out
// again. Each report must therefore be followed by Only() before the next one, or two lines pile
// up and the count check fails. The time and frame in every line are shared state, which stays as
// the last SetFrame left it.
class TraceLines : public ::testing::Test {
protected:
    // The view is copied into a string of its own, so a stored line does not depend on how long
    // the writer's text lives. The second observer argument is the data folder that later appears
    // as $DATA.
    TraceLines()
        : writer([this](std::string_view line) { lines.emplace_back(line); }), observer(&writer, "/tmp/data dir") {
        // Frame 75 at 60 frames a second is 1.25 s, hence "t":1.2500,"f":75 at the head of the
        // expected lines.
        writer.SetFrame(75, 75.0 / 60.0);
    }
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // With no line it returns an empty string rather than calling back() on an empty vector, and
    // the clear keeps one failure from spoiling the next check.
    std::string Only() {
        EXPECT_EQ(lines.size(), 1u);
        std::string l = lines.empty() ? std::string() : lines.back();
        lines.clear();
        return l;
    }
    // Members are built in this order and destroyed in reverse: the writer's callback appends to
    // `lines`, and the observer holds the writer's address, so each must come after what it uses.
    std::vector<std::string> lines;
    TraceWriter writer;
    RunObserver observer;
};

TEST_F(TraceLines, GameReports) {
    observer.Score(12, 3);
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"score\",\"value\":12,\"points\":3}\n");
    // The colour is written as an array of four channels, each with four decimals.
    observer.Popup("+3", game::Constants::COLOR_CENTERSCORE.ToFloat());
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"popup\",\"text\":\"+3\",\"color\":[0.0000,0.8745,1.0000,1.0000]}\n");
    observer.Stones(2);
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"stones\",\"count\":2}\n");
    observer.Stars(40);
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"stars\",\"count\":40}\n");
    observer.TimerText("0:59");
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"timer\",\"text\":\"0:59\"}\n");
    observer.RoundStart(game::Constants::MODE_TIME);
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"round\",\"phase\":\"start\",\"mode\":\"time\"}\n");
    observer.RoundResult(game::Constants::MODE_ENDLESS, 17);
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"round\",\"phase\":\"result\",\"mode\":\"endless\",\"score\":17}\n");
    observer.RoundStop(game::Constants::MODE_BUNNY, 4);
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"round\",\"phase\":\"stop\",\"mode\":\"bunny\",\"score\":4}\n");
    observer.Spawning(false);
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"spawning\",\"on\":false}\n");
    // A tiny negative number prints as zero, never as "-0.0000".
    observer.Shot(glm::vec3(-0.00001f, 2.5f, -12.34567f), 1.99999f);
    // Numbers are rounded to four decimals, not cut off: -12.34567 gives -12.3457 and a drag of
    // 1.99999 gives 2.0000.
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"shot\",\"impulse\":[0.0000,2.5000,-12.3457],\"drag\":2.0000}\n");
    observer.TargetCreated("left", "SIDE", 7, true, glm::vec2(-16.5f, 3.25f), glm::vec2(-14.02f, 3.25f));
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"target\",\"entry\":\"left\",\"move\":\"SIDE\",\"monster\":7,"
              "\"star\":true,\"from\":[-16.5000,3.2500],\"to\":[-14.0200,3.2500]}\n");
    observer.BonusPlaced("Time", glm::vec2(-5.0f, 6.0f));
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"bonus\",\"type\":\"Time\",\"pos\":[-5.0000,6.0000]}\n");
    observer.Panel("mainPanel", true);
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"panel\",\"name\":\"mainPanel\",\"active\":true}\n");
    observer.File("new_record.jpg");
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"file\",\"path\":\"new_record.jpg\"}\n");
    // A mode number without a name is still reported, as "mode 9", so the line stays valid.
    observer.RoundStart(9);
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"round\",\"phase\":\"start\",\"mode\":\"mode 9\"}\n");
}

TEST_F(TraceLines, BusSoundPrefsAnalytics) {
    observer.OnPublish(4);
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"event\",\"id\":4}\n");
    observer.OnSound("PlayShotSound");
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"sound\",\"op\":\"PlayShotSound\"}\n");
    // The type held by the PrefValue decides the form of "value": an int is bare, a float gets
    // four decimals even when whole, and a string is quoted.
    observer.OnPrefSet("best_endless", platform::PrefValue(31));
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"pref\",\"key\":\"best_endless\",\"value\":31}\n");
    observer.OnPrefSet("SFXVolume", platform::PrefValue(-80.0f));
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"pref\",\"key\":\"SFXVolume\",\"value\":-80.0000}\n");
    // The stored text is AAAA followed by a quote, a slash and a backslash. The quote and the
    // backslash gain a backslash in the JSON, while the slash stays as it is.
    observer.OnPrefSet("skins_id_aray", platform::PrefValue(std::string("AAAA\"/\\")));
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"pref\",\"key\":\"skins_id_aray\",\"value\":\"AAAA\\\"/\\\\\"}\n");
    observer.OnPrefFlush();
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"flush\"}\n");
    // Parameters keep the order of this array and print as plain integers, sign included.
    const platform::AnalyticsParam params[] = {{"SCORE", 20}, {"skins_count", -1}};
    observer.OnAnalyticsEvent("score_20", params);
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"analytics\",\"name\":\"score_20\",\"params\":{\"SCORE\":20,\"skins_"
              "count\":-1}}\n");
    // An event without parameters still carries an empty "params" object, so readers can rely on
    // the key.
    observer.OnAnalyticsEvent("score_0", {});
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"analytics\",\"name\":\"score_0\",\"params\":{}}\n");
}

TEST_F(TraceLines, LogLinesAreEscapedAndTheDataDirIsNamedOneWay) {
    // The tab and newline inside the message become two-character escapes. The only real newline
    // is the one ending the record, which keeps one record to one line.
    observer.Write(platform::LogLevel::Warning, "Cannot save /tmp/data dir/new_record.jpg: \"full\"\tdisk\n");
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"log\",\"level\":\"warning\",\"text\":\"Cannot save "
              "$DATA/new_record.jpg: \\\"full\\\"\\tdisk\\n\"}\n");
    observer.Write(platform::LogLevel::Info, std::string("bell\x07 and Größe"));
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"log\",\"level\":\"info\",\"text\":\"bell\\u0007 and Größe\"}\n");
    // Every occurrence of the folder is replaced, not just the first.
    observer.Write(platform::LogLevel::Error, "/tmp/data dir and /tmp/data dir");
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"log\",\"level\":\"error\",\"text\":\"$DATA and $DATA\"}\n");
}

TEST_F(TraceLines, ServiceReportsCarryTheirFieldsAndNameTheFoldersOneWay) {
    // This cloud folder lies inside the data folder, so its longer path has to win: replacing the
    // data folder first would turn cloud/x into $DATA/cloud/x instead of $CLOUD/x.
    observer.SetCloudDir("/tmp/data dir/cloud");
    const platform::ServiceField call[] = {{"adUnit", std::string_view("unit-1")}, {"npa", std::string_view("1")}};
    // With nullopt as the outcome the "ok" key is left out altogether; false and true below both
    // print it.
    observer.OnService({"interstitial", "LoadAd", std::nullopt, call});
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"service\",\"service\":\"interstitial\",\"op\":\"LoadAd\","
              "\"fields\":{\"adUnit\":\"unit-1\",\"npa\":\"1\"}}\n");
    // One field for each kind of value: integer, floating point, bool and text. Folder names are
    // replaced in text fields just as in log lines.
    const platform::ServiceField answer[] = {{"bytes", std::int64_t{-3}},
                                             {"progress", 12.5},
                                             {"create", true},
                                             {"error", std::string_view("cannot open /tmp/data dir/cloud/x in /tmp/data dir")}};
    observer.OnService({"saved_games", "Open", false, answer});
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"service\",\"service\":\"saved_games\",\"op\":\"Open\",\"ok\":false,"
              "\"fields\":{\"bytes\":-3,\"progress\":12.5000,\"create\":true,\"error\":\"cannot open $CLOUD/x in "
              "$DATA\"}}\n");
    observer.OnService({"video", "Initialize", true, {}});
    EXPECT_EQ(Only(),
              "{\"t\":1.2500,\"f\":75,\"kind\":\"service\",\"service\":\"video\",\"op\":\"Initialize\",\"ok\":true,"
              "\"fields\":{}}\n");
    // A cloud folder of its own, outside the data directory, is named apart from it.
    observer.SetCloudDir("/srv/sync");
    // The second SetCloudDir replaced the first, so $CLOUD now stands for the new folder and the
    // data folder keeps its own name.
    observer.Write(platform::LogLevel::Warning, "/srv/sync/a and /tmp/data dir/b");
    EXPECT_EQ(Only(), "{\"t\":1.2500,\"f\":75,\"kind\":\"log\",\"level\":\"warning\",\"text\":\"$CLOUD/a and $DATA/b\"}\n");
}

TEST_F(TraceLines, TimeAndFrameFollowSetFrame) {
    writer.SetFrame(0, 0.0);
    observer.OnPrefFlush();
    EXPECT_EQ(Only(), "{\"t\":0.0000,\"f\":0,\"kind\":\"flush\"}\n");
    // 1234567 / 60 is 20576.11666..., which rounds to 20576.1167; large values print in full,
    // without an exponent.
    writer.SetFrame(1234567, 1234567.0 / 60.0);
    observer.OnPrefFlush();
    EXPECT_EQ(Only(), "{\"t\":20576.1167,\"f\":1234567,\"kind\":\"flush\"}\n");
}

TEST(HeadlessRunObserver, CountsWhatTheSummaryShowsWithOrWithoutATrace) {
    // A null writer means no trace lines, yet the counts must still be kept.
    RunObserver counting(nullptr, "");
    counting.OnPublish(game::Constants::EVENT_TARGET_HIT);
    counting.OnPublish(game::Constants::EVENT_TARGET_HIT_CENTER);
    counting.OnPublish(game::Constants::EVENT_TARGET_HIT);
    counting.OnPublish(game::Constants::EVENT_TARGET_MISSED);
    counting.Shot(glm::vec3(1.0f), 1.0f);
    counting.Shot(glm::vec3(1.0f), 1.0f);
    counting.Shot(glm::vec3(1.0f), 1.0f);
    counting.Write(platform::LogLevel::Error, "broken");
    counting.Write(platform::LogLevel::Warning, "odd");
    counting.Write(platform::LogLevel::Info, "fine");
    const RunStats& s = counting.stats();
    // Two hit events and one centre event give 2 and 1: a centre event is not added to the hits as
    // well, and the miss changes neither.
    EXPECT_EQ(s.hits, 2);
    EXPECT_EQ(s.bullseyes, 1);
    EXPECT_EQ(s.shots, 3);
    EXPECT_EQ(s.errors, 1);
    // The info message counts as neither an error nor a warning.
    EXPECT_EQ(s.warnings, 1);
}

TEST(HeadlessRunObserver, ARoundCountsAtItsStartWithTheScoreOfItsResult) {
    RunObserver counting(nullptr, "");
    using C = game::Constants;
    // An endless round whose stop came twice.
    counting.RoundStart(C::MODE_ENDLESS);
    // A result fills in the round opened by the last RoundStart; the two stops after it add no
    // round and leave the score alone.
    counting.RoundResult(C::MODE_ENDLESS, 5);
    counting.RoundStop(C::MODE_ENDLESS, 5);
    counting.RoundStop(C::MODE_ENDLESS, 5);
    // A time challenge: its result stored at 00:00, its stop after the last hit's points.
    counting.RoundStart(C::MODE_TIME);
    counting.RoundResult(C::MODE_TIME, 9);
    counting.RoundStop(C::MODE_TIME, 11);
    // One ended by a miss after the clock: the result stored again, with the same score.
    counting.RoundStart(C::MODE_TIME);
    counting.RoundResult(C::MODE_TIME, 4);
    // Storing the result again must not open another round.
    counting.RoundResult(C::MODE_TIME, 4);
    counting.RoundStop(C::MODE_TIME, 4);
    // One still in play when the run ends.
    counting.RoundStart(C::MODE_BUNNY);
    const RunStats& s = counting.stats();
    // ASSERT, since the loop below indexes four rounds and must not run on a shorter list.
    ASSERT_EQ(s.rounds.size(), 4u);
    const int modes[] = {C::MODE_ENDLESS, C::MODE_TIME, C::MODE_TIME, C::MODE_BUNNY};
    // The second score is the 9 of the result, not the 11 of the later stop. The last round never
    // got a result, so its score stays 0 and hasResult is false.
    const int scores[] = {5, 9, 4, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        EXPECT_EQ(s.rounds[i].mode, modes[i]);
        EXPECT_EQ(s.rounds[i].score, scores[i]);
        EXPECT_EQ(s.rounds[i].hasResult, i < 3);
    }
}

}  // namespace
}  // namespace app::headless
