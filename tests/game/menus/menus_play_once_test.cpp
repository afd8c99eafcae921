// Buttons that start something run it once: a second tap on Play while the main panel is still
// leaving starts no second round, and a second pause or resume does nothing; the operations
// themselves refuse to run again while their first run stands, with a warning.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/foundation/game_manager.h"
#include "game/menus/menu_controller.h"
#include "game/round/level_controller.h"
#include "game/round/score_manager.h"
#include "game/round/stone_manager.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using platform::LogLevel;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::LinesAt;
using test_support::TestPlatform;

struct Menu {
    // The body runs after the members below are built, so both recorders are already there for
    // these frames.
    Menu() { game.Frames(3); }
    bool Shown(const char* name) { return game.scene().FindByName(name)->activeInHierarchy(); }
    int Panels(std::size_t from) const {
        int n = 0;
        // Adds 1 for a report of the main panel being shown; a report with value 0 tells of its
        // going.
        for (const rounds::Report& r : recorder.Of("panel", from)) n += r.text == "mainPanel" && r.value == 1;
        return n;
    }

    // Declared first because the harness and the recorder are built from it: members are built in
    // this order and destroyed in reverse, so the platform outlives both.
    TestPlatform platform;
    GameHarness game{platform};
    EventRecorder events;
    rounds::Recorder recorder{platform};
    rounds::Player player{game, events};
};

struct DoubleTap {
    const char* name;
    int framesBetween;  // from the frame the first tap took effect
};

// GoogleTest finds this by its name and argument type and prints the case's name in failure
// messages, where it would otherwise dump the struct's bytes.
void PrintTo(const DoubleTap& d, std::ostream* os) { *os << d.name; }

class MenusPlayOnce : public ::testing::TestWithParam<DoubleTap> {};

TEST_P(MenusPlayOnce, ASecondTapOnPlayWhileThePanelLeavesStartsNothing) {
    Menu menu;
    platform::ScopedLogCapture log;
    ASSERT_TRUE(menu.game.Click("PlayButton"));
    // Stops on the frame the start is reported, so framesBetween counts from there; the limit of
    // three frames keeps a start that never comes from hanging the test.
    for (int i = 0; i < 3 && menu.recorder.Of("start").empty(); ++i) menu.game.Frames(1);
    ASSERT_EQ(menu.recorder.Of("start").size(), 1u);
    menu.game.Frames(GetParam().framesBetween);
    // A hidden button refuses a tap as well, so without this check the next line could pass for
    // the wrong reason.
    ASSERT_TRUE(menu.Shown("PlayButton")) << "the panel is still leaving";
    EXPECT_FALSE(menu.game.Click("PlayButton")) << "the second tap is taken";
    menu.game.Seconds(0.5f);
    EXPECT_EQ(menu.recorder.Of("start").size(), 1u);
    EXPECT_FALSE(menu.Shown("MainPanel"));

    // The round as one start makes it: a hit scores once, one target follows it, the one stone
    // goes with one miss and the round ends once.
    ASSERT_EQ(menu.player.ShootStanding(0.6f), Outcome::Hit);
    EXPECT_EQ(menu.game.refs().scoreManager->score, 1);
    // Taken after the hit, so the counts from here leave out the target just hit and any panel
    // line from before the round.
    const std::size_t afterHit = menu.recorder.Mark();
    ASSERT_NE(menu.player.WaitForStandingTarget(), nullptr);
    menu.game.Seconds(0.5f);
    EXPECT_EQ(menu.recorder.Of("target", afterHit).size(), 1u);
    ASSERT_EQ(menu.player.Miss(), Outcome::Miss);
    EXPECT_EQ(menu.game.refs().stoneManager->stonesCount, 0);
    // Longer than the panel needs to return after a miss, so a second result, stop or showing
    // would be on record too.
    menu.game.Seconds(1.5f);
    EXPECT_EQ(menu.recorder.Of("result").size(), 1u);
    EXPECT_EQ(menu.recorder.Of("stop").size(), 1u);
    EXPECT_EQ(menu.Panels(afterHit), 1);
    EXPECT_TRUE(LinesAt(log, LogLevel::Error).empty());
}

// The gaps start at the frame of the start itself. If the panel's exit is made shorter, the
// 21-frame case stops at the Shown assertion and needs a new number. The lambda's names become the
// ends of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, MenusPlayOnce,
                         ::testing::Values(DoubleTap{"SameFrame", 0}, DoubleTap{"NextFrame", 1},
                                           DoubleTap{"MidExit", 12}, DoubleTap{"LastFrameOfTheExit", 21}),
                         [](const ::testing::TestParamInfo<DoubleTap>& p) { return std::string(p.param.name); });

TEST(MenusPlayOnceAgain, PlayTakesATapAgainOnceThePanelIsBack) {
    Menu menu;
    menu.game.Play();
    ASSERT_NE(menu.player.WaitForStandingTarget(), nullptr);
    ASSERT_EQ(menu.player.Miss(), Outcome::Miss);
    menu.game.Seconds(1.1f);
    ASSERT_TRUE(menu.Shown("MainPanel"));
    menu.game.Seconds(2.0f);  // the last stone's three seconds run out
    EXPECT_TRUE(menu.game.Click("PlayButton"));
    menu.game.Frames(2);
    // Counted from the beginning of the recording: one start from Play above, one from this tap.
    EXPECT_EQ(menu.recorder.Of("start").size(), 2u);
    EXPECT_EQ(menu.player.ShootStanding(0.6f), Outcome::Hit);
    EXPECT_EQ(menu.game.refs().scoreManager->score, 1);
}

TEST(MenusPlayOnceAgain, StartingARoundWhileOneIsInProgressOnlyWarns) {
    Menu menu;
    menu.game.Play();
    game::LevelController& level = *menu.game.refs().levelController;
    game::MenuController& controller = *menu.game.refs().menuController;
    EXPECT_TRUE(level.IsRoundInProgress());
    const std::size_t mark = menu.recorder.Mark();
    platform::ScopedLogCapture log;
    // Both operations are called directly, because a tap on the hidden button would be turned away
    // before it reached their own guards.
    level.StartGame();
    controller.PlayButtonCLicked();
    menu.game.Frames(2);
    EXPECT_TRUE(menu.recorder.Of("start", mark).empty());
    EXPECT_TRUE(menu.recorder.Sounds(mark).empty()) << "not even the button's sound";
    // One line for each call: had PlayButtonCLicked gone on to StartGame, the StartGame warning
    // would stand here twice.
    EXPECT_EQ(LinesAt(log, LogLevel::Warning),
              (std::vector<std::string>{"StartGame: a round is already in progress; not starting another",
                                        "Play: a round is already in progress; the tap is ignored"}));
    ASSERT_EQ(menu.player.ShootStanding(0.6f), Outcome::Hit);
    EXPECT_EQ(menu.game.refs().scoreManager->score, 1);
}

TEST(MenusPlayOnceAgain, ASecondPauseOrResumeDoesNothingButWarn) {
    Menu menu;
    menu.game.refs().gameManager->SetMode(Constants::MODE_TIME);
    menu.game.Play();
    game::MenuController& controller = *menu.game.refs().menuController;
    platform::ScopedLogCapture log;

    std::size_t mark = menu.recorder.Mark();
    ASSERT_TRUE(menu.game.Click("PauseButton"));
    // The refused tap logs no warning; the single "already paused" line expected below comes from
    // the direct call that follows.
    EXPECT_FALSE(menu.game.Click("PauseButton"));
    controller.PauseGame(true);
    menu.game.Frames(1);
    EXPECT_EQ(menu.game.scene().time().timeScale, 0.0f);
    EXPECT_EQ(menu.recorder.Sounds(mark), (std::vector<std::string>{"PlayButtonSound", "PauseMonsterSound"}));

    // A new mark, since resuming plays the same two sounds and the pause's pair would otherwise be
    // counted again.
    mark = menu.recorder.Mark();
    ASSERT_TRUE(menu.game.Click("ResumeButton"));
    EXPECT_FALSE(menu.game.Click("ResumeButton"));
    controller.PauseGame(false);
    menu.game.Frames(1);
    EXPECT_EQ(menu.game.scene().time().timeScale, 1.0f);
    EXPECT_TRUE(menu.Shown("PauseButton"));
    EXPECT_FALSE(menu.Shown("PausedPanel"));
    EXPECT_EQ(menu.recorder.Sounds(mark), (std::vector<std::string>{"PlayButtonSound", "PauseMonsterSound"}));
    EXPECT_EQ(LinesAt(log, LogLevel::Warning), (std::vector<std::string>{"PauseGame: the game is already paused",
                                                                        "PauseGame: the game is not paused"}));

    // Shown again, each takes its tap again.
    EXPECT_TRUE(menu.game.Click("PauseButton"));
    EXPECT_TRUE(menu.game.Click("ResumeButton"));
}

}  // namespace
