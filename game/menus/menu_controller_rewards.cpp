// The menu controller's rewards (the gift and its countdown, the rewarded video, the share
// reward, the invite) and its games-service operations (sign-in, score achievements,
// leaderboards and their screens, the best score's analytics band).
#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/ui/widgets.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/gps_ids.h"
#include "game/menus/bonus_button.h"
#include "game/menus/menu_controller.h"
#include "game/stars_skins/stars_manager.h"
#include "platform/ads/rewarded_video.h"
#include "platform/analytics/analytics.h"
#include "platform/games_service/games_service.h"
#include "platform/log/log.h"

namespace game {

namespace {

// Null both when the application has no services and when the services hold no games service, so
// callers need only one test.
platform::GamesService* GamesService() {
    return Application::HasServices() ? Application::services().gamesService : nullptr;
}

platform::RewardedVideo* VideoService() {
    return Application::HasServices() ? Application::services().rewardedVideo : nullptr;
}

// Needs the application's services and their analytics to exist: unlike the two lookups above,
// nothing is tested here.
void SendEvent(std::string_view name) { Application::services().analytics->LogEvent(name); }

void SendScoreEvent(std::string_view name, int score) {
    const platform::AnalyticsParam params[] = {{"SCORE", score}};
    Application::services().analytics->LogEvent(name, params);
}

}  // namespace

// The gift.

void MenuController::SetGiftReady(bool val) {
    giftReady = val;
    // The countdown label and the ready gift exclude each other: the label is active only while
    // the gift is still to come.
    if (giftButtonText) giftButtonText->gameObject().SetActive(!val);
    if (val) {
        // The video button may be standing in for the gift button; hiding it brings the gift
        // button back, so that a ready gift can be clicked.
        ActivateVideoButton(false);
        if (giftButtonBonus) giftButtonBonus->SetBonusState(true, Constants::STARS_COUNT_GIFT_BONUS);
    } else {
        if (giftButtonBonus) giftButtonBonus->SetBonusState(false, 0);
    }
}

void MenuController::SetGiftButtonTimeText(int time) {
    giftTimeSpan = time;
    // The span is stored even when the label is hidden; only the text is skipped, and the
    // countdown's next tick after the label reappears writes a current one.
    if (!giftButtonText || !giftButtonText->gameObject().activeInHierarchy()) return;
    // The span's minutes and seconds components, "{0:D2}:{1:D2}": hours are not shown.
    const int total = time < 0 ? -time : time;
    char text[16];
    // 125 seconds gives "02:05". 3725 seconds is 62 minutes and 5 seconds, and the minutes wrap at
    // 60, so it also gives "02:05". Both parts stay below 60, so the text fits the buffer.
    std::snprintf(text, sizeof text, "%02d:%02d", (total / 60) % 60, total % 60);
    giftButtonText->SetText(text);
}

Sequence MenuController::GiftCountDown(int time) {
    static constexpr WaitSeconds second{1.0f};
    // A stored time the game cannot have written (a damaged or edited profile) would keep the
    // gift away for years: no countdown runs longer than a fresh one.
    GM->secondsToGift = std::clamp(time, 0, Constants::MAX_SECONDS_TO_GIFT - 1);
    // The remaining time is kept in GM, not in a local. A start at 3 shows 3, 2 and 1, a second
    // each, and then makes the gift ready; a start at 0 skips the loop and makes it ready at once.
    while (GM->secondsToGift > 0) {
        SetGiftButtonTimeText(GM->secondsToGift);
        // Lowered before the wait, so while the label shows 3 the stored value is already 2.
        GM->secondsToGift -= 1;
        co_await second;  // game time: stands still while paused
    }
    SetGiftReady(true);
}

void MenuController::GiftButtonClicked() {
    soundFX->PlayButtonSound();
    // A click before the gift is ready makes the sound and nothing else.
    if (!giftReady) return;
    starsManager->AddStars(Constants::STARS_COUNT_GIFT_BONUS);
    // Comes before the countdown because it activates the label, and SetGiftButtonTimeText writes
    // no text to an inactive one. It also clears giftReady, so a second click pays nothing.
    SetGiftReady(false);
    StartSequence("GiftCountDown", GiftCountDown(Constants::MAX_SECONDS_TO_GIFT - 1));
}

// The rewarded video.

void MenuController::ActivateVideoButton(bool val) {
    if (videoButton) videoButton->SetActive(val);
    if (val && videoButtonBonus) videoButtonBonus->SetBonusState(true, Constants::STARS_COUNT_VIDEO_BONUS);
    // The video and gift buttons take turns: showing one hides the other. Hiding the video button
    // leaves its bonus state as it was.
    if (giftButton) giftButton->SetActive(!val);
}

void MenuController::VideoButtonCLicked() {
    soundFX->PlayButtonSound();
    // The offer is used up by the click, whether or not a video is ready: the gift button returns
    // now, and the video button stays away until ActivateVideoButton(true).
    ActivateVideoButton(false);
    platform::RewardedVideo* video = VideoService();
    if (video && video->IsReady()) {
        ShowAds();
        return;
    }
    platform::Log::Info("ADS NOT READY................");
    if (warningWindow) warningWindow->SetActive(true);
}

void MenuController::ShowAds() {
    platform::RewardedVideo* video = VideoService();
    if (!video) return;
    video->Show({}, [self = std::weak_ptr<MenuController*>(self_)](platform::ShowResult result) {
        if (const auto alive = self.lock()) (*alive)->HandleShowResult(result);
    });
}

void MenuController::HandleShowResult(platform::ShowResult result) {
    // Only a video watched to its end pays stars; the other two results just leave an analytics
    // event.
    switch (result) {
        case platform::ShowResult::Finished: starsManager->AddStars(Constants::STARS_COUNT_VIDEO_BONUS); break;
        case platform::ShowResult::Skipped: SendEvent(Constants::ANALYTIC_EVENT_VIDEO_SKIPPED); break;
        case platform::ShowResult::Failed: SendEvent(Constants::ANALYTIC_EVENT_VIDEO_FAILED); break;
    }
}

// The share reward and the invite.

void MenuController::ShareButtonClicked() {
    soundFX->PlayButtonSound();
    SendScoreEvent(Constants::ANALYTIC_EVENT_SHARED_SCORE, GM->GetLastScore());
    // Paid on the click itself, before ShareRecord starts, so the reward does not depend on how
    // the sharing goes.
    GiveStars();
    StartSequence(ShareRecord());
}

void MenuController::GiveStars() {
    if (shareButtonBonus && shareButtonBonus->HasBonus()) {
        platform::Log::Info("shareButtonBonus.HasBonus()");
        starsManager->AddStars(Constants::STARS_COUNT_SHARE_BONUS);
        // Clearing the bonus makes the reward single: the next click finds HasBonus false and only
        // logs.
        shareButtonBonus->SetBonusState(false, 0);
        return;
    }
    platform::Log::Info("shareButtonBonus - no bonus!");
}

// Shares nothing yet: the record's screenshot is kept (new_record.jpg) for when it does.
Sequence MenuController::ShareRecord() { co_await NextFrame(); }

Sequence MenuController::ProcessShare() { co_await ShareRecord(); }

void MenuController::InviteButtonClicked() {}

// Sign-in.

void MenuController::GPActivate() {
    // A sign-in on its way counts as done: a second one would configure the client twice.
    if (GM->GPActivated || signingIn_) return;
    platform::GamesService* service = GamesService();
    if (!service) return;
    service->Configure({.enableSavedGames = true, .debugLog = true});
    service->Activate();
    // Raised only once a service has been found, so a call made without one leaves later calls
    // free to try again. GPLogin or the sign-in's answer lowers it.
    signingIn_ = true;
    StartSequence(GPLogin(WaitSeconds{1.0f}));
}

Sequence MenuController::GPLogin(WaitSeconds wait) {
    co_await wait;
    // Looked up again rather than carried over from GPActivate, since a second has passed and the
    // service may be gone.
    platform::GamesService* service = GamesService();
    if (!service) {
        // No answer will come to lower the flag, and left up it would make GPActivate return early
        // from then on.
        signingIn_ = false;
        co_return;
    }
    service->Authenticate([self = std::weak_ptr<MenuController*>(self_)](bool res) {
        if (const auto alive = self.lock()) (*alive)->SignInDone(res);
    });
}

void MenuController::SignInDone(bool res) {
    // Lowered on success and failure alike, so after a failure GPActivate can start another
    // attempt.
    signingIn_ = false;
    if (res) {
        platform::Log::Info("+++++++++++++ GP LOGIN SUCCESS!");
        // From here on GPActivate returns at once and Achievement stops dropping its reports.
        GM->GPActivated = true;
        GM->InitSaveSystem();
        return;
    }
    SendEvent(Constants::ANALYTIC_EVENT_GP_LOGIN_FAILURE);
    platform::Log::Info("------------- GP LOGIN FAILURE!");
}

void MenuController::GPAuthCallback(bool res) {
    signingIn_ = false;
    if (res) {
        platform::Log::Info("GP LOGIN SUCCESS!");
        GM->GPActivated = true;
        GM->InitSaveSystem();
        return;
    }
    SendEvent(Constants::ANALYTIC_EVENT_GP_LOGIN_FAILURE);
    platform::Log::Info("GP LOGIN FAILURE!");
}

// Achievements, leaderboards and the score's band.

void MenuController::Achievement(std::string_view name) {
    // Before sign-in a report is dropped, not queued; it is sent only if Achievement is called
    // again later.
    if (!GM->GPActivated) return;
    platform::GamesService* service = GamesService();
    if (!service) return;
    if (!achievementDone_) {
        // Captures nothing, so a late answer does not touch the controller.
        achievementDone_ = [](bool success) {
            if (success) return;
            SendEvent(Constants::ANALYTIC_EVENT_GP_ACHIEVE_FAILURE);
            platform::Log::Info("Achievement failure");
        };
    }
    service->ReportProgress(GPSids::Id(name), 100.0, achievementDone_);
}

// Reports one achievement per call, the highest the best score has reached. A best score from
// SCORE_100 up to just below SCORE_150 reports the 100 points one and not those for 15 or 50.
void MenuController::HandleScoreAchievement() {
    using C = Constants;
    const int b = GM->GetBestScore();
    if (b < C::SCORE_15) return;
    if (b < C::SCORE_50) Achievement(GPSids::achievement_15_points);
    else if (b < C::SCORE_100) Achievement(GPSids::achievement_50_points);
    else if (b < C::SCORE_150) Achievement(GPSids::achievement_100_points);
    else if (b < C::SCORE_200) Achievement(GPSids::achievement_150_points);
    else if (b < C::SCORE_250) Achievement(GPSids::achievement_200_points);
    else if (b < C::SCORE_300) Achievement(GPSids::achievement_250_points);
    else Achievement(GPSids::achievement_300_points);
}

void MenuController::HandleScorePosting() {
    std::string_view leaderboard;
    switch (GM->mode) {
        case Constants::MODE_ENDLESS: leaderboard = GPSids::leaderboard_endless_mode_highscores; break;
        case Constants::MODE_TIME: leaderboard = GPSids::leaderboard_time_mode_highscores; break;
        case Constants::MODE_BUNNY: leaderboard = GPSids::leaderboard_protect_the_bunny_mode_highscores; break;
        // A mode without a leaderboard of its own posts nothing.
        default: return;
    }
    platform::GamesService* service = GamesService();
    if (!service) return;
    if (!scoreDone_) {
        scoreDone_ = [](bool success) {
            if (!success) SendEvent(Constants::ANALYTIC_EVENT_GP_SCORE_FAILURE);
        };
    }
    // Signed in or not: without a player the service answers with a failure.
    service->ReportScore(static_cast<std::int64_t>(GM->GetBestScore()), GPSids::Id(leaderboard), scoreDone_);
}

void MenuController::ScoreAnalyticEvent() {
    using C = Constants;
    const int b = GM->GetBestScore();
    std::string_view name = C::ANALYTIC_EVENT_SCORE_SUPER;
    // Each band includes its lower bound and excludes its upper one: 19 is sent as SCORE_10, 20 as
    // SCORE_20. The bands are not those of the achievements: the one from SCORE_200 runs on to
    // SCORE_300 with no step at 250.
    if (b >= 10 && b < 20) name = C::ANALYTIC_EVENT_SCORE_10;
    else if (b >= 20 && b < C::SCORE_50) name = C::ANALYTIC_EVENT_SCORE_20;
    else if (b >= C::SCORE_50 && b < C::SCORE_100) name = C::ANALYTIC_EVENT_SCORE_50;
    else if (b >= C::SCORE_100 && b < C::SCORE_150) name = C::ANALYTIC_EVENT_SCORE_100;
    else if (b >= C::SCORE_150 && b < C::SCORE_200) name = C::ANALYTIC_EVENT_SCORE_150;
    else if (b >= C::SCORE_200 && b < C::SCORE_300) name = C::ANALYTIC_EVENT_SCORE_200;
    SendScoreEvent(name, b);
}

void MenuController::ShowAchievements() {
    // No sign-in test here, unlike Achievement: the request goes to the service whenever there is
    // one.
    if (platform::GamesService* service = GamesService()) service->ShowAchievementsUI();
}

void MenuController::ShowScores() {
    if (platform::GamesService* service = GamesService()) service->ShowLeaderboardUI();
}

}  // namespace game
