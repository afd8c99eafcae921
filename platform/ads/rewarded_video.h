// The rewarded-video service as the game calls it: initialised with the game id, ready once
// initialised, and Show plays a video whose result (finished, skipped, failed) arrives later on
// the main loop, never inside the call. LocalRewardedVideo plays an in-game reward clip;
// ScriptedRewardedVideo is the tests'.
//
//   video.Initialize(rewardedVideoGameId);
//   if (video.IsReady()) video.Show({}, [this](platform::ShowResult r) { HandleShowResult(r); });
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ads/ad_screens.h"
#include "platform/loop/main_loop_poster.h"
#include "platform/services/scripted_answers.h"
#include "platform/services/service_observer.h"

namespace platform {

enum class ShowResult { Finished, Skipped, Failed };
std::string_view ShowResultName(ShowResult result);  // "Finished", "Skipped", "Failed"

class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;
    virtual void Initialize(std::string_view gameId, bool testMode = false) = 0;
    virtual bool IsInitialized() const = 0;
    // An empty placement is the default one.
    virtual bool IsReady(std::string_view placement = {}) const = 0;
    virtual void Show(std::string_view placement, std::function<void(ShowResult)> done) = 0;
};

struct LocalRewardedVideoSettings {
    double clipSeconds = 5.0;
    double skipAfterSeconds = 2.0;
};

// Ready once initialised and while no clip is playing. A show fails when not ready or when no
// screen is installed to play the clip on.
class LocalRewardedVideo final : public RewardedVideo {
public:
    LocalRewardedVideo(MainLoopQueue& queue, LocalRewardedVideoSettings settings = {});

    void Initialize(std::string_view gameId, bool testMode = false) override;
    bool IsInitialized() const override { return initialized_; }
    bool IsReady(std::string_view placement = {}) const override;
    void Show(std::string_view placement, std::function<void(ShowResult)> done) override;

    void SetScreens(AdScreens* screens) { screens_ = screens; }
    void SetObserver(ServiceObserver* observer) { reporter_.SetObserver(observer); }
    const std::string& gameId() const { return gameId_; }

private:
    void Finish(ShowResult result, std::function<void(ShowResult)> done);

    MainLoopPoster poster_;
    LocalRewardedVideoSettings settings_;
    ServiceReporter reporter_{"video"};
    AdScreens* screens_ = nullptr;
    std::string gameId_;
    bool initialized_ = false;
    bool playing_ = false;
    std::shared_ptr<bool> clipFlag_;  // the clip on screen: its end counts while this is it
};

// The tests' video: ready when told, and every show answers `result` (Failed when not ready)
// with the scripted delivery.
class ScriptedRewardedVideo final : public RewardedVideo {
public:
    explicit ScriptedRewardedVideo(MainLoopQueue& queue) : answers_(queue) {}

    void Initialize(std::string_view gameId, bool testMode = false) override;
    bool IsInitialized() const override { return initializations > 0; }
    bool IsReady(std::string_view placement = {}) const override;
    void Show(std::string_view placement, std::function<void(ShowResult)> done) override;

    int ReleaseHeld() { return answers_.ReleaseHeld(); }
    void SetObserver(ServiceObserver* observer) { reporter_.SetObserver(observer); }

    bool ready = true;  // once initialised
    bool readyWithoutInitialize = false;
    ShowResult result = ShowResult::Finished;
    Delivery delivery = Delivery::Next;
    int initializations = 0;
    int shows = 0;
    std::string gameId;

private:
    ScriptedAnswers answers_;
    ServiceReporter reporter_{"video"};
};

}  // namespace platform
