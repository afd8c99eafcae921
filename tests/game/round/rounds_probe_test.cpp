/*
 * Plays two rounds in one launch through the scripted player, then dumps what the recorder
 * gathered over both, in order. Shot outcomes are printed, not asserted.
 */
#include <gtest/gtest.h>
#include "tests/game/round/rounds_scenario.h"
#include "game/round/score_manager.h"
namespace {
using namespace test_support;
TEST(RoundsProbe, TwoRounds) {
    TestPlatform platform;
    GameHarness game(platform);
    EventRecorder events;
    rounds::Recorder rec(platform);
    rounds::Player player(game, events);
    game.Frames(3);
    for (int r = 0; r < 2; ++r) {
      game.Play();
      // Two shots at targets in the first round (2 - 0), one in the second (2 - 1).
      for (int h = 0; h < 2 - r; ++h) {
      auto* t = player.WaitForStandingTarget();
      std::printf("round %d t=%.3f target %p active %d pouch %f %f\n", r, game.scene().time().time, (void*)t, game.refs().projectile->isActive, game.PouchOnScreen().x, game.PouchOnScreen().y);
      auto o = player.ShootStanding(0.6f);
      std::printf(" -> %s\n", rounds::OutcomeName(o));
      }
      player.WaitForStandingTarget();
      auto o = player.Miss();
      std::printf(" miss -> %s\n", rounds::OutcomeName(o));
      // Outlasts the one-second delay between the ending miss and the main panel's return, before
      // the next Play.
      game.Seconds(1.05f);
    }
    // Sounds are dropped unless their name contains "Rubber"; every other kind of report is
    // printed.
    for (auto& r : rec.reports) if (r.kind!="sound" || r.text.find("Rubber")!=std::string::npos) std::printf("%.3f %s %s %s %d %d\n", r.time, r.kind.c_str(), r.text.c_str(), r.move.c_str(), r.value, r.extra);
}
}
