/*
 * Runs the menus around a round: the main panel, its windows, the customize screen, pause, consent
 * and cloud loading. Button handlers set windowState, which tells Update() whether the Back key
 * applies and tells the shared message window what its OK means. Windows are shown by activating
 * their objects and close through their own scripts, while the main panel and customize screen are
 * switched off by sequences that wait for a clip's length. Scores, stars and the gift timer are
 * read from the game manager and its helpers, then copied into labels.
 */
#include "game/menus/menu_controller.h"

#include <cstdio>
#include <string>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/input/input_system.h"
#include "engine/ui/widgets.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/hash_ids.h"
#include "game/menus/bonus_button.h"
#include "game/menus/message_window.h"
#include "game/menus/settings.h"
#include "game/menus/simple_window.h"
#include "game/round/level_controller.h"
#include "game/round/projectile.h"
#include "game/round/score_manager.h"
#include "game/services/messages.h"
#include "game/stars_skins/stars_manager.h"
#include "platform/analytics/analytics.h"
#include "platform/log/log.h"
#include "platform/os/url_opener.h"

namespace game {

namespace {

void SetLabel(Text* label, std::string_view text) {
    if (label) label->SetText(text);
}

// Sixteen characters hold any 32-bit int: "-2147483648" takes 11 and the ending zero one more.
void SetNumber(Text* label, int value) {
    if (!label) return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    label->SetText(digits);
}

void Show(GameObject* object, bool value) {
    if (object) object->SetActive(value);
}

// A window counts as open until its object is inactive, so one still playing its closing animation
// is open too. A null window is closed.
bool Open(const GameObject* window) { return window && window->activeInHierarchy(); }

// Passes a null object on as a null component, so Awake() can run with windows that were not
// assigned; the handlers test the scripts before using them.
template <class T>
T* ComponentOf(GameObject* object) {
    return object ? object->GetComponent<T>() : nullptr;
}

}  // namespace

void MenuController::Awake() {
    msgWindowScript = ComponentOf<MessageWindow>(messageWindow);
    warnWindowScript = ComponentOf<MessageWindow>(warningWindow);
    settingsScript = ComponentOf<Settings>(settings);
    creditsScript = ComponentOf<SimpleWindow>(credits);
    consentScript = ComponentOf<SimpleWindow>(consentWindow);
    highScoresScript = ComponentOf<SimpleWindow>(highScores);
    gameModesScript = ComponentOf<SimpleWindow>(gameModes);
    GM = GameManager::Instance();
}

void MenuController::Start() {
    // The waits follow the clips, so a longer closing animation needs no change here. A missing
    // clip gives a wait of 0 seconds.
    mainPanelWait = WaitSeconds{mainPanelClip ? mainPanelClip->length : 0.0f};
    customizeWait = WaitSeconds{customizeClip ? customizeClip->length : 0.0f};
    CustomizeInit();
    SetTexts();
    // A first start goes straight to the welcome panel and listens for play. State GAME keeps the
    // Back key from opening the exit question there, and consent is not asked until
    // ShowMainPanel(true).
    if (GM->firstStart) {
        giftReady = true;
        windowState = WindowState::GAME;
        Show(welcomePanel, true);
        EnableStarsPanel(false);
        levelController->StartListeners();
    } else {
        GM->SetVolume();
        if (GM->consent == Constants::CONSENT_NOT_SET) ShowConsentWindow();
        // A remaining time other than 0 resumes the countdown from that number; 0 means the gift
        // is due at once. The sequence has a name so that LoadGameFromCloud() can stop it.
        if (GM->secondsToGift != 0) {
            SetGiftReady(false);
            StartSequence("GiftCountDown", GiftCountDown(GM->secondsToGift));
        } else {
            SetGiftReady(true);
        }
        SkinnerSetSkin();
        SetHighScores();
        projectile->Deactivate();
        Show(welcomePanel, false);
        EnableStarsPanel(true);
    }
    GPActivate();
}

// Looks up each text again in the game manager, so one call fills the whole menu. The quit and
// rate questions are kept as strings instead of labels, because both are shown in the same message
// window.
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

// Opening brings the panel up to date after a round; closing swaps it for the score and pause
// button of play. The opening order matters at the end: the gift part may return early, so
// anything that must happen at each opening has to stand before it.
void MenuController::ShowMainPanel(bool val) {
    soundFX->PlayPopupSound();
    if (val) {
        if (GM->consent == Constants::CONSENT_NOT_SET) ShowConsentWindow();
        EnableScoreText(false);
        EnablePauseButton(false);
        if (configButton) configButton->gameObject().SetActive(true);
        windowState = WindowState::MENU;
        Show(mainPanel, true);
        // Counts panel openings since the last ad and starts again from 0 once the limit is
        // reached. PlayButtonCLicked() asks for the ad to be loaded when the count is 1.
        if (++games >= Constants::GAMES_BETWEEN_INTER_ADS) {
            games = 0;
            GM->ShowInterstitial();
        }
        if (GM->GetLastScore() == 0) Application::services().analytics->LogEvent(Constants::ANALYTIC_EVENT_SCORE_0);
        // After a record the last and best score are the same number, so the best score's caption
        // and label are hidden and the last score's caption announces the record.
        // SetBestLastText() brings both back later.
        if (scoreManager->newRecord) {
            SetHighScores();
            ScoreAnalyticEvent();
            if (bestScoreText) bestScoreText->gameObject().SetActive(false);
            SetLabel(bestScoreCaption, "");
            SetLabel(lastScoreCaption, GM->GetI18NString(Messages::NEW_REC));
            if (shareButtonBonus) shareButtonBonus->SetBonusState(true, Constants::STARS_COUNT_SHARE_BONUS);
            HandleScoreAchievement();
            HandleScorePosting();
            SetNumber(lastScoreText, scoreManager->score);
            SetNumber(bestScoreText, scoreManager->score);
        } else {
            if (shareButtonBonus) shareButtonBonus->SetBonusState(false, 0);
            SetBestLastText();
        }
        SetCustomizeButtonState();
        SetLabel(giftButtonText, "");
        // A gift that is ready ends the method here, so such openings do not count towards the
        // video button.
        if (giftReady) {
            SetGiftReady(true);
            return;
        }
        // Counts openings without a ready gift; the one that reaches GIFT_SHOW_COUNT switches the
        // video button on and the count begins again at 0.
        if (++giftButtonShown >= Constants::GIFT_SHOW_COUNT) {
            giftButtonShown = 0;
            ActivateVideoButton(true);
        }
        SetGiftReady(false);
        return;
    }
    EnableScoreText(true);
    EnablePauseButton(true);
    if (configButton) configButton->gameObject().SetActive(false);
    // The trigger starts the closing animation, and the panel is deactivated only after the clip's
    // length; doing it at once would cut the animation off.
    if (mainPanelAnim) mainPanelAnim->SetTrigger(hash->mainPanelOutTrigger);
    StartSequence(DisableMainPanel());
}

Sequence MenuController::DisableMainPanel() {
    co_await mainPanelWait;
    mainPanel->SetActive(false);
}

void MenuController::DisableWelcomePanel() {
    Show(welcomePanel, false);
    EnableStarsPanel(true);
}

void MenuController::EnablePauseButton(bool val) {
    if (pauseButton) pauseButton->gameObject().SetActive(val);
}

void MenuController::EnableScoreText(bool val) {
    if (scoreText) scoreText->gameObject().SetActive(val);
}

void MenuController::EnableStarsPanel(bool val) { Show(starsPanel, val); }

void MenuController::PlayButtonCLicked() {
    // A second tap on Play while a round runs would start another over it, so it is logged and
    // dropped before any state changes.
    if (levelController->IsRoundInProgress()) {
        platform::Log::Warning("Play: a round is already in progress; the tap is ignored");
        return;
    }
    if (games == 1) GM->LoadInterstitial();
    soundFX->PlayButtonSound();
    // From here on Update() ignores the Back key, until ShowMainPanel(true) sets MENU again.
    windowState = WindowState::GAME;
    levelController->StartGame();
}

// A request for the state the game is already in is refused, so the sound, the panel and the time
// scale change once per real switch.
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
        // Zero stops everything that advances by scaled scene time. Resuming sets 1 and not the
        // value from before the pause, so a slow-motion effect would not survive one.
        scene().time().timeScale = 0.0f;
    } else {
        EnablePauseButton(true);
        pausedPanel->SetActive(false);
        scene().time().timeScale = 1.0f;
    }
}

void MenuController::Update() {
    const InputSystem* input = InputSystem::Of(scene());
    if (input && input->GetKeyDown(Key::Back) && windowState != WindowState::GAME) BackKey();
}

// The order of the tests is the priority: the message window comes first, as it can lie over the
// others. A window that is closing still matches its branch and uses up the press, which keeps a
// quick second press from falling through to the exit question.
void MenuController::BackKey() {
    // Only the first line that matches; a window already on its way out takes no second close.
    if (Open(messageWindow)) {
        if (!msgWindowScript || !msgWindowScript->closing()) CloseMsgWindow();
    } else if (Open(settings)) {
        if (!settingsScript || !settingsScript->closing()) CloseSettings();
    } else if (Open(credits)) {
        if (!creditsScript || !creditsScript->closing()) CloseCredits();
    } else if (Open(highScores)) {
        if (!highScoresScript || !highScoresScript->closing()) CloseHighScores();
    } else if (Open(gameModes)) {
        if (!gameModesScript || !gameModesScript->closing()) CloseGameModes();
    } else if (Open(lotteryPanel) || Open(customizePanel)) {
        // With the main panel back, the customize screen is on its way out.
        if (Open(mainPanel)) return;
        // Back leaves the customize screen in two steps from the lottery: the first press swaps it
        // for the customize panel, the next closes the screen.
        if (Open(lotteryPanel)) ShowCustomizePanel();
        else ShowCustomizeScreen(false);
    } else {
        // Nothing is open over the main panel, so Back asks whether to quit.
        ExitButtonClicked();
    }
}

void MenuController::ExitButtonClicked() {
    soundFX->PlayPopupSound();
    // OkMsgWindow() reads this state to know which question was answered, so it must be set
    // whenever the window is opened.
    windowState = WindowState::EXIT;
    if (msgWindowScript) msgWindowScript->SetText(quitText);
    Show(messageWindow, true);
}

void MenuController::RateButtonClicked() {
    soundFX->PlayPopupSound();
    windowState = WindowState::RATE;
    if (msgWindowScript) msgWindowScript->SetText(rateText);
    Show(messageWindow, true);
}

// One OK button serves both questions: RATE opens the store page, EXIT quits, and any other state
// just closes the window.
void MenuController::OkMsgWindow() {
    if (windowState == WindowState::RATE) OpenPage(StoreUrl());
    else if (windowState == WindowState::EXIT) QuitGame();
    CloseMsgWindow();
}

void MenuController::CloseMsgWindow() {
    soundFX->PlayButtonSound();
    soundFX->PlayPopupSound();
    if (msgWindowScript) msgWindowScript->CloseWindow();
}

void MenuController::QuitGame() {
    // The app ends the frame loop and runs the quit steps, as when its window is closed.
    Application::Quit();
}

void MenuController::WarningOK() {
    if (warnWindowScript) warnWindowScript->CloseWindow();
}

void MenuController::ConfigButtonClick() {
    windowState = WindowState::CONFIG;
    soundFX->PlayButtonSound();
    Show(settings, true);
}

void MenuController::CloseSettings() {
    windowState = WindowState::MENU;
    if (settingsScript) settingsScript->CloseSettings();
}

// Credits take the place of the settings instead of lying over them. CloseCredits() opens the
// settings again through ConfigButtonClick(), which also puts the state back to CONFIG.
void MenuController::CreditsButtonClick() {
    CloseSettings();
    if (creditsScript) creditsScript->SetTrigger(hash->creditsOutTrigger);
    Show(credits, true);
}

void MenuController::CloseCredits() {
    if (creditsScript) creditsScript->CloseWindow();
    ConfigButtonClick();
}

void MenuController::HightScoresButtonClick() {
    soundFX->PlayButtonSound();
    Show(highScores, true);
    if (highScoresScript) highScoresScript->SetTrigger(hash->highscoresOutTrigger);
}

void MenuController::CloseHighScores() {
    if (highScoresScript) highScoresScript->CloseWindow();
}

void MenuController::GameModesButtonClick() {
    soundFX->PlayButtonSound();
    Show(gameModes, true);
    if (gameModesScript) gameModesScript->SetTrigger(hash->modesOutTrigger);
}

void MenuController::CloseGameModes() {
    // The mode may have changed while the window was open, since a mode button stores its choice
    // at once; the scores on the main panel are therefore read again.
    SetBestLastText();
    if (gameModesScript) gameModesScript->CloseWindow();
}

// Both conditions are needed: enough stars for the price, and at least one skin that can still be
// won. This also decides whether the customize button wears its badge.
bool MenuController::AvailableLottery() const {
    return starsManager->GetStarsCount() >= Constants::STAR_PRICE_SLINGHOT && CustomizeHasAvailableSkins();
}

// Opening shows either the lottery or the customize panel, never both. Closing brings the main
// panel back first and lets the customize screen animate out over it; BackKey() takes the two
// being active together as the sign that the screen is already leaving.
void MenuController::ShowCustomizeScreen(bool val) {
    soundFX->PlayPopupSound();
    if (val) {
        Show(mainPanel, false);
        // Asked once and kept, so that the two panels get opposite answers.
        const bool lottery = AvailableLottery();
        Show(lotteryPanel, lottery);
        Show(customizePanel, !lottery);
        Show(customizeScreen, true);
        return;
    }
    Show(mainPanel, true);
    SkinnerSetSkin();
    // Stars may have been spent and skins won in the meantime, so the badge is worked out afresh.
    SetCustomizeButtonState();
    if (customizeAnim) customizeAnim->SetTrigger(hash->customizeOutTrigger);
    StartSequence(DisableCustomizeScreen());
    // The countdown can reach 0 while this screen covers the main panel, so the gift button is
    // brought up to date on the way back.
    if (GM->secondsToGift == 0) SetGiftReady(true);
    SetGiftButtonTimeText(GM->secondsToGift);
}

Sequence MenuController::DisableCustomizeScreen() {
    // Waits out the closing clip before the screen is switched off.
    co_await customizeWait;
    customizeScreen->SetActive(false);
}

void MenuController::ShowCustomizePanel() {
    soundFX->PlayButtonSound();
    Show(lotteryPanel, false);
    Show(customizePanel, true);
}

void MenuController::SetHighScores() {
    SetNumber(highScoreEndless, GM->GetBestScoreEndless());
    SetNumber(highScoreTime, GM->GetBestScoreTime());
    SetNumber(highScoreBunny, GM->GetBestScoreBunny());
}

// Undoes the record display of ShowMainPanel(): it restores both captions and activates the best
// score's label, which a record had hidden.
void MenuController::SetBestLastText() {
    SetLabel(bestScoreCaption, GM->GetI18NString(Messages::BEST_SCORE));
    if (bestScoreText) bestScoreText->gameObject().SetActive(true);
    SetLabel(lastScoreCaption, GM->GetI18NString(Messages::LAST_SCORE));
    SetNumber(lastScoreText, GM->GetLastScore());
    SetNumber(bestScoreText, GM->GetBestScore());
}

void MenuController::SetCustomizeButtonState() {
    // Zero stars asks for the badge without a number: the star and its animation alone.
    if (customizeButtonBonus) customizeButtonBonus->SetBonusState(AvailableLottery(), 0);
}

// Cloud save. Until a saved-games service is signed in, the game manager's operations do
// nothing; the player hears of it in the log.
namespace {
// Reports whether a service is present and logs the case where none is. The callers here use it
// for the log line only and go on to the game manager either way.
bool CloudSignedIn(const GameManager& gm, std::string_view what) {
    if (gm.gpgSaveSystem) return true;
    platform::Log::Info(std::string("Cloud: no saved-games service is signed in; ") + std::string(what) +
                        " does nothing");
    return false;
}
}  // namespace

void MenuController::ShowSavedGames() {
    CloudSignedIn(*GM, "showing the saved games");
    GM->ShowSavedGames();
}

void MenuController::DeleteSavedGame() {
    CloudSignedIn(*GM, "deleting the saved game");
    GM->DeleteSavedGame();
}

void MenuController::LoadSavedGame() {
    // One load at a time: a second sequence would wait on the same flag and then apply the data
    // and restart the gift timer twice.
    if (cloudLoadWaiting_) {
        platform::Log::Info("Cloud: a load is already on its way");
        return;
    }
    CloudSignedIn(*GM, "loading the saved game");
    StartSequence(LoadGameFromCloud());
}

// Asks for the load, sleeps until the game manager reports the data as loaded, and then refreshes
// whatever the menu had copied from the old data: stars, scores, gift timer, share badge and
// skins.
Sequence MenuController::LoadGameFromCloud() {
    cloudLoadWaiting_ = true;
    GM->LoadSavedGame();
    // The lambda copies the manager's pointer, so the condition does not reach through this
    // controller. Until the flag turns true, cloudLoadWaiting_ stays set and LoadSavedGame() turns
    // further requests away.
    co_await WaitUntil([gm = GM] { return gm->gameFromCoudLoaded; });
    cloudLoadWaiting_ = false;
    platform::Log::Info("Setting loaded cloud data...");
    starsManager->SetStars(GM->starsCount);
    SetNumber(bestScoreText, GM->GetBestScore());
    SetNumber(lastScoreText, GM->GetLastScore());
    // The old countdown has to end before the new one starts, or its remaining time would go on
    // counting beside it. The new one begins one second below the maximum, not from a loaded
    // value.
    StopSequence("GiftCountDown");
    SetGiftReady(false);
    StartSequence("GiftCountDown", GiftCountDown(Constants::MAX_SECONDS_TO_GIFT - 1));
    if (shareButtonBonus) shareButtonBonus->SetBonusState(false, 0);
    // The old selection is dropped before the list is set up again from the loaded data, and the
    // skin is applied last, when the new choice is in place.
    CustomizeUnselect();
    CustomizeInit();
    SkinnerSetSkin();
}

// The consent window.
void MenuController::ShowConsentWindow() {
    // The consent window shares the credits window's closing trigger.
    if (consentScript) consentScript->SetTrigger(hash->creditsOutTrigger);
    Show(consentWindow, true);
}

void MenuController::ConsentAgreeClicked() {
    // The answer is stored before the window closes. While it is CONSENT_NOT_SET, Start() and
    // ShowMainPanel(true) keep asking, so either answer ends the questions.
    GM->SetConsent(Constants::CONSENT_AGREE);
    CloseConsentWindow();
}

void MenuController::ConsentDisAgreeClicked() {
    GM->SetConsent(Constants::CONSENT_DISAGREE);
    CloseConsentWindow();
}

void MenuController::CloseConsentWindow() {
    if (consentScript) consentScript->CloseWindow();
}

void MenuController::PrivacyButtonCLicked() { OpenPage(PrivacyUrl()); }

// An address from the application's services wins; the built-in one is used only when that is
// empty.
std::string MenuController::PrivacyUrl() {
    const std::string& set = Application::services().privacyUrl;
    return set.empty() ? std::string(Constants::APP_PRIVACY_URL) : set;
}

std::string MenuController::StoreUrl() {
    const std::string& set = Application::services().storeUrl;
    // The built-in store address is a fixed prefix followed by the app's id, while one from the
    // services is taken whole, with nothing added.
    return set.empty() ? std::string(Constants::APP_STORE_PAGE_PREFIX) + std::string(Constants::APP_GOOGLE_PLAY_ID) : set;
}

// Both addresses can come from the services' settings, so the form is checked before anything is
// handed to the browser. A refused address, a missing browser and a failed opening each leave
// their own warning in the log, and the menu carries on in all three cases.
void MenuController::OpenPage(const std::string& url) {
    if (!platform::IsWebPageUrl(url)) {
        platform::Log::Warning("Refused to open the page " + url + ": it is not a plain web address");
        return;
    }
    platform::UrlOpener* browser = Application::services().urlOpener;
    if (!browser) {
        platform::Log::Warning("Cannot open the page " + url + ": no browser is available");
        return;
    }
    if (!browser->OpenUrl(url)) platform::Log::Warning("Could not open the page " + url);
}

}  // namespace game
