#include "game/menus/menu_controller.h"

#include <string>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/ui/widgets.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/hash_ids.h"
#include "game/round/level_controller.h"
#include "game/round/projectile.h"
#include "game/round/score_manager.h"
#include "game/services/messages.h"
#include "platform/analytics/analytics.h"
#include "platform/log/log.h"

namespace game {

namespace {

void SetLabel(Text* label, const std::string& text) {
    if (label) label->SetText(text);
}

void SetNumber(Text* label, int value) {
    if (!label) return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    label->SetText(digits);
}

}  // namespace

void MenuController::Awake() { GM = GameManager::Instance(); }

void MenuController::Start() {
    mainPanelWait = WaitSeconds{mainPanelClip ? mainPanelClip->length : 0.0f};
    SetTexts();
    if (GM->firstStart) {
        giftReady = true;
        windowState = WindowState::GAME;
        welcomePanel->SetActive(true);
        EnableStarsPanel(false);
        levelController->StartListeners();
    } else {
        GM->SetVolume();
        SetHighScores();
        projectile->Deactivate();
        welcomePanel->SetActive(false);
        EnableStarsPanel(true);
    }
}

void MenuController::SetTexts() {
    auto text = [&](int id) -> const std::string& { return GM->GetI18NString(id); };
    SetLabel(bestScoreCaption, text(Messages::BEST_SCORE));
    SetLabel(settingsCaptionText, text(Messages::SETTINGS));
    SetLabel(creditsCaptionText, text(Messages::CREDS));
    SetLabel(devCaptionText, text(Messages::PROGR_DESC));
    SetLabel(graphCaptionText, text(Messages::GRAPH_DESC));
    SetLabel(soundCaptionText, text(Messages::SFX));
    SetLabel(soundNameText, text(Messages::SOUND_DESC));
    SetLabel(lotteryCaptionText, text(Messages::GET_NEW));
    SetLabel(newItemText, text(Messages::NEW));
    SetLabel(customizeCaptionText, text(Messages::CUSTOM));
    SetLabel(scoresCaptionText, text(Messages::HIGH));
    SetLabel(endlessScoreCaptionText, text(Messages::ENDLESS));
    SetLabel(timeScoreCaptionText, text(Messages::TIME));
    SetLabel(modesCaptionText, text(Messages::GAME_MODES));
    SetLabel(endlessModeCaptionText, text(Messages::ENDLESS));
    SetLabel(timeModeCaptionText, text(Messages::TIME));
    quitText = text(Messages::QUIT);
    rateText = text(Messages::RATE);
    SetLabel(warningWindowText, text(Messages::NO_INTERNET));
    SetLabel(bunnyModeCaptionText, text(Messages::BUNNY));
    SetLabel(bunnyScoreCaptionText, text(Messages::BUNNY));
    invite_title = text(Messages::INVITE_TITLE);
    invite_text = text(Messages::INVITE_TEXT);
    invite_button = text(Messages::INVITE_BUTTON);
    SetLabel(consentCaption, text(Messages::CONSENT_CAPTION));
    SetLabel(consent1Caption, text(Messages::CONSENT_1));
    SetLabel(consent2Caption, text(Messages::CONSENT_2));
    SetLabel(consent3Caption, text(Messages::CONSENT_3));
    SetLabel(privacyCaption, text(Messages::PRIVACY));
    SetLabel(agreeCaption, text(Messages::AGREE));
    SetLabel(disagreeCaption, text(Messages::DISAGREE));
    SetLabel(consentButtonCaption, text(Messages::CONSENT));
    SetLabel(PrivacyButtonText, text(Messages::PRIVACY_B));
}

void MenuController::ShowMainPanel(bool val) {
    soundFX->PlayPopupSound();
    if (val) {
        // The consent window opens here once it exists, while consent is not set.
        scoreText->gameObject().SetActive(false);
        EnablePauseButton(false);
        if (configButton) configButton->gameObject().SetActive(true);
        windowState = WindowState::MENU;
        mainPanel->SetActive(true);
        // Interstitial cadence; the ad itself is shown here once the ad service is in.
        if (++games >= Constants::GAMES_BETWEEN_INTER_ADS) games = 0;
        if (GM->GetLastScore() == 0) Application::services().analytics->LogEvent(Constants::ANALYTIC_EVENT_SCORE_0);
        if (scoreManager->newRecord) {
            SetHighScores();
            if (bestScoreText) bestScoreText->gameObject().SetActive(false);
            SetLabel(bestScoreCaption, "");
            SetLabel(lastScoreCaption, GM->GetI18NString(Messages::NEW_REC));
            SetNumber(lastScoreText, scoreManager->score);
            SetNumber(bestScoreText, scoreManager->score);
        } else {
            SetBestLastText();
        }
        if (giftButtonText) giftButtonText->SetText("");
        return;
    }
    scoreText->gameObject().SetActive(true);
    EnablePauseButton(true);
    if (configButton) configButton->gameObject().SetActive(false);
    if (mainPanelAnim) mainPanelAnim->SetTrigger(hash->mainPanelOutTrigger);
    StartSequence(DisableMainPanel());
}

Sequence MenuController::DisableMainPanel() {
    co_await mainPanelWait;
    mainPanel->SetActive(false);
}

void MenuController::DisableWelcomePanel() {
    welcomePanel->SetActive(false);
    EnableStarsPanel(true);
}

void MenuController::EnablePauseButton(bool val) {
    if (pauseButton) pauseButton->gameObject().SetActive(val);
}

void MenuController::EnableScoreText(bool val) {
    if (scoreText) scoreText->gameObject().SetActive(val);
}

void MenuController::EnableStarsPanel(bool val) {
    if (starsPanel) starsPanel->SetActive(val);
}

void MenuController::PlayButtonCLicked() {
    if (levelController->IsRoundInProgress()) {
        platform::Log::Warning("Play: a round is already in progress; the tap is ignored");
        return;
    }
    // With `games` at 1 the interstitial is loaded here once the ad service is in.
    soundFX->PlayButtonSound();
    windowState = WindowState::GAME;
    levelController->StartGame();
}

void MenuController::PauseGame(bool pause) {
    if (pause == paused_) {
        platform::Log::Warning(pause ? "PauseGame: the game is already paused" : "PauseGame: the game is not paused");
        return;
    }
    paused_ = pause;
    soundFX->PlayButtonSound();
    soundFX->PauseMonsterSound(pause);
    if (pause) {
        EnablePauseButton(false);
        pausedPanel->SetActive(true);
        scene().time().timeScale = 0.0f;
    } else {
        EnablePauseButton(true);
        pausedPanel->SetActive(false);
        scene().time().timeScale = 1.0f;
    }
}

void MenuController::SetHighScores() {
    SetNumber(highScoreEndless, GM->GetBestScoreEndless());
    SetNumber(highScoreTime, GM->GetBestScoreTime());
    SetNumber(highScoreBunny, GM->GetBestScoreBunny());
}

void MenuController::SetBestLastText() {
    SetLabel(bestScoreCaption, GM->GetI18NString(Messages::BEST_SCORE));
    if (bestScoreText) bestScoreText->gameObject().SetActive(true);
    SetLabel(lastScoreCaption, GM->GetI18NString(Messages::LAST_SCORE));
    SetNumber(lastScoreText, GM->GetLastScore());
    SetNumber(bestScoreText, GM->GetBestScore());
}

}  // namespace game
