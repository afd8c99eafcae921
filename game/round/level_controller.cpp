/*
 * Runs a round from start to end and turns hits, misses and bonuses into points, sounds, pooled
 * effects and lost stones. The round state goes from PLAYING to ENDING in DecideEnd and to NONE
 * once the main panel is shown. DecideEnd succeeds only while PLAYING, so a late event cannot
 * decide the same end again. The ends lead to StopGame, at once after a miss and after a wait for
 * the bunny's death or a hit past the time limit. A centre hit sets a flag that the following
 * target hit uses for its points.
 */
#include "game/round/level_controller.h"

#include <cstdio>

#include "engine/animation/animation_clip.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/effects/random_background.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/objects_pooler.h"
#include "game/menus/menu_controller.h"
#include "game/round/add_score.h"
#include "game/round/bunny.h"
#include "game/round/projectile.h"
#include "game/round/score_manager.h"
#include "game/round/stone_manager.h"
#include "game/round/timer.h"
#include "game/stars_skins/stars_manager.h"
#include "game/targets/target_spawner.h"
#include "platform/analytics/analytics.h"
#include "platform/files/files.h"
#include "platform/games_service/games_service.h"
#include "platform/image/jpeg.h"
#include "platform/log/log.h"

namespace game {

void LevelController::Awake() {
    GM = GameManager::Instance();
    // Made once and reused for every report.
    achievementDone_ = [](bool success) {
        if (success) return;
        Application::services().analytics->LogEvent(Constants::ANALYTIC_EVENT_GP_ACHIEVE_FAILURE);
        platform::Log::Info("Achievement failure");
    };
    if (Camera* cam = Camera::main()) blur = cam->gameObject().GetComponent<SimpleBlur>();
}

void LevelController::Start() {
    screenShotName = platform::JoinPath(Application::persistentDataPath(), "new_record.jpg");
    waiForStop = WaitSeconds{1.0f};
    waitDelayedStop = WaitSeconds{0.5f};
    scoreWait = WaitSeconds{1.0f};
    centerWait = WaitSeconds{1.0f};
    hitFXDelay = WaitSeconds{2.0f};
    // These effects last as long as their clips; a missing clip gives a wait of zero seconds.
    hitDelay = WaitSeconds{hitClip ? hitClip->length : 0.0f};
    bonusFXDelay = WaitSeconds{bonusFXClip ? bonusFXClip->length : 0.0f};
    bunnyDieDelay = WaitSeconds{bunnDieClip ? bunnDieClip->length : 0.0f};
    spawner->Init();
    for (ObjectsPooler* pool : {targetPooler, hitsPooler, addScorePooler, centerShotPooler, bonusFXPooler, hitFXPooler})
        pool->Init("");
    scorePoints = 1;
    centerHit = false;
    starsManager->SetStars(GM->starsCount);
    // Passing false makes the panel wait one frame instead of the second used after a round.
    if (!GM->firstStart) StartSequence(ShowPanel(false));
    if (GM->firstStart) {
        roundState = RoundState::PLAYING;  // the tutorial turns into the first endless round
        if (GameTrace::sink) GameTrace::sink->RoundStart(GM->mode);
        stoneManager->Restart();
        // The tutorial begins with one target; TargetHit asks for each following one.
        spawner->StartSequence(spawner->CreateStableTarget(0.0f));
    }
}

// Besides the three common events, a mode listens only to its own. The choice rests on GM->mode,
// so the mode must stay the same until StopListeners, or the old mode's handler would remain
// registered.
void LevelController::StartListeners() {
    EventManager::StartListening(Constants::EVENT_TARGET_HIT, Listener::Of<&LevelController::TargetHit>(this));
    EventManager::StartListening(Constants::EVENT_TARGET_HIT_CENTER, Listener::Of<&LevelController::TargetHitCenter>(this));
    EventManager::StartListening(Constants::EVENT_TARGET_MISSED, Listener::Of<&LevelController::TargetMiss>(this));
    switch (GM->mode) {
        case Constants::MODE_BUNNY:
            EventManager::StartListening(Constants::EVENT_BUNNY_HIT, Listener::Of<&LevelController::BunnyHit>(this));
            break;
        case Constants::MODE_ENDLESS:
            EventManager::StartListening(Constants::EVENT_BONUS_STONE_HIT, Listener::Of<&LevelController::BonusHit>(this));
            break;
        case Constants::MODE_TIME:
            EventManager::StartListening(Constants::EVENT_BONUS_TIME_HIT, Listener::Of<&LevelController::TimeHit>(this));
            break;
        default: break;
    }
}

// Mirrors StartListeners case by case: an event added there has to be removed here too, or its
// handler would outlive the round.
void LevelController::StopListeners() {
    EventManager::StopListening(Constants::EVENT_TARGET_HIT, Listener::Of<&LevelController::TargetHit>(this));
    EventManager::StopListening(Constants::EVENT_TARGET_HIT_CENTER, Listener::Of<&LevelController::TargetHitCenter>(this));
    EventManager::StopListening(Constants::EVENT_TARGET_MISSED, Listener::Of<&LevelController::TargetMiss>(this));
    switch (GM->mode) {
        case Constants::MODE_BUNNY:
            EventManager::StopListening(Constants::EVENT_BUNNY_HIT, Listener::Of<&LevelController::BunnyHit>(this));
            break;
        case Constants::MODE_ENDLESS:
            EventManager::StopListening(Constants::EVENT_BONUS_STONE_HIT, Listener::Of<&LevelController::BonusHit>(this));
            break;
        case Constants::MODE_TIME:
            EventManager::StopListening(Constants::EVENT_BONUS_TIME_HIT, Listener::Of<&LevelController::TimeHit>(this));
            break;
        default: break;
    }
}

// The mode is checked first, so a timer left run out by an earlier time round does not count in
// the other modes.
bool LevelController::IsTimeOver() const { return GM->mode == Constants::MODE_TIME && timer->timeRunOut; }

void LevelController::StartGame() {
    // A second start would register the listeners again and reset the score of the running round.
    if (IsRoundInProgress()) {
        platform::Log::Warning("StartGame: a round is already in progress; not starting another");
        return;
    }
    roundState = RoundState::PLAYING;
    if (GameTrace::sink) GameTrace::sink->RoundStart(GM->mode);
    StartListeners();
    scoreManager->Reset();
    if (blur) blur->SetEnabled(false);
    menuController->ShowMainPanel(false);
    spawner->StartSpawningTargets();
    projectile->Activate();
    randomBackground->ChangeBackGround();
    // Each mode switches on its own objects and switches off those of the others. Only endless
    // restarts the stones, as that is the mode where TargetMiss counts them down.
    switch (GM->mode) {
        case Constants::MODE_ENDLESS:
            timer->gameObject().SetActive(false);
            bunny->SetActive(false);
            stoneManager->Restart();
            break;
        case Constants::MODE_TIME:
            bunny->SetActive(false);
            timer->gameObject().SetActive(true);
            timer->StartTimer();
            stoneManager->EmptyStones();
            break;
        case Constants::MODE_BUNNY:
            timer->gameObject().SetActive(false);
            bunny->SetActive(true);
            bunnyScript->ActivateBunny(true);
            stoneManager->EmptyStones();
            break;
        default: break;
    }
}

// Has to arrive before the TargetHit of the same target, which reads the flag and clears it.
// CenterHit has stored the effect's position by then.
void LevelController::TargetHitCenter() {
    centerHit = true;
    SpawnCenterShot();
    soundFX->PlayCenterHitSound();
}

void LevelController::TargetHit() {
    if (GM->firstStart) {
        ++firstHits;
        // Below the limit each hit orders one more tutorial target. The hit that reaches it ends
        // the tutorial and starts regular spawning, with the round simply going on.
        if (firstHits < Constants::FIRST_HITS_COUNT) {
            spawner->StartSequence(spawner->CreateStableTarget(1.0f));
        } else {
            GM->firstStart = false;
            menuController->DisableWelcomePanel();
            menuController->EnablePauseButton(true);
            menuController->EnableScoreText(true);
            spawner->StartSpawningTargets();
        }
    }
    if (centerHit) {
        // Centre hits in a row are worth 2, 4, 6, 8 and 10: the first turns 1 into 2, and later
        // ones add 2 while the value is at most 9. At 10 nothing more is added, and
        // MAX_TARGET_SCORE caps the result.
        if (scorePoints == 1)
            scorePoints = 2;
        else if (scorePoints <= 9)
            scorePoints += 2;
        scorePoints = std::min(scorePoints, Constants::MAX_TARGET_SCORE);
        centerHit = false;
        ++centerHitCount;
        // Called after the count is raised, so the first centre hit is seen as 1.
        HandleCenterAchievements();
        if (centerHitCount == 2 || centerHitCount == 3 || centerHitCount >= 11)
            soundFX->PlayApplauseSound();
        else if (centerHitCount >= 4 && centerHitCount <= 6)
            soundFX->PlayApplauseCenter2Sound();
        else if (centerHitCount == 7 || centerHitCount == 8)
            soundFX->PlayApplauseCenter1Sound();
    } else {
        soundFX->PlayHitSound();
        // A hit outside the centre breaks the run, so the next centre hit starts again at 2
        // points.
        scorePoints = 1;
        centerHitCount = 0;
    }
    SpawnHit();
    SpawnHitFX();
    scoreManager->AddScore(scorePoints);
    SpawnScore(scorePoints, scorePoints < 2 ? Constants::COLOR_ADDSCORE : Constants::COLOR_CENTERSCORE);
    // A hit may land after the time ran out, and its points are added before the round ends.
    // DecideEnd stands last in the condition because it changes the state and must not be called
    // while time remains.
    if (GM->mode == Constants::MODE_TIME && timer->timeRunOut && DecideEnd()) {
        timer->DisableTimer();
        StartSequence(DelayedStopGame());
    }
}

// Compares exact lengths, so a run reports each step once as it passes it: a run of 6 has reported
// 1, 2, 3 and 5.
void LevelController::HandleCenterAchievements() {
    switch (centerHitCount) {
        case 1: Achievement(GPSids::achievement_bulls_eye); break;
        case 2: Achievement(GPSids::achievement_2_bulls_eyes_in_a_row); break;
        case 3: Achievement(GPSids::achievement_3_bulls_eyes_in_a_row); break;
        case 5: Achievement(GPSids::achievement_5_bulls_eyes_in_a_row); break;
        case 10: Achievement(GPSids::achievement_10_bulls_eyes_in_a_row); break;
        case 15: Achievement(GPSids::achievement_15_bulls_eyes_in_a_row); break;
        default: break;
    }
}

// Does nothing while the service is not activated or not present. The shared callback from Awake
// acts only on failure.
void LevelController::Achievement(std::string_view name) {
    if (!GM->GPActivated) return;
    platform::GamesService* service = Application::services().gamesService;
    if (!service) return;
    service->ReportProgress(GPSids::Id(name), 100.0, achievementDone_);
}

void LevelController::BonusHit() {
    Application::services().analytics->LogEvent(Constants::ANALYTIC_EVENT_STONE_BONUS);
    soundFX->PlayNewItemSound();
    // Runs in endless mode alone, since StartListeners registers this handler only there.
    stoneManager->FullStones();
    SpawnBonusFX();
}

void LevelController::TimeHit() {
    Application::services().analytics->LogEvent(Constants::ANALYTIC_EVENT_TIME_BONUS);
    soundFX->PlayNewItemSound();
    // The added time is drawn at random between the two limits.
    timer->AddTime(Random::Range(Constants::TIME_BONUS_MIN, Constants::TIME_BONUS_MAX));
    SpawnBonusFX();
}

void LevelController::BunnyHit() {
    // Comes first, so that a bunny hit during an ending neither stores the score again nor starts
    // a second stop.
    if (!DecideEnd()) return;
    stoneManager->EmptyStones();
    soundFX->PlayBunnySound();
    RoundOver();
    // The score is stored already; only the stop waits for the death clip.
    StartSequence(BunnyDied());
}

void LevelController::TargetMiss() {
    soundFX->PlayMissSound();
    // A miss breaks the centre run in every mode, even where it costs nothing else.
    ResetCenterPoints();
    if (GM->firstStart) return;
    // In bunny mode, and in time mode while time remains, a miss does not end the round. Endless
    // rounds and time rounds past their limit go on from here.
    if ((GM->mode == Constants::MODE_TIME && !timer->timeRunOut) || GM->mode == Constants::MODE_BUNNY) return;
    if (roundState != RoundState::PLAYING) return;  // the end is decided already: nothing more to lose
    if (GM->mode == Constants::MODE_TIME) timer->DisableTimer();
    if (GM->mode == Constants::MODE_ENDLESS) {
        stoneManager->RemoveStone();
        // With 2 stones a miss leaves 1 and play continues; with 1 it leaves none and the round
        // ends below.
        if (stoneManager->stonesCount > 0) return;
    }
    // The result can be ignored, because the state was found to be PLAYING just above.
    DecideEnd();
    RoundOver();
    StopGame();
}

// Gives true only to the first caller in a round being played. The projectile is deactivated here
// rather than left to StopGame, which may come only after a wait.
bool LevelController::DecideEnd() {
    if (roundState != RoundState::PLAYING) return false;
    roundState = RoundState::ENDING;
    projectile->Deactivate();
    return true;
}

void LevelController::ResetCenterPoints() {
    scorePoints = 1;
    centerHitCount = 0;
}

void LevelController::RoundOver() {
    projectile->Deactivate();
    GM->SetBestLastScore(scoreManager->score);
    // The picture is taken at the end of this frame, while ShowPanel(true) still waits a second,
    // so the main panel is not yet over the scene.
    if (scoreManager->newRecord) StartSequence(TakeScreentShot());
}

void LevelController::StopGame() {
    if (GameTrace::sink) GameTrace::sink->RoundStop(GM->mode, scoreManager->score);
    // Uses the mode to pick the listeners, so it must still be the mode the round was started
    // with.
    StopListeners();
    addScorePooler->DeactivateAll();
    hitsPooler->DeactivateAll();
    hitFXPooler->DeactivateAll();
    spawner->StopSpawningTargets();
    projectile->Deactivate();
    // The state stays ENDING through this wait, and ShowPanel resets it once the panel is up.
    StartSequence(ShowPanel(true));
    ResetCenterPoints();
}

Sequence LevelController::ShowPanel(bool wait) {
    // After a round the last scene stays in view for a second before the blur and the panel cover
    // it.
    if (wait)
        co_await waiForStop;
    else
        co_await NextFrame{};
    if (blur) blur->SetEnabled(true);
    menuController->ShowMainPanel(true);
    roundState = RoundState::NONE;
}

Sequence LevelController::DelayedStopGame() {
    co_await waitDelayedStop;
    StopGame();
}

Sequence LevelController::BunnyDied() {
    co_await bunnyDieDelay;
    // The bunny is hidden only now, so that its death animation can be seen.
    bunnyScript->ActivateBunny(false);
    StopGame();
}

Sequence LevelController::TakeScreentShot() {
    // Lets the frame be drawn first, so that the read finds a finished picture.
    co_await EndOfFrame{};
    Renderer* renderer = Renderer::Of(scene());
    int width = 0, height = 0;
    std::string error;
    if (!renderer || !renderer->ReadPixelsRGB(screenTex, width, height)) {
        platform::Log::Warning("Cannot take the record screenshot: no picture of the screen");
        co_return;
    }
    // If encoding fails the write is not tried. Either failure is logged and the round's end
    // carries on without a picture.
    if (!platform::EncodeJpeg(screenTex, width, height, &bytes, &error) ||
        !platform::WriteFileAtomic(screenShotName, std::span<const std::uint8_t>(bytes), &error)) {
        platform::Log::Warning("Cannot save the record screenshot " + screenShotName + ": " + error);
        co_return;
    }
    if (GameTrace::sink) GameTrace::sink->File("new_record.jpg");
}

void LevelController::SpawnHit() {
    hitAnimation = hitsPooler->GetPooledObject();
    // The pool may have nothing to give; the effect is then skipped and the hit still scores.
    if (!hitAnimation) return;
    hitAnimation->transform().localPosition = scoreSpawnPosition;
    hitAnimation->SetActive(true);
    // The object is passed along because the next hit may replace hitAnimation while this wait is
    // still running.
    StartSequence(DestroyHit(hitAnimation));
}

void LevelController::SpawnHitFX() {
    GameObject* fx = hitFXPooler->GetPooledObject();
    if (!fx) return;
    fx->transform().localPosition = scoreSpawnPosition;
    fx->SetActive(true);
    StartSequence(DestroyHitFX(fx));
}

void LevelController::SpawnScore(int points, Color32 color) {
    spawnScore = addScorePooler->GetPooledObject();
    if (!spawnScore) return;
    spawnScore->transform().localPosition = scoreSpawnPosition;
    addScore = spawnScore->GetComponent<AddScore>();
    // Four points give "+4"; snprintf cuts anything longer than the buffer instead of writing past
    // it.
    std::snprintf(popupText_, sizeof popupText_, "+%d", points);
    if (addScore) {
        addScore->color = color.ToFloat();
        addScore->text = popupText_;
    }
    // Comes after position, colour and text, because AddScore::OnEnable reads all three when the
    // object is activated.
    spawnScore->SetActive(true);
    if (GameTrace::sink) GameTrace::sink->Popup(popupText_, color.ToFloat());
    StartSequence(DisableScore(spawnScore));
}

void LevelController::SpawnCenterShot() {
    spawnCentershot = centerShotPooler->GetPooledObject();
    if (!spawnCentershot) return;
    // CenterHit stores this position before it sends its event; the other hit effects use
    // scoreSpawnPosition.
    spawnCentershot->transform().localPosition = centerShotPosition;
    spawnCentershot->SetActive(true);
    StartSequence(DisableCenterShot(spawnCentershot));
}

void LevelController::SpawnBonusFX() {
    bonusFXAnimation = bonusFXPooler->GetPooledObject();
    if (!bonusFXAnimation) return;
    // Set by Bonus at the touch, so the effect appears where the bonus was.
    bonusFXAnimation->transform().localPosition = bonusEffectPosition;
    bonusFXAnimation->SetActive(true);
    StartSequence(DestroyBonusFX(bonusFXAnimation));
}

Sequence LevelController::DisableScore(GameObject* popup) {
    // One second is shorter than the full fade: at 60 frames a second and the default step the
    // alpha falls from 1 to about 0.4.
    co_await scoreWait;
    popup->SetActive(false);
}

Sequence LevelController::DisableCenterShot(GameObject* effect) {
    co_await centerWait;
    effect->SetActive(false);
}

Sequence LevelController::DestroyHit(GameObject* effect) {
    co_await hitDelay;
    effect->SetActive(false);
}

Sequence LevelController::DestroyHitFX(GameObject* hitFX) {
    // A fixed two seconds, where DestroyHit follows the length of its clip.
    co_await hitFXDelay;
    hitFX->SetActive(false);
}

Sequence LevelController::DestroyBonusFX(GameObject* effect) {
    // Follows the bonus clip's length, so the effect goes when its animation has played.
    co_await bonusFXDelay;
    effect->SetActive(false);
}

}  // namespace game
