/*
 * Plays reward clips on the installed screen, or gives scripted answers to tests. A local Show
 * marks the service as playing and hands over the clip; the end callback frees the service and
 * passes the result to Finish, which posts the report and the caller's callback to the main loop.
 * A show that cannot start takes the same path, so its caller is not called back inside Show
 * either.
 */
#include "platform/ads/rewarded_video.h"

namespace platform {

std::string_view ShowResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Finished: return "Finished";
        case ShowResult::Skipped: return "Skipped";
        case ShowResult::Failed: return "Failed";
    }
    // Reached only by a value outside the enumerators.
    return "Failed";
}

LocalRewardedVideo::LocalRewardedVideo(MainLoopQueue& queue, LocalRewardedVideoSettings settings)
    : poster_(queue), settings_(settings) {}

void LocalRewardedVideo::Initialize(std::string_view gameId, bool testMode) {
    reporter_.Call("Initialize", {{"gameId", gameId}, {"testMode", testMode}});
    gameId_ = std::string(gameId);
    initialized_ = true;
}

// The placement makes no difference: one clip at a time blocks them all.
bool LocalRewardedVideo::IsReady(std::string_view) const { return initialized_ && !playing_; }

void LocalRewardedVideo::Finish(ShowResult result, std::function<void(ShowResult)> done) {
    poster_.Post([this, result, done = std::move(done)] {
        reporter_.Answer("Show", result != ShowResult::Failed, {{"result", ShowResultName(result)}});
        if (done) done(result);
    });
}

void LocalRewardedVideo::Show(std::string_view placement, std::function<void(ShowResult)> done) {
    reporter_.Call("Show", {{"placement", placement}});
    if (!IsReady(placement) || !screens_) return Finish(ShowResult::Failed, std::move(done));
    playing_ = true;
    auto flag = std::make_shared<bool>(false);
    // Once Show returns, this member is the flag's lasting owner, and the callback holds it
    // weakly. Destroying the service or starting another clip therefore expires it, and a late end
    // is dropped before any member is touched.
    clipFlag_ = flag;
    RewardClip clip{std::string(placement), settings_.clipSeconds, settings_.skipAfterSeconds};
    screens_->PlayRewardClip(clip, [this, alive = std::weak_ptr<bool>(flag), done = std::move(done)](ClipEnd end) {
        const std::shared_ptr<bool> answered = alive.lock();
        if (!answered || *answered) return;
        *answered = true;
        // Cleared before the result is posted, so the caller's callback can already start another
        // show.
        playing_ = false;
        Finish(end == ClipEnd::Watched ? ShowResult::Finished
               : end == ClipEnd::Skipped ? ShowResult::Skipped
                                         : ShowResult::Failed,
               done);
    });
}

void ScriptedRewardedVideo::Initialize(std::string_view id, bool testMode) {
    reporter_.Call("Initialize", {{"gameId", id}, {"testMode", testMode}});
    gameId = std::string(id);
    ++initializations;
}

bool ScriptedRewardedVideo::IsReady(std::string_view) const {
    return ready && (initializations > 0 || readyWithoutInitialize);
}

void ScriptedRewardedVideo::Show(std::string_view placement, std::function<void(ShowResult)> done) {
    reporter_.Call("Show", {{"placement", placement}});
    ++shows;
    // Fixed at the call: changing result or ready while an answer is held does not alter that
    // answer.
    const ShowResult answer = IsReady(placement) ? result : ShowResult::Failed;
    answers_.Answer(delivery, [this, answer, done = std::move(done)] {
        reporter_.Answer("Show", answer != ShowResult::Failed, {{"result", ShowResultName(answer)}});
        if (done) done(answer);
    });
}

}  // namespace platform
