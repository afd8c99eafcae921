// Everything on screen outside the play field, as far as a round needs it: the welcome panel
// of the first launch, the main panel (also the game-over screen) with its captions, the
// in-round score label and pause button, the pause panel, and the interstitial cadence counter.
#pragma once

#include <cstdint>
#include <string>

#include "game/foundation/common.h"

namespace engine {
class AnimationClip;
class Animator;
class Button;
class Text;
}  // namespace engine

namespace game {

class GameManager;
class HashIDs;
class LevelController;
class Projectile;
class ScoreManager;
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
    // Window and panel labels, filled once by SetTexts (those present in the scene).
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
    LevelController* levelController = nullptr;
    ScoreManager* scoreManager = nullptr;
    StarsManager* starsManager = nullptr;
    SoundFX* soundFX = nullptr;
    Text* highScoreEndless = nullptr;
    Text* highScoreTime = nullptr;
    Text* highScoreBunny = nullptr;
    Projectile* projectile = nullptr;
    bool giftReady = false;
    WindowState windowState = WindowState::EXIT;
    std::string quitText, rateText;
    int games = 0;
    std::string invite_title, invite_text, invite_button;
    GameManager* GM = nullptr;

    void Awake() override;
    void Start() override;

    void ShowMainPanel(bool val);
    void DisableWelcomePanel();
    void EnablePauseButton(bool val);
    void EnableScoreText(bool val);
    void EnableStarsPanel(bool val);
    void PlayButtonCLicked();
    void PauseGame(bool pause);
    void SetHighScores();
    void SetBestLastText();
    void SetTexts();

private:
    Sequence DisableMainPanel();
    WaitSeconds mainPanelWait;
    bool paused_ = false;
};

}  // namespace game
