#include <gtest/gtest.h>
#include "tests/game/round/rounds_scenario.h"
#include "game/round/score_manager.h"
namespace {
using namespace test_support;
TEST(RoundsProbe, Shots) {
    TestPlatform platform;
    GameHarness game(platform);
    EventRecorder events;
    rounds::Recorder rec(platform);
    rounds::Player player(game, events);
    game.Frames(3);
    game.Play();
    for (float off : {0.0f, 0.6f, 0.0f, 0.3f, 0.65f, 0.7f, 0.0f}) {
        auto o = player.ShootStanding(off);
        std::printf("off %.2f outcome %d score %d t=%.2f\n", off, (int)o, game.refs().scoreManager->score, game.scene().time().time);
    }
    for (auto& r : rec.reports) if (r.kind!="sound") std::printf("%.3f %s %s %s %d %d\n", r.time, r.kind.c_str(), r.text.c_str(), r.move.c_str(), r.value, r.extra);
}
}
