// The built-in player never stalls: in every mode, at skills from 0.3 to 0.95 and frame times
// from 1/30 to 1/240 s (and the odd 1/1000), it shoots within a few seconds whenever a target is
// up and the slingshot is live, and every round it plays comes to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/headless.h"
#include "engine/render/screen.h"
#include "game/foundation/constants.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "tests/support/test_platform.h"

namespace app::headless {
namespace {

using game::Constants;
using nlohmann::json;
using test_support::TempDir;

// Longest wait between a moment the bot could shoot and its shot that still counts as playing.
constexpr double kMostSecondsWithoutAShot = 5.0;

struct Played {
    RunResult result;
    std::vector<json> lines;
};

class AutoplayRounds : public ::testing::Test {
protected:

    // A later launch in `mode`, played by the bot until `rounds` rounds have ended, or for
    // `seconds` when given; never past `limit` seconds of game time.
    Played Play(const std::string& name, int mode, float skill, float dt, std::uint32_t seed, int rounds,
                double limit, std::optional<double> seconds = std::nullopt, const std::string& script = {}) {
        const std::string data = dir.path() + "/" + name;
        std::filesystem::create_directories(data);
        {
            auto store = platform::SqlitePrefStore::Open(data);
            EXPECT_TRUE(store);
            if (!store) return {};
            store->SetInt("first_start", 0);
            store->SetInt("mode", mode);
            store->Save();
        }
        HeadlessOptions o;
        o.dataDir = data;
        o.autoplay = true;
        o.skill = skill;
        o.dt = dt;
        o.seed = seed;
        if (seconds)
            o.seconds = seconds;
        else
            o.rounds = rounds;
        o.secondsLimit = limit;
        o.tracePath = data + ".jsonl";
        if (!script.empty()) {
            dir.Write(name + ".txt", script);
            o.scriptPath = dir.path() + "/" + name + ".txt";
        }
        Played p;
        p.result = headless::Run(o);
        std::ifstream in(o.tracePath);
        for (std::string line; std::getline(in, line);) p.lines.push_back(json::parse(line));
        return p;
    }

    TempDir dir;

private:
};

// The longest stretch, inside a round's play, in which a target or the bonus was up, the
// slingshot live and no stone left the pouch: from the moment it could shoot to the next shot.
double LongestWaitForAShot(const std::vector<json>& lines, double* at) {
    double longest = 0.0;
    bool playing = false, up = false;
    double since = -1.0;  // when the bot could first have shot since its last shot
    auto close = [&](double t) {
        if (since >= 0.0 && t - since > longest) {
            longest = t - since;
            *at = since;
        }
    };
    for (const json& l : lines) {
        const std::string kind = l["kind"];
        const double t = l["t"];
        if (kind == "round") {
            const std::string phase = l["phase"];
            if (phase == "start") {
                playing = true;
                up = false;
                since = -1.0;
            } else if (phase == "stop") {
                if (playing && up) close(t);
                playing = false;
                since = -1.0;
            }
        } else if (kind == "target" || kind == "bonus") {
            up = true;
            if (playing && since < 0.0) since = t;
        } else if (kind == "shot") {
            if (playing && up) close(t);
            since = playing && up ? t : -1.0;
        } else if (kind == "event" && (l["id"] == Constants::EVENT_TARGET_HIT)) {
            // The next target comes half a second later; a target up again restarts the clock.
            if (playing && up) close(t);
            up = false;
            since = -1.0;
        } else if (kind == "event" && l["id"] == Constants::EVENT_BUNNY_HIT) {
            playing = false;  // the slingshot goes dead while the bunny dies
            since = -1.0;
        } else if (kind == "panel" && l["name"] == "mainPanel" && l["active"] == true) {
            playing = false;
        }
    }
    return longest;
}

struct Case {
    const char* name;
    int mode;
    float skill;
    float dt;
    std::uint32_t seed;
    int rounds;           // played to their ends
    double seconds = 0;   // instead: a stretch of a round such a player may never lose
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string ModeKey(int mode) {
    return mode == Constants::MODE_ENDLESS ? "endless" : mode == Constants::MODE_TIME ? "time" : "bunny";
}

class AutoplayRoundsTable : public AutoplayRounds, public ::testing::WithParamInterface<Case> {};

TEST_P(AutoplayRoundsTable, EveryRoundEndsAndTheBotNeverStalls) {
    const Case& c = GetParam();
    const std::optional<double> stretch = c.seconds > 0.0 ? std::optional<double>(c.seconds) : std::nullopt;
    const Played p = Play(c.name, c.mode, c.skill, c.dt, c.seed, c.rounds, 1800.0, stretch);
    ASSERT_EQ(p.result.exitCode, 0) << p.result.error;
    const json summary = json::parse(p.result.summary);
    if (!stretch) {
        EXPECT_EQ(summary["rounds"][ModeKey(c.mode)], c.rounds) << p.result.summary;
        EXPECT_EQ(summary["scores"][ModeKey(c.mode)].size(), static_cast<std::size_t>(c.rounds)) << p.result.summary;
    } else {
        EXPECT_GE(summary["rounds"][ModeKey(c.mode)], 1);
        EXPECT_GE(summary["shots"], c.seconds / 3.0) << p.result.summary;
    }
    EXPECT_EQ(summary["warnings"], 0) << "a tap refused, or the time limit reached";
    double at = 0.0;
    EXPECT_LE(LongestWaitForAShot(p.lines, &at), kMostSecondsWithoutAShot) << "from " << at << " s";
}

// Each mode at low, middle and high skill, each frame time with each mode, and the two seeds
// that stalled the time challenge after a round had ended during a pull. The clock ends every
// time challenge; an endless or bunny round ends only when the player fails, which from about
// 0.9 (endless) or 0.8 (bunny) up takes hours, as at skill 1: those are played for a stretch,
// which must pass without a stall.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoplayRoundsTable,
    ::testing::Values(Case{"endless_0_3_at_30", Constants::MODE_ENDLESS, 0.3f, 1.0f / 30.0f, 1, 3},
                      Case{"endless_0_6_at_240", Constants::MODE_ENDLESS, 0.6f, 1.0f / 240.0f, 2, 3},
                      Case{"endless_0_8_at_60", Constants::MODE_ENDLESS, 0.8f, 1.0f / 60.0f, 3, 2},
                      Case{"endless_0_95_at_60", Constants::MODE_ENDLESS, 0.95f, 1.0f / 60.0f, 4, 0, 300.0},
                      Case{"time_0_3_at_240", Constants::MODE_TIME, 0.3f, 1.0f / 240.0f, 5, 1},
                      Case{"time_0_6_at_60", Constants::MODE_TIME, 0.6f, 1.0f / 60.0f, 6, 2},
                      Case{"time_0_95_at_30", Constants::MODE_TIME, 0.95f, 1.0f / 30.0f, 7, 2},
                      Case{"time_0_95_seed_22", Constants::MODE_TIME, 0.95f, 1.0f / 60.0f, 22, 2},
                      Case{"time_0_9_seed_21", Constants::MODE_TIME, 0.9f, 1.0f / 60.0f, 21, 3},
                      Case{"bunny_0_3_at_60", Constants::MODE_BUNNY, 0.3f, 1.0f / 60.0f, 8, 2},
                      Case{"bunny_0_45_at_30", Constants::MODE_BUNNY, 0.45f, 1.0f / 30.0f, 9, 1},
                      Case{"bunny_0_95_at_240", Constants::MODE_BUNNY, 0.95f, 1.0f / 240.0f, 10, 0, 120.0}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST_F(AutoplayRounds, AtAThousandFramesASecondSwingingTargetsAreShotAndHit) {
    const Played p = Play("fine", Constants::MODE_TIME, 0.9f, 0.001f, 12, 0, 60.0, 30.0);
    ASSERT_EQ(p.result.exitCode, 0) << p.result.error;
    std::string move;
    int swingShots = 0, swingHits = 0;
    bool lastShotAtSwing = false;
    for (const json& l : p.lines) {
        if (l["kind"] == "target") move = l["move"];
        if (l["kind"] == "shot") {
            lastShotAtSwing = move == "SIDE" || move == "UPDOWN" || move == "DIAG";
            swingShots += lastShotAtSwing;
        }
        if (l["kind"] == "event" && l["id"] == Constants::EVENT_TARGET_HIT && lastShotAtSwing) {
            ++swingHits;
            lastShotAtSwing = false;
        }
    }
    EXPECT_GE(swingShots, 3);
    EXPECT_GE(swingHits, swingShots / 2);
    double at = 0.0;
    EXPECT_LE(LongestWaitForAShot(p.lines, &at), kMostSecondsWithoutAShot) << "from " << at << " s";
}

TEST_F(AutoplayRounds, APouchLeftHeldByARoundsEndIsShotFrom) {
    // A pull the round's end cut short leaves the pouch held where it was dragged until the next
    // press and release. Here the script drops a weak stone, which ends the endless round as a
    // miss while its second pull is held, and lets go once the slingshot is dead; the bot then
    // plays the next round from the held pouch.
    int n = 0;
    for (const char* pull : {"250 -500", "-300 -600", "0 -1000"}) {
        SCOPED_TRACE(pull);
        const std::string script = std::string("1.5 pull 0 0 0\n1.6 pull ") + pull + " 1.5\n";
        const Played p = Play("held-" + std::to_string(++n), Constants::MODE_ENDLESS, 0.8f, 1.0f / 60.0f, 3, 2, 120.0,
                              std::nullopt, script);
        ASSERT_EQ(p.result.exitCode, 0) << p.result.error;
        const json summary = json::parse(p.result.summary);
        EXPECT_EQ(summary["rounds"]["endless"], 2) << p.result.summary;
        EXPECT_EQ(summary["warnings"], 0) << p.result.summary;
        double at = 0.0;
        EXPECT_LE(LongestWaitForAShot(p.lines, &at), kMostSecondsWithoutAShot) << "from " << at << " s";
    }
}

}  // namespace
}  // namespace app::headless
