// The scripted games service: the failures, late answers and double answers that the game's
// tests rely on.
#include "platform/games_service/scripted_games_service.h"

#include <gtest/gtest.h>

#include "tests/platform/service_testing.h"

namespace platform {
namespace {

using service_testing::ReportLines;

TEST(ScriptedGamesService, EachDeliveryAnswersAsScripted) {
    // afterDrain counts the answers once the queue has been drained but nothing released;
    // afterRelease counts them after ReleaseHeld and one more drain. Held is the case where the
    // two differ, 0 and then 1.
    struct Case {
        Delivery delivery;
        int afterDrain;
        int afterRelease;
    };
    for (const Case& c : {Case{Delivery::Next, 1, 1}, Case{Delivery::Held, 0, 1}, Case{Delivery::Twice, 2, 2},
                          Case{Delivery::Never, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.delivery));
        MainLoopQueue queue;
        ScriptedGamesService service(queue);
        // Scripted to fail, so the answers expected at the end are all false.
        service.script(ScriptedOp::ReportScore) = {.succeed = false, .delivery = c.delivery};
        std::vector<bool> answers;
        service.ReportScore(57, "lb_time", [&](bool ok) { answers.push_back(ok); });
        EXPECT_TRUE(answers.empty());  // never inside the call
        queue.Drain();
        // Drained twice so that an answer posted during the first pass is counted as well, and a
        // held one is seen to stay held.
        queue.Drain();
        EXPECT_EQ(static_cast<int>(answers.size()), c.afterDrain);
        service.ReleaseHeld();
        EXPECT_EQ(static_cast<int>(answers.size()), c.afterDrain);  // released answers wait for a drain too
        queue.Drain();
        // Checks number and value together: Twice expects {false, false}, Never an empty vector.
        EXPECT_EQ(answers, std::vector<bool>(static_cast<std::size_t>(c.afterRelease), false));
        // The call is recorded once however its answer is delivered, even when none comes.
        ASSERT_EQ(service.calls.size(), 1u);
        EXPECT_EQ(service.calls[0].id, "lb_time");
        EXPECT_EQ(service.calls[0].number, 57);
    }
}

TEST(ScriptedGamesService, ALateSignInSignsInWhenItArrives) {
    MainLoopQueue queue;
    ScriptedGamesService service(queue);
    // Changes the delivery and leaves the outcome at its default, which the end of the test shows
    // to be success.
    service.script(ScriptedOp::Authenticate).delivery = Delivery::Held;
    std::optional<bool> signedIn;
    service.Authenticate([&](bool ok) { signedIn = ok; });
    queue.Drain();
    // The signed-in state follows the answer and not the request, so it is still false while the
    // answer is held.
    EXPECT_FALSE(service.IsAuthenticated());
    EXPECT_EQ(service.held(), 1);
    EXPECT_EQ(service.ReleaseHeld(), 1);
    queue.Drain();
    EXPECT_EQ(signedIn, true);
    EXPECT_TRUE(service.IsAuthenticated());
    EXPECT_EQ(service.LocalUserName(), "Player");
}

TEST(ScriptedGamesService, SavedGamesRoundTripThroughTheDouble) {
    MainLoopQueue queue;
    ScriptedGamesService service(queue);
    // There is no client until Configure enables saved games, so callers have to allow for null.
    EXPECT_EQ(service.SavedGame(), nullptr);
    service.Configure({.enableSavedGames = true});
    ASSERT_NE(service.SavedGame(), nullptr);
    service.PutSavedGame("Tarvonix_Saved_Game", {1, 2, 3});
    ReportLines reports;
    service.SetObserver(&reports);

    std::vector<std::uint8_t> read;
    service.OpenWithAutomaticConflictResolution(
        "Tarvonix_Saved_Game", DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
        [&](SavedGameRequestStatus st, const SavedGameMetadata& m) {
            ASSERT_EQ(st, SavedGameRequestStatus::Success);
            // The read is issued before the commit, so it must give the old bytes {1, 2, 3}
            // although both answers arrive after the data was replaced.
            service.ReadBinaryData(m, [&](SavedGameRequestStatus, const std::vector<std::uint8_t>& b) { read = b; });
            const std::vector<std::uint8_t> next{9};
            // The bytes are a local of this lambda, so the commit has to take them during the
            // call. It is given no callback and must still store them.
            service.CommitUpdate(m, {}, next, nullptr);
        });
    queue.Drain();
    queue.Drain();
    EXPECT_EQ(read, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(*service.SavedGameData("Tarvonix_Saved_Game"), std::vector<std::uint8_t>{9});

    service.script(ScriptedOp::Open).succeed = false;
    // Sets the status that a scripted failure of a saved-game operation reports.
    service.failStatus = SavedGameRequestStatus::TimeoutError;
    std::optional<SavedGameRequestStatus> failed;
    service.OpenWithAutomaticConflictResolution("Tarvonix_Saved_Game", DataSource::ReadCacheOrNetwork,
                                                ConflictResolutionStrategy::UseLongestPlaytime,
                                                [&](SavedGameRequestStatus st, const SavedGameMetadata&) { failed = st; });
    queue.Drain();
    EXPECT_EQ(failed, SavedGameRequestStatus::TimeoutError);
    EXPECT_EQ(reports.lines.back(), "saved_games Open failed name=Tarvonix_Saved_Game status=TimeoutError");
    // A failed open counts too: one succeeded and one timed out.
    EXPECT_EQ(service.Count(ScriptedOp::Open), 2);
    EXPECT_EQ(service.Count(ScriptedOp::Commit), 1);
}

}  // namespace
}  // namespace platform
