// The bull's-eye streak as a player plays it: what each hit is worth, the colour and text of its
// pop-up, the applause, and the achievements asked of the games service.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/text_mesh.h"
#include "game/foundation/game_manager.h"
#include "game/round/add_score.h"
#include "game/round/level_controller.h"
#include "game/round/score_manager.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

constexpr float kCentre = 0.0f;
constexpr float kEdge = 0.6f;  // inside the outer box, outside the centre zone

// A later launch, on the main panel, with a round of the endless mode started.
struct StreakRound {
    explicit StreakRound(bool gamesService = false) {
        if (gamesService) platform.services.gamesService = &service;
        game.Frames(3);
        game.refs().gameManager->GPActivated = gamesService;
        game.Play();
    }
    // The points, pop-up and sounds of the hit made by one shot; fails the test if the shot
    // does not give the expected outcome.
    struct Scored {
        int points = 0;
        std::string popup;
        glm::vec4 color{0.0f};
        std::vector<std::string> sounds;
    };
    Scored Shoot(float offset, Outcome expected, bool moving) {
        const std::size_t mark = recorder.Mark();
        const Outcome got = moving ? player.ShootMoving(offset) : player.ShootStanding(offset);
        EXPECT_EQ(got, expected);
        Scored s;
        const auto scores = recorder.Of("score", mark);
        const auto popups = recorder.Of("popup", mark);
        if (scores.size() != 1 || popups.size() != 1) {
            ADD_FAILURE() << "one hit scores once: " << scores.size() << " scores, " << popups.size() << " pop-ups";
            return s;
        }
        s.points = scores[0].extra;
        s.popup = popups[0].text;
        s.color = popups[0].color;
        for (const std::string& op : recorder.SoundsAt(scores[0].elapsed))
            if (op == "PlayHitSound" || op == "PlayCenterHitSound" || op.starts_with("PlayApplause"))
                s.sounds.push_back(op);
        return s;
    }

    TestPlatform platform;
    rounds::RecordingGamesService service;
    GameHarness game{platform};
    EventRecorder events;
    rounds::Recorder recorder{platform};
    rounds::Player player{game, events};
};

TEST(RoundsStreak, PlainHitsBreakTheBullsEyeStreak) {
    StreakRound round;
    struct Case {
        float offset;
        Outcome outcome;
        int points;
        bool centreColour;
        std::vector<std::string> sounds;
    };
    const std::vector<Case> cases = {
        {kEdge, Outcome::Hit, 1, false, {"PlayHitSound"}},
        {kCentre, Outcome::Centre, 2, true, {"PlayCenterHitSound"}},
        {kCentre, Outcome::Centre, 4, true, {"PlayCenterHitSound", "PlayApplauseSound"}},
        {kCentre, Outcome::Centre, 6, true, {"PlayCenterHitSound", "PlayApplauseSound"}},
        {kEdge, Outcome::Hit, 1, false, {"PlayHitSound"}},
        {kCentre, Outcome::Centre, 2, true, {"PlayCenterHitSound"}},
    };
    int total = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("hit " + std::to_string(i + 1));
        const Case& c = cases[i];
        const auto scored = round.Shoot(c.offset, c.outcome, false);
        total += c.points;
        EXPECT_EQ(scored.points, c.points);
        EXPECT_EQ(scored.popup, "+" + std::to_string(c.points));
        const glm::vec4 colour = (c.centreColour ? Constants::COLOR_CENTERSCORE : Constants::COLOR_ADDSCORE).ToFloat();
        EXPECT_EQ(scored.color, colour);
        EXPECT_EQ(scored.sounds, c.sounds);
        // What the pop-up itself shows.
        const game::AddScore* popup = round.game.refs().levelController->addScore;
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->gameObject().activeInHierarchy());
        const auto* mesh = popup->gameObject().GetComponent<engine::TextMesh>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->text(), "+" + std::to_string(c.points));
        EXPECT_EQ(glm::vec3(mesh->color), glm::vec3(colour));
        EXPECT_EQ(round.game.refs().scoreManager->score, total);
    }
    // Without a games service nothing is asked.
    EXPECT_TRUE(round.service.asked.empty());
}

TEST(RoundsStreak, ALongStreakCapsAtTenAndAsksForItsAchievements) {
    StreakRound round(true);
    // Applause by the streak's count: none for the first, 9th and 10th.
    auto applause = [](int count) -> std::vector<std::string> {
        if (count == 2 || count == 3 || count >= 11) return {"PlayCenterHitSound", "PlayApplauseSound"};
        if (count >= 4 && count <= 6) return {"PlayCenterHitSound", "PlayApplauseCenter2Sound"};
        if (count == 7 || count == 8) return {"PlayCenterHitSound", "PlayApplauseCenter1Sound"};
        return {"PlayCenterHitSound"};
    };
    std::vector<std::size_t> askedAfter;  // achievements asked so far, after each hit
    for (int count = 1; count <= 16; ++count) {
        SCOPED_TRACE("bull's-eye " + std::to_string(count));
        // Past a score of 60 the targets swing; the player leads them.
        const auto scored = round.Shoot(kCentre, Outcome::Centre, true);
        EXPECT_EQ(scored.points, std::min(2 * count, 10));
        EXPECT_EQ(scored.sounds, applause(count));
        askedAfter.push_back(round.service.asked.size());
        if (testing::Test::HasFailure()) return;
    }
    const std::vector<std::string> expected = {"achievement_bulls_eye",
                                               "achievement_2_bulls_eyes_in_a_row",
                                               "achievement_3_bulls_eyes_in_a_row",
                                               "achievement_5_bulls_eyes_in_a_row",
                                               "achievement_10_bulls_eyes_in_a_row",
                                               "achievement_15_bulls_eyes_in_a_row"};
    EXPECT_EQ(round.service.asked, expected);
    EXPECT_EQ(round.service.progresses, std::vector<double>(6, 100.0));
    // Each one is asked at its own count: 1, 2, 3, 5, 10, 15.
    EXPECT_EQ(askedAfter, (std::vector<std::size_t>{1, 2, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6}));

    // A plain hit ends the streak; the next bull's-eye starts a new one and is asked again.
    const auto plain = round.Shoot(kEdge, Outcome::Hit, true);
    EXPECT_EQ(plain.points, 1);
    const auto again = round.Shoot(kCentre, Outcome::Centre, true);
    EXPECT_EQ(again.points, 2);
    EXPECT_EQ(again.sounds, applause(1));
    ASSERT_EQ(round.service.asked.size(), 7u);
    EXPECT_EQ(round.service.asked.back(), "achievement_bulls_eye");
}

TEST(RoundsStreak, AFailedAchievementIsCountedAndLogged) {
    platform::ScopedLogCapture log;
    StreakRound round(true);
    round.service.succeed = false;
    round.Shoot(kCentre, Outcome::Centre, false);
    EXPECT_EQ(round.service.asked, std::vector<std::string>{"achievement_bulls_eye"});
    EXPECT_EQ(round.recorder.Count("analytics", "gp_achieve_fail"), 1);
    const auto lines = test_support::LinesAt(log, platform::LogLevel::Info);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Achievement failure"), 1);
    // The round goes on: the next target comes and scores.
    const auto next = round.Shoot(kCentre, Outcome::Centre, false);
    EXPECT_EQ(next.points, 4);
}

}  // namespace
