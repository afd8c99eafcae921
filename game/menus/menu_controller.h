// Everything on screen outside the play field: the welcome panel of the first launch, the main
// panel (also the game-over screen), the in-round score label and pause button, the pause panel,
// the customize screen's entry and exit, the windows (settings, credits, high scores, game modes,
// the quit and rate question, the warning, the consent) and the back key. It starts rounds, paces
// the interstitial ads and refreshes the best and last captions after each round.
//
// Its reward and games-service operations live in menu_controller_rewards.cpp, and its calls into
// the lottery and the collection in menu_controller_skins.cpp: each is one marked place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/foundation/common.h"

namespace platform {
enum class ShowResult;
}  // namespace platform

namespace engine {
class AnimationClip;
class Animator;
class Button;
class Text;
}  // namespace engine

namespace game {

class BonusButton;
class Customize;
class GameManager;
class HashIDs;
class LevelController;
class MessageWindow;
class Projectile;
class ScoreManager;
class Settings;
class SimpleWindow;
class Skinner;
class SoundFX;
class StarsManager;

class MenuController : public Component {
public:
    enum class WindowState : std::int32_t { EXIT = 0, RATE = 1, GAME = 2, MENU = 3, CONFIG = 4 };

    GameObject* welcomePanel = nullptr;
    GameObject* mainPanel = nullptr;
    Button* pauseButton = nullptr;
    Button* configButton = nullptr;
    GameObject* pausedPanel = nullptr;
    Text* scoreText = nullptr;
    Text* lastScoreText = nullptr;
    Text* lastScoreCaption = nullptr;
    Text* bestScoreCaption = nullptr;
    Text* bestScoreText = nullptr;
    Text* giftButtonText = nullptr;
    GameObject* customizeScreen = nullptr;
    GameObject* lotteryPanel = nullptr;
    GameObject* customizePanel = nullptr;
    Animator* customizeAnim = nullptr;
    // Window and panel labels, filled once by SetTexts.
    Text* settingsCaptionText = nullptr;
    Text* creditsCaptionText = nullptr;
    Text* devCaptionText = nullptr;
    Text* graphCaptionText = nullptr;
    Text* soundCaptionText = nullptr;
    Text* soundNameText = nullptr;
    Text* lotteryCaptionText = nullptr;
    Text* newItemText = nullptr;
    Text* customizeCaptionText = nullptr;
    Text* warningWindowText = nullptr;
    Text* scoresCaptionText = nullptr;
    Text* endlessScoreCaptionText = nullptr;
    Text* timeScoreCaptionText = nullptr;
    Text* bunnyScoreCaptionText = nullptr;
    Text* modesCaptionText = nullptr;
    Text* endlessModeCaptionText = nullptr;
    Text* timeModeCaptionText = nullptr;
    Text* bunnyModeCaptionText = nullptr;
    Text* consentCaption = nullptr;
    Text* consent1Caption = nullptr;
    Text* consent2Caption = nullptr;
    Text* consent3Caption = nullptr;
    Text* privacyCaption = nullptr;
    Text* agreeCaption = nullptr;
    Text* disagreeCaption = nullptr;
    Text* consentButtonCaption = nullptr;
    Text* PrivacyButtonText = nullptr;
    GameObject* starsPanel = nullptr;
    HashIDs* hash = nullptr;
    Animator* mainPanelAnim = nullptr;
    const AnimationClip* mainPanelClip = nullptr;
    const AnimationClip* customizeClip = nullptr;
    LevelController* levelController = nullptr;
    ScoreManager* scoreManager = nullptr;
    BonusButton* shareButtonBonus = nullptr;
    BonusButton* giftButtonBonus = nullptr;
    BonusButton* customizeButtonBonus = nullptr;
    StarsManager* starsManager = nullptr;
    Skinner* skinner = nullptr;  // set by the scene once the collection's skinner exists
    SoundFX* soundFX = nullptr;
    GameObject* messageWindow = nullptr;
    GameObject* settings = nullptr;
    GameObject* credits = nullptr;
    GameObject* consentWindow = nullptr;
    GameObject* highScores = nullptr;
    GameObject* gameModes = nullptr;
    Text* highScoreEndless = nullptr;
    Text* highScoreTime = nullptr;
    Text* highScoreBunny = nullptr;
    GameObject* giftButton = nullptr;
    GameObject* videoButton = nullptr;
    BonusButton* videoButtonBonus = nullptr;
    Customize* customize = nullptr;  // set by the scene once the lottery exists
    Projectile* projectile = nullptr;
    GameObject* warningWindow = nullptr;
    bool giftReady = false;
    int giftTimeSpan = 0;  // seconds
    MessageWindow* msgWindowScript = nullptr;
    WindowState windowState = WindowState::EXIT;
    Settings* settingsScript = nullptr;
    SimpleWindow* creditsScript = nullptr;
    SimpleWindow* consentScript = nullptr;
    SimpleWindow* highScoresScript = nullptr;
    SimpleWindow* gameModesScript = nullptr;
    MessageWindow* warnWindowScript = nullptr;
    std::string quitText, rateText;
    std::int32_t giftButtonShown = 0;
    std::int32_t games = 0;
    std::string invite_title, invite_text, invite_button;
    GameManager* GM = nullptr;

    void Awake() override;
    void Start() override;
    // The back key.
    void Update() override;

    void ShowMainPanel(bool val);
    void DisableWelcomePanel();
    void EnablePauseButton(bool val);
    void EnableScoreText(bool val);
    void EnableStarsPanel(bool val);
    void PlayButtonCLicked();
    void PauseGame(bool pause);
    void ExitButtonClicked();
    void RateButtonClicked();
    void OkMsgWindow();
    void CloseMsgWindow();
    void CloseMessageWindow() { CloseMsgWindow(); }
    void QuitGame();
    void WarningOK();
    void ConfigButtonClick();
    void CloseSettings();
    void CreditsButtonClick();
    void CloseCredits();
    void HightScoresButtonClick();
    void CloseHighScores();
    void GameModesButtonClick();
    void CloseGameModes();
    void ShowCustomizeScreen(bool val);
    void ShowCustomizePanel();
    void SetHighScores();
    void SetBestLastText();
    void SetCustomizeButtonState();
    void ShowSavedGames();
    void LoadSavedGame();
    void DeleteSavedGame();
    void SetTexts();

    // The consent window.
    void ShowConsentWindow();
    void ConsentAgreeClicked();
    void ConsentDisAgreeClicked();
    void CloseConsentWindow();
    void PrivacyButtonCLicked();

    // Rewards and the games service (menu_controller_rewards.cpp).
    void SetGiftReady(bool val);
    void SetGiftButtonTimeText(int time);
    Sequence GiftCountDown(int time);
    void ActivateVideoButton(bool val);
    void GiftButtonClicked();
    void VideoButtonCLicked();
    void ShareButtonClicked();
    void InviteButtonClicked();
    void ShowAds();
    void HandleShowResult(platform::ShowResult result);
    void GiveStars();
    Sequence ShareRecord();
    Sequence ProcessShare();
    void GPActivate();
    Sequence GPLogin(WaitSeconds wait);
    // Another sign-in answer with the same effect and its own log lines; the sign-in does not use it.
    void GPAuthCallback(bool res);
    void Achievement(std::string_view name);
    void ScoreAnalyticEvent();
    void HandleScoreAchievement();
    void HandleScorePosting();
    void ShowAchievements();
    void ShowScores();

    // The lottery and the collection as this controller calls them (menu_controller_skins.cpp).
    void CustomizeInit();
    void CustomizeUnselect();
    bool CustomizeHasAvailableSkins() const;
    void SkinnerSetSkin();

    // The pages the game opens: the settings' addresses, or the game's own.
    static std::string PrivacyUrl();
    static std::string StoreUrl();

private:
    Sequence DisableMainPanel();
    Sequence DisableCustomizeScreen();
    Sequence LoadGameFromCloud();
    // Hands the address to the platform's browser; a failure is a log line.
    static void OpenPage(const std::string& url);
    // The back key's table; false when nothing in it was open (or what was open is closing).
    void BackKey();
    bool AvailableLottery() const;
    WaitSeconds mainPanelWait;
    WaitSeconds customizeWait;
    bool paused_ = false;
    bool cloudLoadWaiting_ = false;
    // Rewards and the games service.
    void SignInDone(bool res);
    // Answers of the services hold this weakly: one that comes after the controller is gone
    // reaches nobody.
    std::shared_ptr<MenuController*> self_ = std::make_shared<MenuController*>(this);
    std::function<void(bool)> achievementDone_;  // made on first use and reused
    std::function<void(bool)> scoreDone_;
    bool signingIn_ = false;  // a sign-in is on its way
};

}  // namespace game
