// The rewarded video: ready once initialised, the reward clip the UI plays, results on the main
// loop only; the scripted double's not-ready, skipped and failed videos.
#include "platform/ads/rewarded_video.h"

#include <gtest/gtest.h>

#include "tests/platform/service_testing.h"

namespace platform {
namespace {

using service_testing::ReportLines;

// Runs LocalRewardedVideo and ScriptedRewardedVideo against a MainLoopQueue that each test drains
// by hand, so a result can be shown absent before Drain and present after it. ClipScreens takes
// the UI's place: it plays nothing, but records the clip it is handed and stores the end callback,
// so the test decides when and how a clip ends. A Show that is to play needs both SetScreens and
// Initialize before it.
class ClipScreens final : public AdScreens {
public:
    void PlayRewardClip(const RewardClip& c, std::function<void(ClipEnd)> ended) override {
        clips.push_back(c);
        end = std::move(ended);
    }
    void ShowHouseAd(const HouseAd&, std::function<void(HouseAdEnd)>) override {}
    std::vector<RewardClip> clips;
    std::function<void(ClipEnd)> end;
};

TEST(LocalRewardedVideo, TheClipsEndBecomesTheResultOnTheMainLoop) {
    struct Case {
        ClipEnd end;
        ShowResult result;
    };
    for (const Case& c : {Case{ClipEnd::Watched, ShowResult::Finished}, Case{ClipEnd::Skipped, ShowResult::Skipped},
                          Case{ClipEnd::Interrupted, ShowResult::Failed}}) {
        SCOPED_TRACE(static_cast<int>(c.end));
        MainLoopQueue queue;
        LocalRewardedVideo video(queue);
        ClipScreens screens;
        video.SetScreens(&screens);
        EXPECT_FALSE(video.IsReady());
        // Screens alone do not make the video ready; the check above still sees false with them
        // set.
        video.Initialize("game-id");
        EXPECT_TRUE(video.IsInitialized());
        EXPECT_TRUE(video.IsReady());

        std::vector<ShowResult> results;
        video.Show({}, [&](ShowResult r) { results.push_back(r); });
        // Must be an ASSERT: the lines below index clips[0] and call the stored callback, which is
        // an empty function if no clip was played.
        ASSERT_EQ(screens.clips.size(), 1u);
        EXPECT_DOUBLE_EQ(screens.clips[0].lengthSeconds, 5.0);
        EXPECT_DOUBLE_EQ(screens.clips[0].skipAfterSeconds, 2.0);
        EXPECT_FALSE(video.IsReady());  // one clip at a time
        screens.end(c.end);
        screens.end(ClipEnd::Watched);  // the UI's second word counts for nothing
        EXPECT_TRUE(results.empty());
        queue.Drain();
        // Comparing the whole vector also proves a single result: in the Skipped case, an accepted
        // second end would leave Skipped and then Finished.
        EXPECT_EQ(results, std::vector<ShowResult>{c.result});
        EXPECT_TRUE(video.IsReady());
    }
}

TEST(LocalRewardedVideo, AShowThatCannotPlayFailsAtTheNextDrain) {
    MainLoopQueue queue;
    LocalRewardedVideo video(queue);
    ReportLines reports;
    video.SetObserver(&reports);
    std::vector<ShowResult> results;
    video.Show("rewardedVideo", [&](ShowResult r) { results.push_back(r); });  // not initialised
    video.Initialize("game-id", true);
    video.Show({}, [&](ShowResult r) { results.push_back(r); });  // no screen to play it on
    EXPECT_TRUE(results.empty());
    queue.Drain();
    EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Failed, ShowResult::Failed}));
    // Both failure lines follow the second Show, so a failure is reported when its answer is
    // delivered and not inside the Show that caused it.
    EXPECT_EQ(reports.lines, (std::vector<std::string>{
                                 "video Show placement=rewardedVideo",
                                 "video Initialize gameId=game-id testMode=true",
                                 "video Show",
                                 "video Show failed result=Failed",
                                 "video Show failed result=Failed",
                             }));
}

TEST(LocalRewardedVideo, AClipEndingAfterTheServiceIsGoneReachesNobody) {
    ClipScreens screens;
    MainLoopQueue queue;
    bool called = false;
    {
        // The inner scope destroys the service while the screens still hold its end callback and
        // the queue lives on, so the late call must cope with a service that is gone.
        LocalRewardedVideo video(queue);
        video.SetScreens(&screens);
        video.Initialize("game-id");
        video.Show({}, [&](ShowResult) { called = true; });
    }
    screens.end(ClipEnd::Watched);
    queue.Drain();
    EXPECT_FALSE(called);
}

TEST(ScriptedRewardedVideo, ReportsNotReadySkippedAndFailedAsTold) {
    MainLoopQueue queue;
    ScriptedRewardedVideo video(queue);
    EXPECT_FALSE(video.IsReady());
    video.Initialize("game-id");
    EXPECT_TRUE(video.IsReady());
    std::vector<ShowResult> results;
    auto show = [&] { video.Show({}, [&](ShowResult r) { results.push_back(r); }); };

    // The result is fixed when Show is called: this one still arrives as Skipped although the
    // field says Finished by the time the queue drains.
    video.result = ShowResult::Skipped;
    show();
    video.ready = false;
    EXPECT_FALSE(video.IsReady());
    show();  // not ready: fails, whatever the scripted result
    video.ready = true;
    video.result = ShowResult::Finished;
    // A held answer is not delivered by Drain. ReleaseHeld returns how many it let go, here 1, and
    // a further Drain then hands it over.
    video.delivery = Delivery::Held;
    show();
    EXPECT_TRUE(results.empty());
    queue.Drain();
    EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Skipped, ShowResult::Failed}));
    EXPECT_EQ(video.ReleaseHeld(), 1);
    queue.Drain();
    EXPECT_EQ(results.back(), ShowResult::Finished);
    // The refused Show counts as well: one skipped, one not ready, one held.
    EXPECT_EQ(video.shows, 3);
    EXPECT_EQ(video.gameId, "game-id");
}

}  // namespace
}  // namespace platform
